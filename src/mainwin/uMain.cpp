// The main window's construction, the start-up sequence, showing, closing and destruction.
#include "uMain.h"

#include "uAutoLogin.h"
#include "uCaption.h"
#include "uCodePage.h"
#include "uConfig.h"
#include "uDataOperation.h"
#include "uFileBytes.h"
#include "uForeground.h"
#include "uMainStatusBar.h"
#include "uMainTrackerLink.h"
#include "uMessageService.h"
#include "uNewUser.h"
#include "uProgramEnd.h"
#include "uProgramHome.h"
#include "uQtTranslation.h"
#include "uSecretMemory.h"
#include "uShippedResources.h"
#include "uStart.h"
#include "uUpdate.h"
#include "uUserList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

std::string DesignText(const char* utf8) {
    return CodePage::Current().FromUtf8(utf8).value_or(std::string());
}

QString MainWindowText(std::string_view key, const char* designedUtf8) {
    std::string text = GetMessageTextOr("FVorkey", key, DesignText(designedUtf8));
    std::erase(text, '\r');
    return ToQString(text);
}

std::string NoSiteCaption() {
    return GetMessageTextOr("FVorkey", "NoSiteInfo", DesignText("사이트 정보가 없습니다."));
}

TFVorkey::TFVorkey(LoginState& state, std::unique_ptr<MainSeams> seams, QWidget* parent)
    : QMainWindow(parent), state_(state), seams_(seams ? std::move(seams) : std::make_unique<MainSeams>()),
      texts_(this, "FVorkey") {
    InitShippedResources();
    trayAvailable_ = seams_->TrayAvailable();
    BuildControls();
    DeclareComponents();
    SetMessageTitleProvider([this] { return FromQString(windowTitle()); });
    FormCreate();
}

TFVorkey::~TFVorkey() {
    // The browser connections close with the seams, after this window is gone.
    seams_->onBrowserConnectionsChanged = nullptr;
    FormDestroy();
    // The language file's name lives in the login state, which may go before the texts are asked for
    // again.
    BindLanguageName(nullptr);
}

// ---- MainWindowLink ----------------------------------------------------------------------------

int TFVorkey::Top() const { return y(); }
int TFVorkey::Left() const { return x(); }
int TFVorkey::Width() const { return width(); }

void TFVorkey::SetLoginStatus(const std::string& text) {
    StatusBar->Panel(0)->setText(ToQString(text));
}

// ---- Creation ----------------------------------------------------------------------------------

void TFVorkey::BuildControls() {
    setObjectName(QStringLiteral("FVorkey"));
    setWindowTitle(ToQString(DesignText("Vorkey ")));
    // A fixed border with close and minimize only. With a notification area the window is a tool
    // window, so the program has no task-bar button; without one it keeps its button to stay reachable.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (trayAvailable_)
        flags |= Qt::Tool;
    setWindowFlags(flags);
    setFont(QFont(QString::fromUtf8("굴림"), 9));
    QIcon programIcon;
    programIcon.addFile(QStringLiteral(":/vorkey/icons/vorkey.png"));
    programIcon.addFile(QStringLiteral(":/vorkey/icons/vorkey-64.png"));
    setWindowIcon(programIcon);
    ImgListIcon = {QIcon(QStringLiteral(":/vorkey/icons/site.png")), QIcon(QStringLiteral(":/vorkey/icons/site_hot.png")),
                   QIcon(QStringLiteral(":/vorkey/icons/site_none.png"))};

    BuildActions();
    BuildMenus();
    BuildToolBar();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildPanel1();
    BuildPanel2();
    Panel1->setParent(central);
    Panel2->setParent(central);
    column->addWidget(Panel1);
    column->addWidget(Panel2);
    ADBar = new QLabel(central);
    ADBar->setObjectName(QStringLiteral("ADBar"));
    ADBar->setAlignment(Qt::AlignCenter);
    ADBar->setCursor(Qt::PointingHandCursor);
    column->addWidget(ADBar, 1);
    setCentralWidget(central);
    BuildStatusBar();
    BuildNavigation();

    Timer = new QTimer(this);
    Timer->setInterval(6000);
    connect(Timer, &QTimer::timeout, this, &TFVorkey::TimerTimer);
    MsgTimer = new QTimer(this);
    MsgTimer->setInterval(200);
    connect(MsgTimer, &QTimer::timeout, this, &TFVorkey::MsgTimerTimer);
    BuildBanner();
    snapTimer_ = new QTimer(this);
    snapTimer_->setSingleShot(true);
    snapTimer_->setInterval(150);
    connect(snapTimer_, &QTimer::timeout, this, &TFVorkey::SnapAfterMove);

    setFixedSize(MainWindowWidth, MainWindowHeight);
}

