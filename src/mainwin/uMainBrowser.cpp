// The main window and the browser tracker: what the tracker reads of the window and does to it, Fill,
// Reload, and the switch between automatic and manual mode. The logins it captures are confirmed in
// uMainSites.cpp.
#include "uMain.h"
#include "uMainTrackerLink.h"

#include "uCaption.h"
#include "uConfig.h"
#include "uForeground.h"
#include "uMainStatusBar.h"
#include "uMessageService.h"
#include "uProgramEnd.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// ---- The window as the tracker sees it ----

void TFVorkey::TrackerLink::ShowPlainMessage(const std::string& text) {
    MessageRequest request;
    request.text = text;
    request.title = MessageTitle();
    request.flags = MbOk;
    Messages().Show(request);
}

void TFVorkey::TrackerLink::TerminateApplication() {
    RequestProgramEnd();
}

// ---- Tracker and window ----

void TFVorkey::CreateTracker() {
    // The old tracker lets go of every browser before the new one attaches.
    FBrowser.reset();
    if (!trackerLink_)
        trackerLink_ = std::make_unique<TrackerLink>(*this);
    seams_->onBrowserConnectionsChanged = [this] {
        if (state_.LoggedIn())
            ShowModeText();
    };
    FBrowser = std::make_unique<TFBrowser>(*trackerLink_, seams_->BrowserPlatform());
}

void TFVorkey::SetCurrentUrl(const std::string& url) {
    const QString text = ToQString(url);
    // Setting the text it already holds is no change: the panel keeps what it shows.
    if (eCurURL->text() != text)
        SetEditText(*eCurURL, text); // its change looks the address up
}

void TFVorkey::PopUpForFill() {
    // The lock dialog stays in front while the program is locked.
    if (locked_)
        return;
    show();
    btnFill->setFocus(Qt::OtherFocusReason);
    ForceForegroundWindow(this);
}

bool TFVorkey::event(QEvent* event) {
    if (event->type() == LoginCapturedEvent) {
        WMLoginCaptured();
        return true;
    }
    return QMainWindow::event(event);
}

void TFVorkey::btnFillClick() {
    if (locked_)
        return;
    // The page gets the stored site's bytes; with neither ID nor password there is nothing to fill,
    // and a fill would only erase what the user typed.
    if (SiteFound && FBrowser && SiteCanFill(siteId_, sitePwd_))
        FBrowser->ScanBrowser(FBrowser->CurrentBrowser, smFill);
    else if (!SiteFound || !SiteCanFill(siteId_, sitePwd_))
        SetFillEnabled(false);
    HiddenToTray = true;
    AnimateTray(false);
    HideToTray();
}

void TFVorkey::sBtnReloadClick() {
    // The front browser window's address, which makes that browser current; without one, or before
    // anybody logged in, the default page.
    const std::string address = FBrowser ? FBrowser->GetFrontBrowserUrl() : state_.Config.DefaultUrl;
    SetCurrentUrl(address);
    UpdateSiteInfo();
}

void TFVorkey::ShowModeText() {
    StatusBar->Panel(1)->setText(state_.Config.Automatic ? MainWindowText("ModeAutomatic", "자동모드")
                                                         : MainWindowText("ModeManual", "수동모드"));
    // Beside the mode: whether the user's browser is connected through the extension.
    const int browsers = seams_->BrowserConnections();
    StatusBar->ShowBrowserState(browsers, browsers > 0 ? MainWindowText("BrowserConnected", "브라우저 연결됨")
                                                       : MainWindowText("BrowserNotConnected", "브라우저 연결 안 됨"));
}

void TFVorkey::ActionManualExecute() {
    state_.Config.Automatic = !state_.Config.Automatic;
    TConfig(state_, this).SaveConfig(state_.Config);
    ShowModeText();
    if (!FBrowser)
        return;
    if (state_.Config.Automatic)
        FBrowser->FormCreate(); // attach to every browser window anew
    else
        FBrowser->FormDestroy();
}

void TFVorkey::FollowBrowserMode() {
    if (!state_.LoggedIn())
        return;
    ShowModeText();
    if (!FBrowser)
        return;
    // Another user may have chosen the other mode: a user in manual mode is not followed, and one in
    // automatic mode is.
    const bool attached = FBrowser->SinkList != nullptr;
    if (state_.Config.Automatic && !attached)
        FBrowser->FormCreate();
    else if (!state_.Config.Automatic && attached)
        FBrowser->FormDestroy();
}
