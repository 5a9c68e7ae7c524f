// The settings dialog FConfig: the logged-in user's display name, automatic login, start with the
// desktop, idle auto-exit, automatic or manual browser mode with its two options, default address,
// stay on top, data-file backup and the data file's folder. Every control mirrors one setting, read
// when the dialog is created; nothing is stored before OK, and OK stores them all.
//
// The idle time counts ticks of 6 seconds (the main window's idle timer); its box takes whole numbers
// from 1 to 999 only.
//
// A dialog whose user was logged out, or whose user or data file changed while it was open, stores
// nothing: a log-out closes it as Cancel, and OK checks its user again after every step that shows a
// message (a message box runs events, among them the idle auto-exit).
#pragma once

#include "uFormSupport.h"
#include "uFormTexts.h"
#include "uGlobal.h"

#include <string>
#include <string_view>

class ConfigDialogHost;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The lowest and highest idle time the dialog takes, in ticks of 6 seconds.
inline constexpr int MinAutoExitTime = 1;
inline constexpr int MaxAutoExitTime = 999;

class TFConfig : public TKeyPreviewDialog {
    Q_OBJECT

public:
    TFConfig(LoginState& state, ConfigDialogHost& host, QWidget* parent = nullptr);
    ~TFConfig() override;

    QLineEdit* eID = nullptr;
    QLineEdit* eName = nullptr;
    QLabel* lbTitle = nullptr;
    QGroupBox* gbSecurity = nullptr;
    QCheckBox* cbAutoLogin = nullptr;
    QRadioButton* rbAutoExitNot = nullptr;
    QRadioButton* rbAutoExit = nullptr;
    QGroupBox* GroupBox = nullptr;
    QLabel* lbAutoExit1 = nullptr;
    QSpinBox* seAutoExitTime = nullptr;
    QLabel* lbAutoExit2 = nullptr;
    QGroupBox* gbBrowser = nullptr;
    QRadioButton* rbManual = nullptr;
    QRadioButton* rbAutomatic = nullptr;
    QCheckBox* cbLogin = nullptr;
    QCheckBox* cbAutoFill = nullptr;
    QGroupBox* gbETC = nullptr;
    QLabel* lbDefaultUrl = nullptr;
    QLineEdit* eDefaultUrl = nullptr;
    QCheckBox* cbStayOnTop = nullptr;
    QCheckBox* cbAutoStart = nullptr;
    QLabel* lbSaveFolder = nullptr;
    QLineEdit* eSaveFolder = nullptr;
    QPushButton* btnOpenFolder = nullptr;
    QCheckBox* cbCreateBackup = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* btnCancel = nullptr;

    // Handlers.
    // The idle-time group enabled, its box on the window background (auto-exit on); or disabled, the box
    // on the button face (off). The count keeps its value.
    void rbAutoExitClick();
    void rbAutoExitNotClick();
    // The two browser options enabled (automatic) or disabled (manual); their check marks stay.
    void rbAutomaticClick();
    void rbManualClick();
    // The folder chooser; a chosen folder shows in eSaveFolder (with a trailing "/") and is moved to
    // only by OK.
    void btnOpenFolderClick();
    // Stores every setting, moves the data file to a chosen folder, and closes with OK.
    void btnOkayClick();
    void btnCancelClick();
    // Escape clicks Cancel; Enter moves from eName to the idle time (when enabled) and the default
    // address, and clicks OK from there.
    bool FormKeyDown(QWidget* control, int key) override;

    // The folder that eSaveFolder shows, as file-system bytes, ending with "/".
    const std::string& SaveFolder() const { return saveFolder_; }

    // The user is being logged out: closes as Cancel; nothing is stored afterwards.
    void CloseForLogOut();

    const FormTexts& Texts() const { return texts_; }

private:
    void BuildControls();
    void FillControls();
    void SetHints();
    // Once the language is applied: the form as large as its texts need, never smaller than designed.
    void FitTexts();
    void ShowSaveFolder(const std::string& folder);
    // The dialog's user is still the one logged in, with the same data file, and the dialog was not
    // closed by a log-out.
    bool OwnerLoggedIn() const;
    // OwnerLoggedIn; when it no longer holds, the dialog is closed as Cancel.
    bool StillOwner();
    // The automatic login is the dialog's user's: its entry exists and was stored for this user.
    bool OwnAutoLogin() const;

    LoginState& state_;
    ConfigDialogHost& host_;
    FormTexts texts_;
    TFConfig* previousConfig_ = nullptr;
    std::string ownerId_;
    std::string ownerFile_;
    std::string saveFolder_;
    bool closedForLogOut_ = false;
};

// The default address as OK stores it (code-page bytes): blanks around it dropped; empty, the built-in
// home page; an address with a scheme (letters, digits, "+", "-" and "." after a first letter, then
// "://", as in "https://x.com" or "HTTP://x.com") as it stands; any other with "http://" in front.
std::string CompleteDefaultUrl(std::string_view typed);
// Whether the address starts with a scheme and "://".
bool HasUrlScheme(std::string_view address);