void TFVorkey::DeclareComponents() {
    texts_.Add("ToolButton1", "TToolButton", ToolButton1);
    texts_.Add("ToolButton2", "TToolButton", ToolButton2);
    texts_.Add("ToolButton3", "TToolButton", ToolButton3);
    texts_.Add("ToolButton4", "TToolButton", ToolButton4);
    texts_.Add("Panel1", "TPanel", Panel1);
    texts_.Add("Label1", "TLabel", Label1);
    texts_.Add("eCurBg", "TEdit", eCurBg);
    texts_.Add("eCurURL", "TEdit", eCurURL);
    texts_.Add("sbtnGo", "TSpeedButton", sbtnGo);
    texts_.Add("Bevel1", "TBevel", Bevel1);
    texts_.Add("sBtnSelSite", "TSpeedButton", sBtnSelSite);
    texts_.Add("sBtnReload", "TSpeedButton", sBtnReload);
    texts_.Add("Panel2", "TPanel", Panel2);
    texts_.Add("Shape1", "TShape", Shape1);
    texts_.Add("eUrl", "TEdit", eUrl);
    texts_.Add("Shape2", "TShape", Shape2);
    texts_.Add("Image2", "TImage", Image2);
    texts_.Add("Image3", "TImage", Image3);
    texts_.Add("lbId", "TLabel", lbId);
    texts_.Add("lbPwd", "TLabel", lbPwd);
    texts_.Add("eId", "TEdit", eId);
    texts_.Add("ePwd", "TEdit", ePwd);
    texts_.Add("btnFill", "TBitBtn", btnFill);
    texts_.Add("ADBar", "TImage", ADBar);
    texts_.Add("StatusBar", "TStatusBar", StatusBar);
    texts_.Add("mnFile", "TMenuItem", mnFile);
    texts_.Add("mnAddSite", "TMenuItem", mnAddSite);
    texts_.Add("mnModiSite", "TMenuItem", mnModiSite);
    texts_.Add("mnDelSite", "TMenuItem", mnDelSite);
    texts_.Add("mnList", "TMenuItem", mnList);
    texts_.Add("mnOtherUser", "TMenuItem", mnOtherUser);
    texts_.Add("mnDelUser", "TMenuItem", mnDelUser);
    texts_.Add("mnExit", "TMenuItem", mnExit);
    texts_.Add("mnTool", "TMenuItem", mnTool);
    texts_.Add("mnFileWiz", "TMenuItem", mnFileWiz);
    texts_.Add("mnPwdCng", "TMenuItem", mnPwdCng);
    texts_.Add("mnConfig", "TMenuItem", mnConfig);
    texts_.Add("mnHide", "TMenuItem", mnHide);
    texts_.Add("mmLock", "TMenuItem", mmLock);
    texts_.Add("mmRefresh", "TMenuItem", mmRefresh);
    texts_.Add("mnHelpTitle", "TMenuItem", mnHelpTitle);
    texts_.Add("mnHelp", "TMenuItem", mnHelp);
    texts_.Add("mnInfo", "TMenuItem", mnInfo);
    texts_.Add("mnHomePage", "TMenuItem", mnHomePage);
    texts_.Add("mnNotice", "TMenuItem", mnNotice);
    texts_.Add("mnComment", "TMenuItem", mnComment);
    texts_.Add("mnAbout", "TMenuItem", mnAbout);
    texts_.Add("PopupMenu", "TPopupMenu", PopupMenu);
    texts_.Add("pmnSiteInfo", "TMenuItem", pmnSiteInfo);
    texts_.Add("pmnSiteAdd", "TMenuItem", pmnSiteAdd);
    texts_.Add("pmnSiteModi", "TMenuItem", pmnSiteModi);
    texts_.Add("pmnSiteDel", "TMenuItem", pmnSiteDel);
    texts_.Add("pmnList", "TMenuItem", pmnList);
    texts_.Add("pmnExit", "TMenuItem", pmnExit);
}

