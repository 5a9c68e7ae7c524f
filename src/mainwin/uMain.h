// The main window FVorkey: a small fixed-size companion window that waits in the notification area.
// It shows the address of the current page, the stored site that matches it with its ID and (masked)
// password, and carries the tool bar, the menus and the status bar of the program's commands. Its
// construction runs the start-up sequence that logs a user in; its destruction saves that user's
// settings.
//
// The methods are spread over several files by their job: uMain.cpp (creation, showing, closing,
// destruction), uMainPanel.cpp (the current-site panel), uMainTray.cpp (the notification area and
// hiding), uMainCommands.cpp (menus and actions), uMainIdle.cpp (activity, idle auto-exit, after-save
// hiding, lock, user switch and deletion), uMainMove.cpp (dragging ID and password out, edge snapping),
// uMainBrowser.cpp (the browser tracker: what it reads of and does to the window, Fill, Reload, the
// mode switch), uMainSites.cpp (the site dialogs: what they reach of the window, adding and modifying a
// site with the site editor, and captured logins), uMainNavigate.cpp (the address box, Go, opening the
// stored site and every other page), uMainSiteMenu.cpp (the site menu: its items, their hint and
// choosing a site), uMainSiteDelete.cpp (deleting the site of the panel), uMainConfig.cpp (the settings
// dialog: what it reaches of the window, and what the window applies after it), uMainFileWiz.cpp (the
// data-file wizard), uMainBanner.cpp (the banner client: its picture, views, clicks and renewal).
#pragma once

#include "uBrowser.h"
#include "uConfigDialogHost.h"
#include "uFileWizHost.h"
#include "uFormTexts.h"
#include "uGlobal.h"
#include "uMainSeams.h"
#include "uMainWindowLink.h"
#include "uSiteDialogHost.h"

#include <QIcon>
#include <QMainWindow>
#include <QPoint>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;
class QToolButton;
class MainStatusBar;
class TfUpdate;

// The window's size: its width at every showing and its fixed height.
inline constexpr int MainWindowWidth = 232;
inline constexpr int MainWindowHeight = 286;

// Where the maker's pages live.
inline constexpr const char* MakerSite = "http://www.vorkey.example";

class TFVorkey : public QMainWindow, public MainWindowLink {
    Q_OBJECT

public:
    // Builds the window and runs the start-up sequence with `state`; afterwards someone is logged in
    // (the window is shown) or nobody is (the window stays hidden and the program is to end).
    // `seams` defaults to the desktop's own.
    explicit TFVorkey(LoginState& state, std::unique_ptr<MainSeams> seams = nullptr, QWidget* parent = nullptr);
    ~TFVorkey() override;

    // MainWindowLink
    int Top() const override;
    int Left() const override;
    int Width() const override;
    void SetLoginStatus(const std::string& text) override;
    // The banner the login and lock dialogs show and count clicks on.
    BannerLink* DialogBanner() override;

