// The main window's commands: actions, menu bar, notification-area menu, tool bar and status bar.
#include "uMain.h"

#include "uAbout.h"
#include "uCaption.h"
#include "uCngPwd.h"
#include "uConfig.h"
#include "uMainStatusBar.h"
#include "uPassword.h"
#include "uProgramHome.h"

#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

QAction* NewAction(QObject* parent, const char* utf8Caption) {
    auto* action = new QAction(ToQString(DesignText(utf8Caption)), parent);
    return action;
}

// A menu item or button that stands for an action: it runs the action and follows its enabled state.
void LinkToAction(QAction* item, QAction* action) {
    // Sets the item's state now, because the changed signal reports only later changes; it fires
    // on any property change of the action, so the lambda reads isEnabled again each time.
    item->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
    // A click on the item triggers the action, so the handler connected to the action runs once,
    // whichever menu or button was used; the action is the context, so the link ends with it.
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

// The tool-button twin of the overload above: the same state copy and follow-up, with clicked in
// place of triggered.
void LinkToAction(QToolButton* button, QAction* action) {
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    QObject::connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
}

// Text goes under a 31-pixel icon on a fixed 55 by 50 button, which the tool bar's fixed height of
// 51 holds; the icon path is a Qt resource path.
QToolButton* ToolButton(QToolBar* bar, const char* caption, const char* hint, const char* icon) {
    auto* button = new QToolButton(bar);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(55, 50);
    button->setIconSize(QSize(31, 31));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setText(ToQString(DesignText(caption)));
    button->setToolTip(ToQString(DesignText(hint)));
    bar->addWidget(button);
    return button;
}

// decodeName turns bytes in the local file-name encoding into a QString, so a help path with
// non-ASCII folders keeps its characters.
QString FilePathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

// Must run before BuildMenus and BuildToolBar, which read ActionExit's caption and link items to
// these actions. The three site actions start disabled, and every linked menu item and button
// starts disabled with them.
void TFVorkey::BuildActions() {
    ActionSiteList = NewAction(this, "목록관리");
    ActionSiteAdd = NewAction(this, "사이트 추가");
    ActionSiteModi = NewAction(this, "사이트 수정");
    ActionSiteDel = NewAction(this, "사이트 삭제");
    ActionExit = NewAction(this, "종료(&X)");
    ActionManual = NewAction(this, "모드변환");
    ActionLock = NewAction(this, "잠금기능");
    ActionSiteList->setObjectName(QStringLiteral("ActionSiteList"));
    ActionSiteAdd->setObjectName(QStringLiteral("ActionSiteAdd"));
    ActionSiteModi->setObjectName(QStringLiteral("ActionSiteModi"));
    ActionSiteDel->setObjectName(QStringLiteral("ActionSiteDel"));
    ActionExit->setObjectName(QStringLiteral("ActionExit"));
    ActionManual->setObjectName(QStringLiteral("ActionManual"));
    ActionLock->setObjectName(QStringLiteral("ActionLock"));
    for (QAction* site : {ActionSiteAdd, ActionSiteModi, ActionSiteDel})
        site->setEnabled(false);
    connect(ActionSiteList, &QAction::triggered, this, &TFVorkey::ActionSiteListExecute);
    connect(ActionSiteAdd, &QAction::triggered, this, &TFVorkey::ActionSiteAddExecute);
    connect(ActionSiteModi, &QAction::triggered, this, &TFVorkey::ActionSiteModiExecute);
    connect(ActionSiteDel, &QAction::triggered, this, &TFVorkey::ActionSiteDelExecute);
    connect(ActionExit, &QAction::triggered, this, &TFVorkey::ActionExitExecute);
    connect(ActionManual, &QAction::triggered, this, &TFVorkey::ActionManualExecute);
    connect(ActionLock, &QAction::triggered, this, &TFVorkey::ActionLockExecute);
}

bool TFVorkey::IsWindowShortcut(const QKeyEvent& key) const {
    // The keypad modifier is masked out, so Ctrl with a keypad key compares like the plain key:
    // Ctrl+A pressed gives Ctrl+A, which equals mnAddSite's shortcut, and the result is true.
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    // Checks only the menu-bar items that carry shortcuts: Ctrl+A, M, D, L, X and F1; an empty
    // shortcut never matches, even against an empty key sequence.
    for (const QAction* item : {mnAddSite, mnModiSite, mnDelSite, mnList, mnExit, mnHelp})
        if (!item->shortcut().isEmpty() && item->shortcut() == pressed)
            return true;
    return false;
}

void TFVorkey::BuildMenus() {
    MainMenu = new QMenuBar(this);
    setMenuBar(MainMenu);

    mnFile = MainMenu->addMenu(ToQString(DesignText("파일(&F)")));
    mnAddSite = mnFile->addAction(ToQString(DesignText("사이트 추가(&A)")));
    mnModiSite = mnFile->addAction(ToQString(DesignText("사이트 수정(&M)")));
    mnDelSite = mnFile->addAction(ToQString(DesignText("사이트 삭제(&D)")));
    mnList = mnFile->addAction(ToQString(DesignText("목록관리")));
    mnFile->addSeparator();
    mnOtherUser = mnFile->addAction(ToQString(DesignText("다른 사용자로(&O)")));
    mnDelUser = mnFile->addAction(ToQString(DesignText("현재 사용자 삭제(&E)")));
    mnFile->addSeparator();
    // Takes the exit action's caption, so the menu item reads like the action; the popup menu does
    // the same.
    mnExit = mnFile->addAction(ActionExit->text());
    // The shortcuts of the actions live on their menu-bar items, which run the actions.
    mnAddSite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    mnModiSite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    mnDelSite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    mnList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    LinkToAction(mnAddSite, ActionSiteAdd);
    LinkToAction(mnModiSite, ActionSiteModi);
    LinkToAction(mnDelSite, ActionSiteDel);
    LinkToAction(mnList, ActionSiteList);
    LinkToAction(mnExit, ActionExit);
    connect(mnOtherUser, &QAction::triggered, this, &TFVorkey::mnOtherUserClick);
    connect(mnDelUser, &QAction::triggered, this, &TFVorkey::mnDelUserClick);

    mnTool = MainMenu->addMenu(ToQString(DesignText("도구(&T)")));
    mnFileWiz = mnTool->addAction(ToQString(DesignText("파일 관리(&F)")));
    mnPwdCng = mnTool->addAction(ToQString(DesignText("비밀번호 변경(&P)")));
    mnConfig = mnTool->addAction(ToQString(DesignText("환경 설정(&C)")));
    mnTool->addSeparator();
    mnHide = mnTool->addAction(ToQString(DesignText("비밀번호 숨김(&H)")));
    mmLock = mnTool->addAction(ToQString(DesignText("잠금기능 설정(&L)")));
    mmRefresh = mnTool->addAction(ToQString(DesignText("새로고침(&R)")));
    mnHide->setCheckable(true);
    mnHide->setChecked(true);
    connect(mnFileWiz, &QAction::triggered, this, &TFVorkey::mnFileWizClick);
    connect(mnPwdCng, &QAction::triggered, this, &TFVorkey::mnPwdCngClick);
    connect(mnConfig, &QAction::triggered, this, &TFVorkey::mnConfigClick);
    connect(mnHide, &QAction::triggered, this, [this] {
        // The item's check mark is the handler's to change, not the menu's.
        mnHide->setChecked(!mnHide->isChecked());
        // Triggering a checkable item flips its mark first; with the flip undone above,
        // mnHideClick sees checked as "password masked right now".
        mnHideClick();
    });
    LinkToAction(mmLock, ActionLock);
    connect(mmRefresh, &QAction::triggered, this, &TFVorkey::sBtnReloadClick);

    mnHelpTitle = MainMenu->addMenu(ToQString(DesignText("도움말(&H)")));
    mnHelp = mnHelpTitle->addAction(ToQString(DesignText("Vorkey는..")));
    mnHelp->setShortcut(QKeySequence(Qt::Key_F1));
    mnHelpTitle->addSeparator();
    mnInfo = mnHelpTitle->addMenu(ToQString(DesignText("Vorkey 웹정보(&I)")));
    mnHomePage = mnInfo->addAction(ToQString(DesignText("홈페이지(&H)")));
    mnNotice = mnInfo->addAction(ToQString(DesignText("공지사항(&N)")));
    // Hidden but still connected: the notice page opens only if the item is made visible
    // elsewhere.
    mnNotice->setVisible(false);
    mnComment = mnInfo->addAction(ToQString(DesignText("사용자 의견 보내기(&C)")));
    mnHelpTitle->addSeparator();
    mnAbout = mnHelpTitle->addAction(ToQString(DesignText("Vorkey 정보(&A)")));
    connect(mnHelp, &QAction::triggered, this, &TFVorkey::mnHelpClick);
    connect(mnHomePage, &QAction::triggered, this, &TFVorkey::mnHomePageClick);
    connect(mnNotice, &QAction::triggered, this, &TFVorkey::mnNoticeClick);
    connect(mnComment, &QAction::triggered, this, &TFVorkey::mnCommentClick);
    connect(mnAbout, &QAction::triggered, this, &TFVorkey::mnAboutClick);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    pmnSiteInfo = PopupMenu->addAction(ToQString(DesignText("Vorkey 보기(&I)")));
    PopupMenu->addSeparator();
    pmnSiteAdd = PopupMenu->addAction(ToQString(DesignText("사이트 추가(&A)")));
    pmnSiteModi = PopupMenu->addAction(ToQString(DesignText("사이트 수정(&M)")));
    pmnSiteDel = PopupMenu->addAction(ToQString(DesignText("사이트 삭제(&D)")));
    pmnList = PopupMenu->addAction(ToQString(DesignText("사이트 목록 관리(&L)")));
    PopupMenu->addSeparator();
    pmnExit = PopupMenu->addAction(ActionExit->text());
    connect(pmnSiteInfo, &QAction::triggered, this, &TFVorkey::pmnSiteInfoClick);
    LinkToAction(pmnSiteAdd, ActionSiteAdd);
    LinkToAction(pmnSiteModi, ActionSiteModi);
    LinkToAction(pmnSiteDel, ActionSiteDel);
    LinkToAction(pmnList, ActionSiteList);
    LinkToAction(pmnExit, ActionExit);
    // The show-window item is enabled only while the main window is hidden, as showing a visible
    // window does nothing.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { pmnSiteInfo->setEnabled(!isVisible()); });

    // F5 reloads like the refresh item, from anywhere in the window.
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reload, &QShortcut::activated, this, &TFVorkey::sBtnReloadClick);
}

