#include "uProgramEntry.h"

#include "uBrowserSetup.h"
#include "uCodePage.h"
#include "uCommandLine.h"
#include "uForeground.h"
#include "uProgramEnd.h"
#include "uProgramHome.h"
#include "uShippedRefresh.h"
#include "uShippedResources.h"
#include "uSingleInstance.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool InstallTerminationSignals() {
    if (signalPipe[0] >= 0)
        return true;
    if (QCoreApplication::instance() == nullptr)
        return false;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return false;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        RequestProgramEnd();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return true;
}

void ActivateRunningCopy(QWidget* mainWindow, const LoginState& state) {
    if (mainWindow != nullptr && state.LoggedIn())
        mainWindow->show();
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr && mainWindow != nullptr && mainWindow->isVisible())
        front = mainWindow;
    if (front != nullptr)
        ForceForegroundWindow(front);
}

int RunProgram(int argc, char** argv, const MainWindowFactory& createMainWindow,
               std::function<void(QWidget* mainWindow, const LoginState& state)> onActivated) {
    // --help and --version need no display, no home and no settings.
    if (int status = 0; AnswerInfoOption(argc, argv, std::cout, status))
        return std::cout ? status : 1;
    // Texts typed in the wrong code page would be stored as other bytes: a setting that names no
    // offered code page is refused before anything is read or written.
    if (const std::string problem = CodePage::EnvironmentProblem(); !problem.empty()) {
        std::fprintf(stderr, "vorkey: %s\n", problem.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vorkey"));
    // The menu entry vorkey.desktop: the desktop matches the program's windows to it (Wayland's app ID;
    // on X11 the window class "Vorkey" matches its StartupWMClass).
    QGuiApplication::setDesktopFileName(QStringLiteral("vorkey"));
    // The main window hides into the tray; closing a dialog while it is hidden must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (instance.Start() == SingleInstance::Claim::OtherRunning)
        return 0;

    PrepareProgramHome();
    // After an upgrade the home's language files and help page take the new version's texts.
    RefreshShippedFiles();
    InitShippedResources();
    PrepareBrowserSetup();
    // Every window of the program, the login dialog's picture among them, shows the program's icon.
    QIcon programIcon;
    programIcon.addFile(QStringLiteral(":/vorkey/icons/vorkey.png"));
    programIcon.addFile(QStringLiteral(":/vorkey/icons/vorkey-64.png"));
    QApplication::setWindowIcon(programIcon);
    InstallTerminationSignals();
    // The session is ending: agree, and end so that the main window saves its settings.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) { RequestProgramEnd(); });

    LoginState state;
    QPointer<QWidget> mainWindow;
    if (!onActivated)
        onActivated = ActivateRunningCopy;
    QObject::connect(&instance, &SingleInstance::activated, &app,
                     [&] { onActivated(mainWindow.data(), state); });

    std::unique_ptr<QWidget> window = createMainWindow(state);
    mainWindow = window.get();
    int result = 0;
    if (state.LoggedIn())
        result = RunMainLoop();
    // The main window's destruction saves the settings of whoever is logged in.
    window.reset();
    return result;
}
