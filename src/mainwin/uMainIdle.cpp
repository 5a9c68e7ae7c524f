// Activity tracking, the idle auto-exit, the after-save hiding, the lock, and switching and deleting
// users.
#include "uMain.h"

#include "uCaption.h"
#include "uConfig.h"
#include "uDataOperation.h"
#include "uLock.h"
#include "uMessageService.h"
#include "uNewUser.h"
#include "uProfile.h"
#include "uProgramEnd.h"
#include "uStart.h"
#include "uUserList.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>

void TFVorkey::AppMessage(const QEvent& event) {
    // Only what reaches the program from outside counts as activity: the program's own repaints,
    // timers and internal events are no sign of a user.
    if (!event.spontaneous())
        return;
    const QEvent::Type type = event.type();
    if (type != QEvent::Paint && type != QEvent::Timer && type != QEvent::UpdateRequest)
        IdleTicks = -1;
    if (MsgTimer->isActive() && (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)) {
        MsgStep = 0;
        MsgTimer->stop();
    }
}

void TFVorkey::LogOut() {
    // The user's open dialogs close first, as cancelled: none of them saves for whoever comes next.
    if (fileWizHost_)
        fileWizHost_->CloseFileWizard();
    if (siteHost_)
        siteHost_->CloseSiteDialogs();
    if (configHost_)
        configHost_->CloseConfigDialog();
    state_.UserInfo = RecUserInfo{};
    RecConfig& c = state_.Config;
    c.AutoExit = c.CreateBackup = c.StayOnTop = c.Automatic = c.Login = c.AutoFill = false;
    c.AutoExitTime = c.WinPosTop = c.WinPosLeft = c.WinPosWidth = 0;
    c.Name.clear();
    c.DefaultUrl.clear();
    c.SaveFolder.clear();
    state_.FileHeader = RecFileHeader{};
    ClearSiteTable(state_);
}

void TFVorkey::TimerTimer() {
    ++IdleTicks;
    if (IdleTicks < state_.Config.AutoExitTime)
        return;
    LogOut();
    UpdateSiteInfo();
    // Stopped before the login dialog opens, so that no second logout comes meanwhile.
    Timer->stop();
    {
        TFStart dialog(state_, *this, this);
        RunDialog(dialog);
    }
    if (!state_.LoggedIn()) {
        EndProgram();
        return;
    }
    // The user who logged in keeps the auto-exit their settings ask for.
    FollowIdleSetting();
    FollowBrowserMode();
    UpdateSiteInfo();
}

void TFVorkey::FollowIdleSetting() {
    IdleTicks = 0;
    Timer->setInterval(6000);
    if (state_.Config.AutoExit)
        Timer->start();
    else
        Timer->stop();
}

void TFVorkey::StartMsgTimer(bool hideAfterwards) {
    MsgTimerTimer();
    MsgTimer->start();
    MsgTimerTag = hideAfterwards ? 0 : 1;
}

void TFVorkey::MsgTimerTimer() {
    MsgStep = (MsgStep + 1) % 5;
    if (!isVisible())
        MsgStep = 0;
    if (MsgStep == 0) {
        if (isVisible() && MsgTimerTag == 0) {
            HiddenToTray = true;
            AnimateTray(false);
            HideToTray();
        }
        MsgTimer->stop();
    }
}

void TFVorkey::ActionLockExecute() {
    // While locked a revealed password is masked again, and the ID and password are neither filled
    // nor dragged. Unlocking leaves the password masked: showing it again takes the password prompt.
    mnHide->setChecked(true);
    ePwd->setEchoMode(QLineEdit::Password);
    const bool wasLocked = locked_;
    locked_ = true;
    SetFillEnabled(fillWanted_);
    int result;
    {
        TfLock dialog(state_, DialogBanner(), this);
        result = RunDialog(dialog);
    }
    locked_ = wasLocked;
    SetFillEnabled(fillWanted_);
    if (result == QDialog::Accepted)
        return;
    // Closed because the program is ending (a termination signal, the session's end, an exit from
    // elsewhere): no choice of the user's, so starting with the desktop stays as it was.
    if (ProgramEndRequested())
        return;
    // Cancelled by the user: the program ends, and it is not started with the desktop any more.
    TConfig config(state_, this);
    if (config.IsAutoStart())
        config.RemoveAutoStart();
    CloseToTray = false;
    close();
}

void TFVorkey::mnOtherUserClick() {
    if (fileWizHost_)
        fileWizHost_->CloseFileWizard();
    if (siteHost_)
        siteHost_->CloseSiteDialogs();
    if (configHost_)
        configHost_->CloseConfigDialog();
    {
        TFStart dialog(state_, *this, this);
        RunDialog(dialog);
    }
    // Logged out under the dialog (the idle auto-exit) with nobody logging in again: the program is
    // ending. Otherwise the idle timer is the logged-in user's: a user without auto-exit is never
    // logged out by the previous user's setting.
    if (state_.LoggedIn())
        FollowIdleSetting();
    FollowBrowserMode();
    UpdateSiteInfo();
}

void TFVorkey::mnDelUserClick() {
    const std::string id = state_.UserInfo.Id;
    // The question is about this user: the idle auto-exit must not log another one in meanwhile.
    const bool idleRunning = Timer->isActive();
    Timer->stop();
    const int answer = MsgBoxFmt("FVorkey", "msgQtionDelUser", {id, state_.Config.Name}, MbYesNo | MbIconQuestion);
    // Whoever replaced the user meanwhile, however that came, also owns the idle timer now.
    if (!state_.LoggedIn() || state_.UserInfo.Id != id)
        return;
    if (answer == IdNo) {
        if (idleRunning)
            Timer->start();
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(state_.DataFilePath, ignored);
    // The ID was typed at login and may differ in letter case from the registered one.
    const int index = FindLoginId(state_.UserList, id);
    if (index >= 0)
        state_.UserList.erase(state_.UserList.begin() + index);
    ProfileEraseSection(TConfig::SettingsFilePath(), id);
    LogOut();
    UpdateSiteInfo();
    if (!state_.UserList.empty()) {
        TFStart dialog(state_, *this, this);
        RunDialog(dialog);
    } else {
        TFNewUser dialog(state_, *this, this);
        RunDialog(dialog);
    }
    if (!state_.LoggedIn()) {
        EndProgram();
        return;
    }
    // The new user's own auto-exit setting, as at a start.
    FollowIdleSetting();
    FollowBrowserMode();
    UpdateSiteInfo();
}