    // Creation, showing, closing, destruction.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    // The current-site panel.
    void UpdateSiteInfo();
    void SetSiteCaption(const std::string& text, int icon);
    void FormResize();
    void btnFillClick();
    void eCurURLChange();
    void sBtnReloadClick();
    // The browser tracker.
    // Creates the tracker, freeing a previous one first; it attaches in automatic mode.
    void CreateTracker();
    // Sets the address box; a text that differs from the one shown is looked up at once, the same text
    // again changes nothing.
    void SetCurrentUrl(const std::string& url);
    // The tracker found the login form of the shown site: show the window with the focus on Fill.
    void PopUpForFill();
    // A site editor is open (captures wait until it is closed).
    bool SiteEditorOpen() const;
    // The tracker captured a login (the posted login-captured event).
    void WMLoginCaptured();
    // The site dialogs. What they reach of this window; the site list opens its dialogs with it.
    SiteDialogHost& SiteHost();
    // Add the current page as a site, modify the shown site (the site editor in mode 1 or 2).
    void ActionSiteAddExecute();
    void ActionSiteModiExecute();
    // The site list, when none is open; the panel is refreshed after it closes.
    void ActionSiteListExecute();
    // After a login while the window runs: follow the browsers or leave them as the user's mode says.
    void FollowBrowserMode();
    // The notification area.
    void AddTrayIcon();
    void RemoveTrayIcon();
    void TrayIconClick(TrayClick click);
    void AnimateTray(bool toWindow);
    // Activity, timers, lock and user functions.
    void AppMessage(const QEvent& event);
    void TimerTimer();
    void StartMsgTimer(bool hideAfterwards);
    void MsgTimerTimer();
    void ActionLockExecute();
    void mnOtherUserClick();
    void mnDelUserClick();
    // The address box, the site menu and the pages the window opens.
    void sbtnGoClick();
    void eUrlClick();
    // Opens an address (code-page bytes) as a web page when it makes an absolute http or https URL
    // (PageForAddress): in a new tab of the connected browser, else with the desktop's handler. A blank
    // address opens nothing; any other is refused with a message that names it, or `named` where the
    // user knows the address by another text (a stored address that is opened with "www." in front).
    void OpenPage(const std::string& address, const std::string& named = {});
    void sBtnSelSiteClick();
    // Fills the site menu anew: one item per stored site, in table order.
    void pmSiteListPopup();
    // An item of the site menu is highlighted: its full address shows beside the cursor, in
    // MenuHintWindow, until TimerMenuHint ends it a second later or another item is highlighted.
    void pmSiteListItemHighlight(QAction* item);
    void TimerMenuHintTimer();
    // The site menu's item for the record at `position` with the address `url` was chosen.
    void pmSiteListItemClick(int position, const std::string& url);
    void ActionSiteDelExecute();
    // The banner client: created as Banner with its counters written, ADBar showing its picture, and
    // BannerTimer and ADTimer running. ADTimerTimer counts a view while the window or a login dialog is
    // shown; BannerTimerTimer writes the counters and renews the client; ADBarClick counts a click and
    // opens the banner's address when it is an absolute http or https URL.
    void CreateBanner();
    void ADTimerTimer();
    void BannerTimerTimer();
    void ADBarClick();
    // Counts a click on the current banner and opens its address (the dialogs' banner clicks too).
    void OpenBannerAddress();
    // Commands.
    void ActionExitExecute();
    void ActionManualExecute();
    void mnPwdCngClick();
    // The settings dialog, when none is open; afterwards, whatever its result, the window's stay-on-top
    // and its idle timer follow the settings.
    void mnConfigClick();
    // What the settings dialog reaches of this window.
    ConfigDialogHost& ConfigHost();
    // The address box from the page of the front browser window, which becomes current (as Reload finds
    // it); without a browser page the address box stays as it is.
    void ShowBrowserPage();
    // The data-file wizard, when none is open; the panel is refreshed after it closes.
    void mnFileWizClick();
    void mnHideClick();
    void mnHelpClick();
    void mnHomePageClick();
    void mnNoticeClick();
    void mnCommentClick();
    void mnAboutClick();
    void pmnSiteInfoClick();
    // The status bar: a click at the screen X `globalX`, a move at the X `x` inside the bar.
    void StatusBarClick(int globalX);
    void StatusBarMouseMove(int x);
    // Dragging the ID or the password out: a press and a move over `edit` (eId or ePwd).
    void EditMouseDown(QLineEdit* edit, QPoint pos);
    bool EditMouseMove(QLineEdit* edit, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    // What the panel asks of the site actions: adding always, changing and deleting for a found site.
    bool SiteAddWanted() const { return siteAddWanted_; }
    bool SiteModifyDeleteWanted() const { return siteModifyDeleteWanted_; }

    // The window's own hiding: into the notification area, or minimised when there is none.
    void HideToTray();
    bool TrayIconShown() const;
    const FormTexts& Texts() const { return texts_; }

    // Components (the language file names them).
    QMenuBar* MainMenu = nullptr;
    QMenu* mnFile = nullptr;
    QAction* mnAddSite = nullptr;
    QAction* mnModiSite = nullptr;
    QAction* mnDelSite = nullptr;
    QAction* mnList = nullptr;
    QAction* mnOtherUser = nullptr;
    QAction* mnDelUser = nullptr;
    QAction* mnExit = nullptr;
    QMenu* mnTool = nullptr;
    QAction* mnFileWiz = nullptr;
    QAction* mnPwdCng = nullptr;
    QAction* mnConfig = nullptr;
    QAction* mnHide = nullptr;
    QAction* mmLock = nullptr;
    QAction* mmRefresh = nullptr;
    QMenu* mnHelpTitle = nullptr;
    QAction* mnHelp = nullptr;
    QMenu* mnInfo = nullptr;
    QAction* mnHomePage = nullptr;
    QAction* mnNotice = nullptr;
    QAction* mnComment = nullptr;
    QAction* mnAbout = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* pmnSiteInfo = nullptr;
    QAction* pmnSiteAdd = nullptr;
    QAction* pmnSiteModi = nullptr;
    QAction* pmnSiteDel = nullptr;
    QAction* pmnList = nullptr;
    QAction* pmnExit = nullptr;

    QAction* ActionSiteList = nullptr;
    QAction* ActionSiteAdd = nullptr;
    QAction* ActionSiteModi = nullptr;
    QAction* ActionSiteDel = nullptr;
    QAction* ActionExit = nullptr;
    QAction* ActionManual = nullptr;
    QAction* ActionLock = nullptr;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* ToolButton4 = nullptr;

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* eCurBg = nullptr;
    QLineEdit* eCurURL = nullptr;
    QToolButton* sbtnGo = nullptr;
    QFrame* Bevel1 = nullptr;
    QToolButton* sBtnSelSite = nullptr;
    QToolButton* sBtnReload = nullptr;

    QFrame* Panel2 = nullptr;
    QFrame* Shape1 = nullptr;
    QLineEdit* eUrl = nullptr;
    QFrame* Shape2 = nullptr;
    QFrame* Bevel3 = nullptr;
    QFrame* Bevel4 = nullptr;
    QFrame* Bevel5 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* lbId = nullptr;
    QLabel* lbPwd = nullptr;
    QLineEdit* eId = nullptr;
    QLineEdit* ePwd = nullptr;
    QToolButton* btnFill = nullptr;

    QLabel* ADBar = nullptr;
    MainStatusBar* StatusBar = nullptr;

    QMenu* pmSiteList = nullptr; // the site menu of sBtnSelSite

    QTimer* Timer = nullptr;         // idle auto-exit, 6000 ms
    QTimer* MsgTimer = nullptr;      // after-save hiding, 200 ms
    QTimer* TimerMenuHint = nullptr; // hides the site menu's hint, 1000 ms
    QTimer* ADTimer = nullptr;       // banner views, 10 000 ms
    QTimer* BannerTimer = nullptr;   // banner client renewal, 21 600 000 ms

    // Images of the site button: 0 a found site, 1 a highlighted site, 2 no site.
    std::vector<QIcon> ImgListIcon;

    // Fields.
    bool SiteFound = false;
    bool SiteNoPopup = false;
    bool CloseToTray = false;
    bool HiddenToTray = false;
    bool Deleting = false;
    int IdleTicks = 0;
    int MsgStep = 0;
    int MsgTimerTag = 0; // 0: hide at the end of the after-save cycle, 1: do not hide
    int DragStartX = 0;
    int DragStartY = 0;
    QLabel* MenuHintWindow = nullptr; // the address of the highlighted site-menu item, while it shows
    std::unique_ptr<TfUpdate> Banner; // the current banner client

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void BuildControls();
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildPanel1();
    void BuildPanel2();
    void BuildStatusBar();
    // The address box's keys, Go, the site button with its menu and the click on the stored address.
    void BuildNavigation();
    void DeclareComponents();
    void LayoutPanels();
    void PlaceAndShow();
    // The banner's timers and the click on ADBar.
    void BuildBanner();
    // ADBar shows the current banner's picture, or nothing.
    void LoadBanner();
    // Logs the user out: no user, settings all off and empty, header zeroed, no sites.
    void LogOut();
    // The idle timer as the logged-in user's settings say (running exactly when AutoExit is set), its
    // count started again: after every login while the window runs.
    void FollowIdleSetting();
    // Removes the icon and ends the program (nobody is logged in any more).
    void EndProgram();
    int RunDialog(QDialog& dialog);
    void SetSiteActions(bool add, bool modifyDelete);
    // What the panel and the page scan ask of Fill; the button shows it unless the program is locked.
    void SetFillEnabled(bool enabled);
    // Shows the site's ID and password bytes in the panel's edits.
    void ShowSiteLogin(const std::string& id, const std::string& pwd);
    // Shows the stored address (the hint of eUrl) in eUrl, shortened to fit.
    void ShowStoredAddress();
    // The key is the shortcut of one of the window's commands.
    bool IsWindowShortcut(const QKeyEvent& key) const;
    void SnapAfterMove();
    void ShowModeText();
    // The texts of the tool bar, the status bar and the notification-area menu that the language file
    // gives besides the components' own.
    void ApplyCommandTexts();

    class TrackerLink;
    class SiteLink;
    class ConfigLink;
    // Keeps the window above all others, or not, as StayOnTop says; it is neither moved nor hidden.
    void ApplyStayOnTop();
    // Opens the site editor on the current page (mode 1) or the shown site (mode 2).
    void EditSite(int mode);

    LoginState& state_;
    std::unique_ptr<MainSeams> seams_;
    std::unique_ptr<TrackerLink> trackerLink_;
    std::unique_ptr<SiteDialogHost> siteHost_;
    std::unique_ptr<ConfigDialogHost> configHost_;
    class FileWizLink;
    std::unique_ptr<FileWizHost> fileWizHost_;
    class AdBannerLink;
    std::unique_ptr<BannerLink> bannerLink_;
    std::unique_ptr<TrayIconHost> tray_;
    FormTexts texts_;
    bool trayAvailable_ = false;
    bool siteAddWanted_ = true;
    bool siteModifyDeleteWanted_ = false;
    bool destroyed_ = false;
    // Bytes behind the texts that the widgets show shortened.
    std::string siteCaptionHint_;
    std::string eUrlHint_;
    // The table position of the site the panel shows (-1 for none), with eUrlHint_ its address: what
    // deleting the panel's site acts on.
    int sitePos_ = -1;
    // The site menu's items: the site icon, highlighted while the item is.
    QIcon siteMenuIcon_;
    // The shown site's ID and password as stored: what Fill writes and a drag carries.
    std::string siteId_;
    std::string sitePwd_;
    // The lock dialog is up: the password is masked, Fill is disabled and nothing is filled or dragged.
    bool locked_ = false;
    bool fillWanted_ = false;
    // Edge snapping once the window's moves have come to rest; none while the program places it.
    QTimer* snapTimer_ = nullptr;
    bool placing_ = false;

public:
    // The browser tracker, from the first login on. Declared last, so that it is freed first, while the
    // seams that own the browser and the link through which it reaches this window still stand.
    std::unique_ptr<TFBrowser> FBrowser;
};

// Design-time texts are written here in UTF-8; the widgets get them as code-page bytes.
std::string DesignText(const char* utf8);
// A text of the window's section "FVorkey~" of the language file as a widget shows it (line breaks as
// "\n"); the design-time text `designedUtf8` (lines separated by "|") without a language file or key.
QString MainWindowText(std::string_view key, const char* designedUtf8);
// The site button's text while no stored site matches the address, as code-page bytes.
std::string NoSiteCaption();
