// The main window and the data-file wizard: what the wizard reaches of the window, and opening it.
#include "uMain.h"

#include "uFileWiz.h"

// ---- The window as the wizard sees it ----

class TFVorkey::FileWizLink : public FileWizHost {
public:
    explicit FileWizLink(TFVorkey& window) : w_(window) {}

    int RunModal(QDialog& dialog) override { return w_.RunDialog(dialog); }

private:
    TFVorkey& w_;
};

void TFVorkey::mnFileWizClick() {
    // While the program is locked no site is changed; the lock dialog stays in front.
    if (!state_.LoggedIn() || locked_ || (fileWizHost_ && fileWizHost_->OpenWizard() != nullptr))
        return;
    if (!fileWizHost_)
        fileWizHost_ = std::make_unique<FileWizLink>(*this);
    {
        TFFileWiz wizard(state_, *fileWizHost_, this);
        RunDialog(wizard);
    }
    UpdateSiteInfo();
}