void TFVorkey::FormCreate() {
    // 1. Empty user list and site table.
    state_.UserList.clear();
    ClearSiteTable(state_);
    // 2. The language.
    state_.LanguageIniName = TConfig(state_).ReadLanguageIni();
    BindLanguageName(&state_.LanguageIniName);
    LoadLanguageFont();
    // Qt's own texts (text boxes' context menus, the folder chooser) in the same language.
    FollowQtTranslation(LangCharset);
    ApplyLanguage(texts_);
    ApplyCommandTexts();
    // 3. Every event of the application passes the activity check.
    qApp->installEventFilter(this);
    // 5. The banner client; it fails quietly, and the start goes on either way.
    CreateBanner();
    // 6. The settings file must exist; without it the program ends and no dialog below stays open.
    if (!RegularFileExists(TConfig::SettingsFilePath())) {
        MsgBox("FVorkey", "msgErrorLoadIni", MbIconError);
        RequestProgramEnd();
    }
    // 7.
    TConfig(state_).WriteVersion();
    // 8. Log a user in. Once the end was requested no dialog could open, and preparing the first-run
    // dialog would already store its language in place of the user's.
    if (!ProgramEndRequested()) {
        if (IsUserListEmpty(state_)) {
            TFNewUser dialog(state_, *this, this);
            RunDialog(dialog);
        } else {
            std::string password = TConfig(state_).ReadAutoPassword();
            const WipeOnScopeExit wipePassword(password);
            bool fileBusy = false;
            if (!AutoLogin(state_, password, *this, &fileBusy)) {
                // A file that another program held for the moment says nothing against the stored
                // password: it stays for the next start.
                if (!fileBusy)
                    TConfig(state_).ClearAutoPassword();
                WipeString(state_.UserInfo.Pwd);
                TFStart dialog(state_, *this, this);
                RunDialog(dialog);
            }
        }
    }
    // 9. Nobody logged in: the window stays hidden and the program ends.
    if (!state_.LoggedIn())
        return;
    // 10.-12.
    PlaceAndShow();
    FollowIdleSetting();
    AddTrayIcon();
    // 14.-15.
    SetSiteCaption(NoSiteCaption(), 2);
    ShowModeText();
    // 16. The browser tracker; in automatic mode it attaches and shows the front browser's page.
    CreateTracker();
    // 17.
    Deleting = false;
    // 18. The current browser's address; the default page when there is none.
    SetCurrentUrl(FBrowser->GetBrowserUrl(FBrowser->CurrentBrowser));
    // 19.
    CloseToTray = true;
}

void TFVorkey::PlaceAndShow() {
    placing_ = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, state_.Config.StayOnTop);
    QPoint place(state_.Config.WinPosLeft, state_.Config.WinPosTop);
    // A place saved on a screen that is gone would leave the window out of reach.
    if (QGuiApplication::screenAt(place + QPoint(MainWindowWidth / 2, 10)) == nullptr) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            place = QPoint(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - MainWindowWidth)),
                           std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - MainWindowHeight)));
        }
    }
    move(place);
    resize(std::max<int>(state_.Config.WinPosWidth, MainWindowWidth), MainWindowHeight);
    show();
    if (!state_.Config.StayOnTop)
        ForceForegroundWindow(this);
    placing_ = false;
}

int TFVorkey::RunDialog(QDialog& dialog) {
    if (ProgramEndRequested())
        return QDialog::Rejected;
    return seams_->Exec(dialog);
}

// ---- Showing, closing, destruction -------------------------------------------------------------

void TFVorkey::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFVorkey::FormShow() {
    if (!state_.LoggedIn())
        return;
    UpdateSiteInfo();
    HiddenToTray = false;
    resize(MainWindowWidth, height());
    AnimateTray(true);
    raise();
    activateWindow();
}

void TFVorkey::closeEvent(QCloseEvent* event) {
    if (state_.LoggedIn() && CloseToTray) {
        event->ignore();
        HiddenToTray = true;
        AnimateTray(false);
        HideToTray();
    } else {
        event->accept();
        RequestProgramEnd();
    }
    CloseToTray = true;
}

void TFVorkey::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A hidden window hears of its state late from the window system; only a shown one is minimised.
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !isVisible() || !trayAvailable_)
        return;
    // Minimize goes to the notification area; the window itself is not minimised.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isMinimized() || !isVisible())
                return;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            HiddenToTray = true;
            AnimateTray(false);
            hide();
        },
        Qt::QueuedConnection);
}

void TFVorkey::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutPanels();
    FormResize();
}

void TFVorkey::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    Timer->stop();
    MsgTimer->stop();
    snapTimer_->stop();
    if (state_.LoggedIn()) {
        TConfig config(state_, this);
        config.SaveConfig(state_.Config);
        config.WriteLastUsedId();
    }
    // The banner counters, then the client with its connection.
    ADTimer->stop();
    BannerTimer->stop();
    if (Banner)
        Banner->WriteCounters();
    Banner.reset();
    // The tracker lets go of the browsers before the sites and the window it reports to go away.
    FBrowser.reset();
    state_.UserList.clear();
    ClearSiteTable(state_);
    RemoveTrayIcon();
    qApp->removeEventFilter(this);
    SetMessageTitleProvider(nullptr);
}

void TFVorkey::ActionExitExecute() {
    CloseToTray = false;
    close();
}

void TFVorkey::EndProgram() {
    RemoveTrayIcon();
    CloseToTray = false;
    close();
    // Also when the window was never shown: nothing else would end the program.
    RequestProgramEnd();
}
