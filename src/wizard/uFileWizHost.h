// What the data-file wizard and its two small dialogs need of the main window, and nothing more: running
// a dialog modally and choosing a file or a folder. The main window implements it; tests use a fake that
// gives the next answer.
//
// The host also knows the one wizard that exists, whoever opened it: a log-out closes it (with its
// duplicate dialog and URL-change dialog, innermost first) as Cancel before the user is gone, so that the
// wizard never saves for a user who is no longer the one logged in.
#pragma once

#include <QString>

class QDialog;
class QWidget;
class TFFileWiz;

class FileWizHost {
public:
    virtual ~FileWizHost() = default;

    // Runs a dialog modally and answers its result (QDialog::Accepted or QDialog::Rejected).
    virtual int RunModal(QDialog& dialog) = 0;
    // The file-open dialog over `over`, with its title and Qt name filter, starting at `start`: the chosen
    // file, or an empty text when none was chosen. By default the desktop's own dialog.
    virtual QString ChooseFile(QWidget* over, const QString& title, const QString& filter, const QString& start);
    // The folder browser over `over` with its caption: the chosen folder, or an empty text.
    virtual QString ChooseFolder(QWidget* over, const QString& title, const QString& start);

    // The wizard that exists now (from its creation to its destruction), or nullptr.
    TFFileWiz* OpenWizard() const { return wizard_; }
    // The user is being logged out: an open wizard closes as Cancel with the dialogs it has open, the
    // operation it runs is dropped, and it saves nothing afterwards.
    void CloseFileWizard();

private:
    friend class TFFileWiz; // enters and leaves itself
    TFFileWiz* wizard_ = nullptr;
};
