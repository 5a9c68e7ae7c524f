// A small program the start-up tests run as real processes.
//   probe lock FOLDER  - claims the single-instance lock in FOLDER: the first copy prints "first" and
//                        serves until it is activated ("activated"), a second prints "other".
//   probe program      - runs the program entry with a main window that logs a user in (unless
//                        PROBE_NO_LOGIN is set) and prints "ready" once the event loop runs,
//                        "activated" on a second start (and then ends), "destroyed" when it is destroyed.
#include "uProgramEnd.h"
#include "uProgramEntry.h"
#include "uSingleInstance.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class ProbeWindow : public QWidget {
public:
    ~ProbeWindow() override { Say("destroyed"); }
};

int RunLock(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    switch (instance.Start()) {
    case SingleInstance::Claim::First:
        QObject::connect(&instance, &SingleInstance::activated, &app, [] {
            Say("activated");
            QCoreApplication::exit(0);
        });
        Say("first");
        return QCoreApplication::exec();
    case SingleInstance::Claim::OtherRunning:
        Say("other");
        return 0;
    case SingleInstance::Claim::Failed:
        Say("failed");
        return 2;
    }
    return 3;
}

int RunEntry(int argc, char** argv) {
    const bool logIn = std::getenv("PROBE_NO_LOGIN") == nullptr;
    return RunProgram(
        argc, argv,
        [logIn](LoginState& state) {
            if (logIn)
                state.UserInfo = {"secret", "probe"};
            QTimer::singleShot(0, [] { Say("ready"); });
            return std::make_unique<ProbeWindow>();
        },
        [](QWidget*, const LoginState&) {
            Say("activated");
            RequestProgramEnd();
        });
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0)
        return RunLock(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "program") == 0)
        return RunEntry(argc, argv);
    std::fprintf(stderr, "usage: %s lock FOLDER | program\n", argv[0]);
    return 64;
}
