#include "uProgramEnd.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

bool endRequested = false;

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
    if (QCoreApplication::instance() == nullptr)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        for (const QPointer<QDialog>& dialog : OpenModalDialogs())
            if (dialog)
                dialog->reject();
    }
    // Ends every event loop that runs now; the queued call ends the main loop should it only start
    // later (a request made during start-up, before the loop runs).
    QCoreApplication::exit(0);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                              Qt::QueuedConnection);
}

bool ProgramEndRequested() { return endRequested; }

void ResetProgramEnd() { endRequested = false; }

int ExecModal(QDialog& dialog) {
    if (endRequested)
        return QDialog::Rejected;
    return dialog.exec();
}