void TFVorkey::BuildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(51);
    // Without this, a right click on the tool bar would open the main window's menu for hiding
    // tool bars.
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolButton1 = ToolButton(ToolBar1, "목록관리", "사이트 목록을 관리합니다", ":/vorkey/icons/tb_list.png");
    ToolButton2 = ToolButton(ToolBar1, "추가", "현재 사이트의 정보를 추가합니다", ":/vorkey/icons/tb_add.png");
    ToolButton3 = ToolButton(ToolBar1, "수정", "현재 사이트의 정보를 수정합니다", ":/vorkey/icons/tb_modify.png");
    ToolButton4 = ToolButton(ToolBar1, "삭제", "현재 사이트의 정보를 지웁니다", ":/vorkey/icons/tb_delete.png");
    LinkToAction(ToolButton1, ActionSiteList);
    LinkToAction(ToolButton2, ActionSiteAdd);
    LinkToAction(ToolButton3, ActionSiteModi);
    LinkToAction(ToolButton4, ActionSiteDel);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
}

// Needs the status bar and popup menu, so it runs after BuildStatusBar and BuildMenus. The
// status-bar tip set here lasts only until the mouse moves over the bar, when StatusBarMouseMove
// replaces it.
void TFVorkey::ApplyCommandTexts() {
    // The tool-bar buttons are components of the window, of a kind whose texts the form gives itself.
    for (const char* button : {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4"})
        ApplyCaptionAndHint(texts_, button);
    StatusBar->setToolTip(MainWindowText("StatusBar~Hint", "아이디를 클릭하시면 잠금기능을 사용하실 수 있습니다"));
    pmnSiteInfo->setToolTip(MainWindowText("pmnSiteInfo~Hint", "Vorkey 프로그램을 표시합니다"));
}

void TFVorkey::BuildStatusBar() {
    StatusBar = new MainStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The click reports a global x and the move a bar-local x; each handler compares its own kind
    // against Panel0Width.
    StatusBar->onClick = [this](int globalX) { StatusBarClick(globalX); };
    StatusBar->onMouseMove = [this](int x) { StatusBarMouseMove(x); };
    setStatusBar(StatusBar);
}

// ---- Handlers ----------------------------------------------------------------------------------

void TFVorkey::mnPwdCngClick() {
    TFCngPwd dialog(state_, this);
    RunDialog(dialog);
}

void TFVorkey::mnHideClick() {
    // Checked means masked. Unmasking takes an accepted password dialog, while masking again needs
    // none. The dialog's block ends before the echo mode changes, so it is destroyed first. If the
    // dialog is rejected, the mark and the mask stay as they were.
    if (mnHide->isChecked()) {
        int result;
        {
            TFPassword dialog(state_, this);
            result = RunDialog(dialog);
        }
        if (result == QDialog::Accepted) {
            mnHide->setChecked(false);
            ePwd->setEchoMode(QLineEdit::Normal);
        }
    } else {
        mnHide->setChecked(true);
        ePwd->setEchoMode(QLineEdit::Password);
    }
}

void TFVorkey::mnHelpClick() {
    // The help page is a local file, opened as a file URL built from the decoded path.
    seams_->OpenPage(QUrl::fromLocalFile(FilePathText(HelpPagePath())));
}

void TFVorkey::mnHomePageClick() {
    // The home, notice and comment items each append a fixed path to MakerSite and open it through
    // OpenPage.
    OpenPage(std::string(MakerSite) + "/");
}

void TFVorkey::mnNoticeClick() {
    OpenPage(std::string(MakerSite) + "/news/list.asp?table=vorkey_news");
}

void TFVorkey::mnCommentClick() {
    OpenPage(std::string(MakerSite) + "/support/write.asp?table=vorkey");
}

void TFVorkey::mnAboutClick() {
    TFAbout dialog(this);
    RunDialog(dialog);
}

void TFVorkey::StatusBarClick(int globalX) {
    // The left Panel0Width pixels of the bar, with the ID, lock the program, and any point to the
    // right toggles the mode. For example, with the bar's left edge at global x 100 and a width of
    // 150, a click at 220 locks and one at 250 toggles.
    if (globalX < StatusBar->mapToGlobal(QPoint(0, 0)).x() + MainStatusBar::Panel0Width)
        ActionLock->trigger();
    else
        ActionManual->trigger();
}

void TFVorkey::StatusBarMouseMove(int x) {
    // The browser panel is tested first, so its connection text wins over the mode hint wherever
    // that panel lies.
    if (StatusBar->OverBrowserPanel(x)) {
        StatusBar->setToolTip(StatusBar->BrowserText());
        return;
    }
    // The boundary matches StatusBarClick: an x equal to Panel0Width is already in the mode part,
    // so the hint always names what a click there does.
    StatusBar->setToolTip(
        x >= MainStatusBar::Panel0Width
            ? MainWindowText("StatusBar~ModeHint", "모드변환|자동과 수동모드로 번갈아 전환하실수 있습니다.")
            : MainWindowText("StatusBar~LockHint", "잠금기능|비밀번호 입력 대기 상태로 전환하실 수 있습니다"));
}
