#include "uProgramEnd.h"

#include "uMessageService.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

bool endRequested = false;
bool mainLoopRunning = false;

// Every shown modal dialog, the innermost first, so that each nested loop unwinds in order.
std::vector<QPointer<QDialog>> OpenModalDialogs() {
    std::vector<QPointer<QDialog>> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal())
            dialogs.emplace_back(dialog);
    }
    if (QWidget* active = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(active)) {
            std::erase(dialogs, QPointer<QDialog>(dialog));
            dialogs.insert(dialogs.begin(), dialog);
        }
    }
    return dialogs;
}

} // namespace

void RequestProgramEnd() {
    endRequested = true;
    // No message opens after this: a chain of messages (failures one after another at start-up) would
    // otherwise keep the program on screen one box after the other.
    SetMessagesClosed(true);
    if (QCoreApplication::instance() == nullptr)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        for (const QPointer<QDialog>& dialog : OpenModalDialogs())
            if (dialog)
                dialog->reject();
    }
    // Before the main loop runs (during start-up) there is nothing to quit: RunMainLoop will not start.
    if (mainLoopRunning)
        QCoreApplication::exit(0);
}

int RunMainLoop() {
    if (endRequested || QCoreApplication::instance() == nullptr)
        return 0;
    mainLoopRunning = true;
    const int result = QCoreApplication::exec();
    mainLoopRunning = false;
    return result;
}

bool ProgramEndRequested() { return endRequested; }

void ResetProgramEnd() {
    endRequested = false;
    SetMessagesClosed(false);
}

int ExecModal(QDialog& dialog) {
    if (endRequested)
        return QDialog::Rejected;
    return dialog.exec();
}
