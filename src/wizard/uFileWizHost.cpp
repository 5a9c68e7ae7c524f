/*
 * Gives the default file and folder choosers through the static QFileDialog functions, and
 * forwards a log-out to whichever wizard is currently registered.
 */
#include "uFileWizHost.h"

#include "uFileWiz.h"

#include <QFileDialog>

QString FileWizHost::ChooseFile(QWidget* over, const QString& title, const QString& filter, const QString& start) {
    // getOpenFileName takes the start folder before the filter, so the two arguments swap places
    // here.
    return QFileDialog::getOpenFileName(over, title, start, filter);
}

QString FileWizHost::ChooseFolder(QWidget* over, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(over, title, start);
}

void FileWizHost::CloseFileWizard() {
    // The wizard sets wizard_ itself; when it is null, no wizard is open and there is nothing to
    // close.
    if (wizard_ != nullptr)
        wizard_->CloseForLogOut();
}
