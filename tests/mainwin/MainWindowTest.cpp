// The main window's start-up, its current-site panel, its size and hiding rules, its destruction and
// its commands.
#include "MainWinFixture.h"

#include "uMainStatusBar.h"
#include "uTextDrag.h"
#include "uTextFit.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The stored address is a full login page, so only the exact address or one the site's key matches
// selects it; its ID and password are what the panel and drag tests expect to see.
const SiteSpec SiteA{"http://a.example/login", "ann", "s3cret", "Site A"};
// An empty ID and password with noPopup set: the panel cases expect this site to be found but Fill
// to stay disabled and SiteNoPopup to be true, in either mode.
const SiteSpec SiteEmpty{"http://empty.example/", "", "", "Nothing stored", true};

// No user exists yet, so the start-up opens the new-user dialog; the queued answer fills it with a
// Hangul name passed through Cp, as the form holds code-page bytes.
TEST_F(MainWinTest, FirstRunCreatesTheUserAndShowsTheWindowBesideTheTrayIcon) {
    log.answers.push_back(NewUserAnswer("kim", Cp("김철수"), "pw"));
    TFVorkey& w = Start();

    // Exactly one dialog ran and exactly one message was shown, its success notice.
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FNewUser"});
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"msgInfoSuccess"});
    ASSERT_TRUE(state.LoggedIn());
    EXPECT_TRUE(std::filesystem::exists(Home() + "UserData/kim.pwd"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(log.trayShown);
    EXPECT_TRUE(w.CloseToTray);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool)); // no task-bar button
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w.width(), MainWindowWidth);
    EXPECT_EQ(w.height(), MainWindowHeight);
    // Timer, which the user tests drive as the idle auto-exit, stays off with the settings a new
    // user gets.
    EXPECT_FALSE(w.Timer->isActive());
    // The login text came from the new-user dialog; the mode and the address from the settings.
    EXPECT_NE(w.StatusBar->Panel(0)->text().indexOf(QStringLiteral("kim")), -1);
    EXPECT_EQ(FromQString(w.StatusBar->Panel(1)->text()), Cp("자동모드"));
    EXPECT_EQ(FromQString(w.eCurURL->text()), "http://www.vorkey.example/");
    EXPECT_EQ(FromQString(w.sBtnSelSite->toolTip()), Cp("사이트 정보가 없습니다."));
    // No stored site matches the default address, so there is nothing to fill.
    EXPECT_FALSE(w.btnFill->isEnabled());
    EXPECT_FALSE(ProgramEndRequested());
}

// Rejecting the new-user dialog must leave no data file and no tray icon behind.
TEST_F(MainWinTest, CancelledFirstRunLeavesTheWindowHiddenAndNobodyLoggedIn) {
    log.answers.push_back(Cancel());
    TFVorkey& w = Start();
    EXPECT_FALSE(state.LoggedIn());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(log.trayShown);
    EXPECT_FALSE(std::filesystem::exists(Home() + "UserData/kim.pwd"));
}

// The language is written after MakeUser so the check at the end can tell whether a first-run
// dialog reset it; then the settings file is removed.
TEST_F(MainWinTest, WithoutTheSettingsFileTheProgramEndsAndNoDialogStaysOpen) {
    MakeUser("kim", "pw", {}, {}, true);
    {
        LoginState s;
        s.LanguageIniName = "English.ini";
        ASSERT_TRUE(TConfig(s).WriteLanguageIni());
    }
    std::filesystem::remove(Home() + "Vorkey.ini");
    TFVorkey& w = Start();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].key, "msgErrorLoadIni");
    EXPECT_EQ(messages.shown[0].flags, 16);
    EXPECT_TRUE(ProgramEndRequested());
    // Neither the new-user nor the login dialog was run.
    EXPECT_TRUE(log.dialogs.empty());
    EXPECT_FALSE(state.LoggedIn());
    EXPECT_FALSE(w.isVisible());
    // No first-run dialog was prepared either: the user's language stays.
    LoginState after;
    EXPECT_EQ(TConfig(after).ReadLanguageIni(), "English.ini");
}

// Counts the message boxes that open. The first one asks for the end of the program from inside its
// own loop, as a termination signal or the session's end would; any later one is closed again at once,
// so that the test never waits on a box.
class EndAtFirstBox : public QObject {
public:
    // How many message boxes the application-wide filter has seen appear.
    int opened = 0;

protected:
    // Watches every object's events; only a QMessageBox's Show event counts.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show) {
            // The zero-delay timers run inside the box's own modal loop; with the box as their
            // context they are dropped if the box goes first.
            if (++opened == 1)
                QTimer::singleShot(0, box, [] { RequestProgramEnd(); });
            else
                QTimer::singleShot(0, box, [box] { box->reject(); });
        }
        // The filter only watches: returning false lets every event through unchanged.
        return false;
    }
};

TEST_F(MainWinTest, AnEndRequestedDuringAChainOfStartUpErrorsEndsTheProgramAtOnce) {
    MakeUser("kim", "pw");
    // The registry's file is a folder: every value it keeps fails to read or write, each with a box.
    const std::filesystem::path registry = testHome_.Config() + "/vorkey/registry";
    std::filesystem::remove_all(registry);
    std::filesystem::create_directories(registry);
    SetMessageService(nullptr); // the program's own boxes
    EndAtFirstBox watcher;
    // Installed on the application, the filter sees boxes opened during the window's construction;
    // it is removed right after so it never outlives the local watcher.
    qApp->installEventFilter(&watcher);
    TFVorkey& w = Start();
    qApp->removeEventFilter(&watcher);
    // Only the first box opened: the request inside it stopped the chain of later errors.
    EXPECT_EQ(watcher.opened, 1) << "no box opens after the request";
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_TRUE(log.dialogs.empty());
    EXPECT_FALSE(state.LoggedIn());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWinTest, FilesThatCannotBeExaminedCountAsMissing) {
    // A symbolic link to itself cannot be looked at; the start goes on as without the file.
    const auto loop = [](const std::string& path) {
        std::filesystem::remove(path);
        std::filesystem::create_symlink(path, path);
    };
    {
        SCOPED_TRACE("the banner picture");
        MakeUser("kim", "pw", {}, {}, true);
        loop(Home() + "bar1.gif");
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        EXPECT_TRUE(w.ADBar->pixmap().isNull());
        // The window and the state are reset so the second block starts like a new program; kim's
        // files stay on disk.
        window.reset();
        state = LoginState();
    }
    {
        SCOPED_TRACE("the settings file");
        // Now the settings file is the loop: the start must treat it as missing and show only the
        // load error.
        loop(Home() + "Vorkey.ini");
        TFVorkey& w = Start();
        EXPECT_EQ(MessageKeys(), std::vector<std::string>{"msgErrorLoadIni"});
        EXPECT_TRUE(ProgramEndRequested());
        EXPECT_FALSE(w.isVisible());
    }
}

// MakeUser with autoLogin stored kim as last used with the password, so no dialog is needed.
TEST_F(MainWinTest, AutomaticLoginWithTheStoredPasswordNeedsNoDialog) {
    MakeUser("kim", "pw", {SiteA}, {}, true);
    TFVorkey& w = Start();
    EXPECT_TRUE(log.dialogs.empty());
    ASSERT_TRUE(state.LoggedIn());
    EXPECT_EQ(state.SiteTable.Count(), 1);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWinTest, AutomaticLoginFailingAtTheDataFileClearsThePasswordAndAsksForALogin) {
    // Neither user is made with autoLogin; the block below stores kim as last used with a wrong
    // password.
    MakeUser("kim", "pw", {SiteA});
    MakeUser("lee", "other");
    {
        LoginState s;
        s.UserInfo.Id = "kim";
        TConfig config(s);
        config.WriteLastUsedId();
        config.WriteAutoPassword("no longer right");
    }
    bool checked = false;
    // Runs when the login dialog opens, so it sees the state between the failed automatic login
    // and the answer.
    log.answers.push_back([&](QDialog& dialog) {
        // By the time the dialog opens, the stored password is gone and nobody is logged in.
        EXPECT_EQ(StoredAutoPassword(), "");
        EXPECT_FALSE(state.LoggedIn());
        checked = true;
        // After the checks it logs in with kim's right password.
        return LoginAnswer("kim", "pw")(dialog);
    });
    TFVorkey& w = Start();

    EXPECT_TRUE(checked);
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FStart"});
    ASSERT_TRUE(state.LoggedIn());
    EXPECT_EQ(state.UserInfo.Id, "kim");
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWinTest, AutomaticLoginMeetingABusyDataFileKeepsThePasswordAndAsksForALogin) {
    MakeUser("kim", "pw", {SiteA}, {}, true);
    // Another program (vorkey-cli, say) holds the data file while the program starts.
    const int held = ::open((Home() + "UserData/kim.pwd").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    bool checked = false;
    log.answers.push_back([&](QDialog& dialog) {
        // A busy file says nothing against the password, so it must still be stored.
        EXPECT_EQ(StoredAutoPassword(), "pw") << "the stored password is still right";
        EXPECT_FALSE(state.LoggedIn());
        checked = true;
        ::close(held);
        // The descriptor was closed just above, releasing the lock so this login can open the data
        // file.
        return LoginAnswer("kim", "pw")(dialog);
    });
    Start();
    EXPECT_TRUE(checked);
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FStart"});
    ASSERT_TRUE(state.LoggedIn());
}

// ---- The current-site panel --------------------------------------------------------------------

struct PanelCase {
    // Used as the printed case name and the test-name suffix.
    const char* name;
    // Set into eCurURL to drive the panel.
    const char* address;
    // Written into the user's Automatic setting before the start.
    bool automatic;
    // Expected SiteFound; it also picks icon 0 or 2 below.
    bool found;
    // Expected ID box text.
    const char* id;
    const char* caption; // UTF-8
    // Expected Fill state; in automatic mode it stays off even with a found site.
    bool fill;
    // Expected SiteNoPopup, taken from the matched site's NoPopup.
    bool noPopup;
};

// Lets gtest print a case as its name instead of a dump of its bytes.
void PrintTo(const PanelCase& c, std::ostream* os) {
    *os << c.name;
}

class MainWinPanel : public MainWinTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(MainWinPanel, ShowsTheSiteThatMatchesTheAddress) {
    const PanelCase& c = GetParam();
    MakeUser("kim", "pw", {SiteA, SiteEmpty, {"A.EXAMPLE", "dom", "key", "Domain of A"}},
             [&](RecConfig& config) { config.Automatic = c.automatic; }, true);
    TFVorkey& w = Start();
    // The checks follow at once, so setting the address text updates the panel before the call
    // returns.
    w.eCurURL->setText(QString::fromUtf8(c.address));

    EXPECT_EQ(w.SiteFound, c.found);
    EXPECT_EQ(FromQString(w.eId->text()), c.id);
    EXPECT_EQ(FromQString(w.sBtnSelSite->toolTip()), Cp(c.caption));
    // Icons are compared by cache key against the window's own image list.
    EXPECT_EQ(w.sBtnSelSite->icon().cacheKey(), w.ImgListIcon[c.found ? 0 : 2].cacheKey());
    EXPECT_EQ(w.btnFill->isEnabled(), c.fill);
    EXPECT_EQ(w.SiteNoPopup, c.noPopup);
    // The password is masked in every case, found or not.
    EXPECT_EQ(w.ePwd->echoMode(), QLineEdit::Password);
    if (c.found) {
        EXPECT_FALSE(w.eUrl->toolTip().isEmpty());
        EXPECT_FALSE(w.eUrl->text().isEmpty());
    } else {
        EXPECT_TRUE(w.eUrl->toolTip().isEmpty());
        EXPECT_TRUE(w.eUrl->text().isEmpty());
        EXPECT_TRUE(w.ePwd->text().isEmpty());
    }
    // Adding is wanted with or without a site, changing and deleting only for a found one.
    EXPECT_TRUE(w.SiteAddWanted());
    EXPECT_EQ(w.SiteModifyDeleteWanted(), c.found);
    // The site actions follow the panel.
    EXPECT_TRUE(w.ActionSiteAdd->isEnabled());
    EXPECT_EQ(w.ActionSiteModi->isEnabled(), c.found);
    EXPECT_EQ(w.ActionSiteDel->isEnabled(), c.found);
    // Moving to an address no site matches takes changing back off while adding stays on.
    w.eCurURL->setText(QStringLiteral("http://nowhere.example/"));
    EXPECT_TRUE(w.SiteAddWanted());
    EXPECT_FALSE(w.SiteModifyDeleteWanted());
    EXPECT_TRUE(w.ActionSiteAdd->isEnabled());
    EXPECT_FALSE(w.ActionSiteModi->isEnabled());
}

// The name generator turns each case's name into the suffix, so a failure reads as
// ShowsTheSiteThatMatchesTheAddress/ByDomainKey, for example.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWinPanel,
    ::testing::Values(
        PanelCase{"ManualFound", "http://a.example/login", false, true, "ann", "Site A", true, false},
        PanelCase{"AutomaticFoundLeavesFillToTheScan", "http://a.example/login", true, true, "ann", "Site A", false,
                  false},
        PanelCase{"ByDomainKey", "http://www.a.example/other", false, true, "dom", "Domain of A", true, false},
        PanelCase{"EmptyIdAndPasswordManual", "http://empty.example/", false, true, "", "Nothing stored", false, true},
        PanelCase{"EmptyIdAndPasswordAutomatic", "http://empty.example/", true, true, "", "Nothing stored", false,
                  true},
        PanelCase{"NoSite", "http://elsewhere.example/", false, false, "", "사이트 정보가 없습니다.", false, false}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

TEST_F(MainWinTest, PanelShowsTheFullAddressAsHintAndAShortenedOneThatFits) {
    // 17 characters of host and 300 of path, far wider than the box.
    const std::string longUrl = "http://a.example/" + std::string(300, 'x');
    MakeUser("kim", "pw", {{longUrl, "ann", "pw", "Long"}}, {}, true);
    TFVorkey& w = Start();
    w.eCurURL->setText(QString::fromStdString(longUrl));
    ASSERT_TRUE(w.SiteFound);
    EXPECT_EQ(FromQString(w.eUrl->toolTip()), longUrl);
    EXPECT_TRUE(w.eUrl->text().endsWith(QStringLiteral("...")));
    // It fits in the box's own bold font, so that its "..." shows.
    EXPECT_LE(w.eUrl->fontMetrics().horizontalAdvance(w.eUrl->text()), w.eUrl->width() - 4);
}

// A box shows the start of a text longer than itself: the beginning of an address and of an ID says
// more than their end.
TEST_F(MainWinTest, LongTextsShowTheirStart) {
    // 221 characters of address; the ID and 60-character password are also wider than their boxes.
    const std::string longUrl = "http://www.a.example/" + std::string(200, 'x');
    const std::string longId = "someone.with.a.rather.long.name@mail.example";
    const std::string longPwd = std::string(60, 'p');
    MakeUser("kim", "pw", {{longUrl, longId, longPwd, "Long"}}, {}, true);
    TFVorkey& w = Start();
    // Sets the address by SetCurrentUrl rather than by typing into eCurURL, as a tracked browser
    // would.
    w.SetCurrentUrl(longUrl);
    ASSERT_TRUE(w.SiteFound);
    const std::pair<const char*, QLineEdit*> boxes[] = {{"eCurURL", w.eCurURL}, {"eId", w.eId}, {"ePwd", w.ePwd}};
    for (const auto& [name, edit] : boxes) {
        SCOPED_TRACE(name);
        // Each text must overflow its box first; otherwise a cursor at 0 would prove nothing.
        ASSERT_GT(edit->fontMetrics().horizontalAdvance(edit->displayText()), edit->width());
        // A cursor at position 0 keeps the start of the text in view.
        EXPECT_EQ(edit->cursorPosition(), 0);
    }
    EXPECT_EQ(FromQString(w.eId->text()), longId);
    // The stored address is shortened to fit and shows from its start too.
    EXPECT_TRUE(w.eUrl->text().startsWith(QStringLiteral("http://www.a.example/")));
    EXPECT_EQ(w.eUrl->cursorPosition(), 0);
}

// The password box looks like the ID box: the same grey, no frame; only its text is masked.
TEST_F(MainWinTest, ThePasswordBoxLooksLikeTheIdBox) {
    MakeUser("kim", "pw", {SiteA}, {}, true);
    TFVorkey& w = Start();
    w.SetCurrentUrl(SiteA.url);
    // Six mask characters, one for each letter of "s3cret".
    ASSERT_EQ(w.ePwd->displayText(), QStringLiteral("******"));
    EXPECT_EQ(w.ePwd->hasFrame(), w.eId->hasFrame());
    // Each box is rendered into an image to compare what is painted, not just the settings.
    const QImage id = w.eId->grab().toImage();
    const QImage pwd = w.ePwd->grab().toImage();
    ASSERT_EQ(id.size(), pwd.size());
    // The right edge holds no text in either box.
    for (int y = 0; y < id.height(); ++y) {
        // The last column of the password box is the ID box's grey in every row, so nothing is
        // drawn there.
        EXPECT_EQ(QColor(pwd.pixel(pwd.width() - 1, y)), QColor(230, 230, 230)) << "row " << y;
        EXPECT_EQ(pwd.pixel(pwd.width() - 1, y), id.pixel(id.width() - 1, y)) << "row " << y;
    }
}

TEST_F(MainWinTest, SiteCaptionIsFittedToTheButtonAndPaddedWithBlanks) {
    MakeUser("kim", "pw", {}, {}, true);
    TFVorkey& w = Start();
    const QFontMetrics metrics(w.font());
    // The test allows 20 pixels of the button's width for its icon and margins.
    const int room = w.sBtnSelSite->width() - 20;

    const std::string longText = Cp("아주 긴 사이트 설명이 버튼의 폭을 훨씬 넘어갑니다 정말로 길어요");
    w.SetSiteCaption(longText, 0);
    EXPECT_EQ(FromQString(w.sBtnSelSite->toolTip()), longText);
    // The fitted text may carry blanks after the "...", hence the trim.
    const QString fitted = w.sBtnSelSite->text();
    EXPECT_TRUE(fitted.trimmed().endsWith(QStringLiteral("...")));
    EXPECT_LE(metrics.horizontalAdvance(fitted), room);

    // The second argument chooses the icon, 2 here as checked below; "Mail" is short, so blanks
    // are added after it.
    w.SetSiteCaption("Mail", 2);
    const QString padded = w.sBtnSelSite->text();
    EXPECT_TRUE(padded.startsWith(QStringLiteral("Mail ")));
    EXPECT_TRUE(padded.mid(4).trimmed().isEmpty());
    EXPECT_LE(metrics.horizontalAdvance(padded), room);
    // Padding stops at the last blank that fits: one more would pass the room.
    EXPECT_GT(metrics.horizontalAdvance(padded + QLatin1Char(' ')), room);
    EXPECT_EQ(w.sBtnSelSite->icon().cacheKey(), w.ImgListIcon[2].cacheKey());
}

// ---- Showing, hiding, ending -------------------------------------------------------------------

TEST_F(MainWinTest, CloseAndMinimizeHideIntoTheTrayAndExitEndsTheProgram) {
    // StayOnTop off must drop the stay-on-top hint the first run had.
    MakeUser("kim", "pw", {}, [](RecConfig& c) { c.StayOnTop = false; }, true);
    TFVorkey& w = Start();
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // close() is refused and the window goes to the tray instead; the program goes on.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.HiddenToTray);
    EXPECT_FALSE(ProgramEndRequested());

    // A left click on the tray icon brings the window back at its usual width.
    w.TrayIconClick(TrayClick::Left);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.HiddenToTray);
    EXPECT_EQ(w.width(), MainWindowWidth);

    // Minimizing is caught after the events run and turned into hiding, so the window ends neither
    // shown nor minimized.
    w.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.HiddenToTray);

    w.pmnSiteInfoClick();
    EXPECT_TRUE(w.isVisible());
    // A right click prepares the tray menu; showing the window is pointless while it is shown.
    w.TrayIconClick(TrayClick::Right);
    EXPECT_FALSE(w.pmnSiteInfo->isEnabled()); // the window is already shown

    // Exit, unlike close, hides the window and requests the end.
    w.ActionExit->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(ProgramEndRequested());
}

TEST_F(MainWinTest, WithoutANotificationAreaTheWindowKeepsItsTaskBarButtonAndMinimizes) {
    // Without a notification area there is nowhere to hide into.
    log.trayAvailable = false;
    MakeUser("kim", "pw", {}, {}, true);
    TFVorkey& w = Start();
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::Tool));
    // The close is still refused, but the window minimizes and keeps its task-bar button.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(ProgramEndRequested());
}

TEST_F(MainWinTest, DestructionSavesTheSettingsWithThePlaceAndTheLastUsedId) {
    MakeUser("kim", "pw", {}, {}, true);
    MakeUser("lee", "other");
    {
        LoginState s;
        s.UserInfo.Id = "lee";
        TConfig(s).WriteLastUsedId(); // someone else last; the automatic login still takes kim's password
    }
    // Queued in case the start asks for a login, so that kim is the one logged in.
    log.answers.push_back(LoginAnswer("kim", "pw"));
    TFVorkey& w = Start();
    ASSERT_TRUE(state.LoggedIn());
    // Position and DefaultUrl are changed only in the live window and state; nothing saves them
    // before the destruction.
    w.move(37, 55);
    state.Config.DefaultUrl = "http://changed.example/";
    // Destroying the window writes kim's settings and the last-used ID.
    window.reset();

    const RecConfig saved = StoredConfig("kim");
    EXPECT_EQ(saved.WinPosLeft, 37);
    EXPECT_EQ(saved.WinPosTop, 55);
    EXPECT_EQ(saved.WinPosWidth, MainWindowWidth);
    EXPECT_EQ(saved.DefaultUrl, "http://changed.example/");
    EXPECT_EQ(StoredLastUsedId(), "kim");
    // Destruction also empties the in-memory site table.
    EXPECT_EQ(state.SiteTable.Count(), 0);
}

TEST_F(MainWinTest, DestructionWithNobodyLoggedInWritesNothing) {
    MakeUser("kim", "pw", {}, [](RecConfig& c) { c.WinPosLeft = 11; }, true);
    {
        LoginState s;
        // An empty ID overwrites the stored password, so the automatic login fails and the
        // cancelled dialog leaves nobody logged in.
        TConfig(s).WriteAutoPassword("wrong");
    }
    log.answers.push_back(Cancel());
    Start();
    ASSERT_FALSE(state.LoggedIn());
    window.reset();
    // With nobody logged in the value 11 written by MakeUser must survive the destruction.
    EXPECT_EQ(StoredConfig("kim").WinPosLeft, 11);
}

// ---- Dragging the ID and the password out ------------------------------------------------------

TEST(TextDrag, StartsOnlyWithOneOfLeftOrRightAndNoModifierFrom10Pixels) {
    // Worked from (20, 20): 9 pixels on both axes starts nothing, 10 on either one does, and only
    // a lone left or right button with no modifier counts.
    const QPoint start(20, 20);
    struct Case {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        QPoint now;
        bool starts;
    } cases[] = {
        {Qt::LeftButton, Qt::NoModifier, {29, 29}, false},
        {Qt::LeftButton, Qt::NoModifier, {30, 20}, true},
        {Qt::LeftButton, Qt::NoModifier, {20, 10}, true},
        {Qt::RightButton, Qt::NoModifier, {11, 20}, false},
        {Qt::RightButton, Qt::NoModifier, {10, 20}, true},
        {Qt::LeftButton | Qt::RightButton, Qt::NoModifier, {40, 40}, false},
        {Qt::MiddleButton, Qt::NoModifier, {40, 40}, false},
        {Qt::NoButton, Qt::NoModifier, {40, 40}, false},
        {Qt::LeftButton, Qt::ControlModifier, {40, 40}, false},
        {Qt::LeftButton, Qt::ShiftModifier, {40, 40}, false},
        {Qt::RightButton, Qt::AltModifier, {40, 40}, false},
    };
    // The target point is printed so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(TextDragStarts(c.buttons, c.modifiers, start, c.now), c.starts)
            << "to (" << c.now.x() << ", " << c.now.y() << ")";
}

TEST(TextDrag, CarriesTheBytesAndPlainTextWithoutEscapes) {
    struct Case {
        const char* label;
        std::string bytes;
        QString text;
    } cases[] = {
        {"Latin", "s3cret", QStringLiteral("s3cret")},
        {"Hangul", CodePage::Current().FromUtf8("비밀").value(), QString::fromUtf8("비밀")},
        {"a pair the code page does not define", "pw\xA2\xE8!", QString::fromUtf8("pw\uFFFD\uFFFD!")},
        {"a lone lead byte", "ann\xB0", QString::fromUtf8("ann\uFFFD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The caller owns the returned mime data; the unique_ptr frees it.
        std::unique_ptr<QMimeData> data(TextDragData(c.bytes));
        EXPECT_EQ(data->text(), c.text);
        // The code-page format carries the exact bytes given, whatever the plain text became.
        const QByteArray raw = data->data(TextDragCodePageFormat());
        EXPECT_EQ(std::string(raw.constData(), static_cast<std::size_t>(raw.size())), c.bytes);
    }
    EXPECT_EQ(TextDragCodePageFormat(), QStringLiteral("text/plain;charset=CP949"));
}

TEST_F(MainWinTest, DraggingThePasswordGivesItInClear) {
    MakeUser("kim", "pw", {SiteA}, {}, true);
    TFVorkey& w = Start();
    w.eCurURL->setText(QString::fromStdString(SiteA.url));
    // Pressed at (5, 5): a move to (14, 14) is 9 pixels each way and starts no drag.
    w.EditMouseDown(w.ePwd, QPoint(5, 5));
    EXPECT_FALSE(w.EditMouseMove(w.ePwd, QPoint(14, 14), Qt::LeftButton, Qt::NoModifier));
    EXPECT_TRUE(log.dragged.empty());
    // 10 pixels on x starts the drag; the password goes out in clear although the box masks it.
    EXPECT_TRUE(w.EditMouseMove(w.ePwd, QPoint(15, 5), Qt::LeftButton, Qt::NoModifier));
    w.EditMouseDown(w.eId, QPoint(5, 5));
    // The right button with 10 pixels on y drags the ID; both texts are logged as code-page bytes,
    // in order.
    EXPECT_TRUE(w.EditMouseMove(w.eId, QPoint(5, 15), Qt::RightButton, Qt::NoModifier));
    EXPECT_EQ(log.dragged, (std::vector<std::string>{"s3cret", "ann"}));
}

// ---- Commands ----------------------------------------------------------------------------------

TEST_F(MainWinTest, HelpAndTheMakersPagesOpenWhereTheyBelong) {
    MakeUser("kim", "pw", {}, {}, true);
    TFVorkey& w = Start();
    // Each command opens one page; help is the local file in the program home, encoded like the
    // other addresses.
    w.mnHelpClick();
    w.mnHomePageClick();
    w.mnNoticeClick();
    w.mnCommentClick();
    EXPECT_EQ(log.browsed,
              (std::vector<std::string>{QUrl::fromLocalFile(QString::fromStdString(Home() + "vorkey_help.html"))
                                            .toString(QUrl::FullyEncoded)
                                            .toStdString(),
                                        "http://www.vorkey.example/",
                                        "http://www.vorkey.example/news/list.asp?table=vorkey_news",
                                        "http://www.vorkey.example/support/write.asp?table=vorkey"}));
    EXPECT_TRUE(messages.shown.empty());
    // The notice item stays hidden even though its command opens a page.
    EXPECT_FALSE(w.mnNotice->isVisible());
}

TEST_F(MainWinTest, PasswordsAreShownInClearOnlyAfterTheMasterPassword) {
    MakeUser("kim", "pw", {SiteA}, {}, true);
    TFVorkey& w = Start();
    // Checked means masked, as every start begins.
    ASSERT_TRUE(w.mnHide->isChecked());

    // Rejecting the master-password dialog leaves the password masked and the item checked.
    log.answers.push_back(Cancel());
    w.mnHide->trigger();
    EXPECT_TRUE(w.mnHide->isChecked());
    EXPECT_EQ(w.ePwd->echoMode(), QLineEdit::Password);

    // Any accepted password dialog is enough for the window to reveal.
    log.answers.push_back([](QDialog& dialog) { return static_cast<int>(QDialog::Accepted); });
    w.mnHide->trigger();
    EXPECT_FALSE(w.mnHide->isChecked());
    EXPECT_EQ(w.ePwd->echoMode(), QLineEdit::Normal);

    w.mnHide->trigger(); // hiding again asks nothing
    EXPECT_TRUE(w.mnHide->isChecked());
    EXPECT_EQ(w.ePwd->echoMode(), QLineEdit::Password);
    // Only the two reveals asked; hiding again ran no dialog.
    EXPECT_EQ(log.dialogs, (std::vector<std::string>{"FPassword", "FPassword"}));
}

TEST_F(MainWinTest, WindowShortcutsWinOverTheAddressBoxWhichKeepsItsOtherEditingKeys) {
    MakeUser("kim", "pw", {}, {}, true);
    TFVorkey& w = Start();
    // The window must be active before focus can land on the address box.
    w.activateWindow();
    QCoreApplication::processEvents();
    w.eCurURL->setFocus();
    ASSERT_TRUE(w.eCurURL->hasFocus());
    const QString address = w.eCurURL->text();
    ASSERT_FALSE(address.isEmpty());

    // Editing keys that no command of the window claims stay with the box.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_Z}) {
        // An accepted shortcut override means the box keeps the key and no window shortcut takes
        // it.
        QKeyEvent override(QEvent::ShortcutOverride, keys.key(), keys.keyboardModifiers());
        QCoreApplication::sendEvent(w.eCurURL, &override);
        EXPECT_TRUE(override.isAccepted()) << QKeySequence(keys).toString().toStdString();
    }
    // Ctrl+A adds a site; while that command is disabled the box selects all as usual.
    w.ActionSiteAdd->setEnabled(false);
    w.eCurURL->deselect();
    QTest::keyClick(w.eCurURL, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.eCurURL->selectedText().toStdString(), address.toStdString());
    int adds = 0;
    // Counts the add command's triggers from here on.
    QObject::connect(w.ActionSiteAdd, &QAction::triggered, [&adds] { ++adds; });
    w.ActionSiteAdd->setEnabled(true);
    w.eCurURL->deselect();
    QTest::keyClick(w.eCurURL, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(adds, 1);
    // Triggering add opened the site dialog, which the empty answer queue rejects.
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FListItem"});
    EXPECT_FALSE(w.eCurURL->hasSelectedText());

    // Ctrl+X ends the program and cuts nothing.
    w.eCurURL->selectAll();
    // Ctrl+X is the window's exit: the selected address is not cut.
    QTest::keyClick(w.eCurURL, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.eCurURL->text().toStdString(), address.toStdString());
}

TEST_F(MainWinTest, StatusBarLocksOnItsLeftPartAndSwitchesTheModeOnItsRight) {
    MakeUser("kim", "pw", {}, {}, true);
    TFVorkey& w = Start();
    // StatusBarClick takes a global x, so clicks are offset from the bar's left edge on screen.
    const int left = w.StatusBar->mapToGlobal(QPoint(0, 0)).x();

    log.answers.push_back([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
    // 149 and 150 sit on either side of the boundary between the lock part and the mode part.
    w.StatusBarClick(left + 149);
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"fLock"});
    EXPECT_TRUE(w.isVisible());

    w.StatusBarClick(left + 150);
    // The switch to manual is saved at once, not only when the window goes.
    EXPECT_FALSE(state.Config.Automatic);
    EXPECT_FALSE(StoredConfig("kim").Automatic);
    EXPECT_EQ(FromQString(w.StatusBar->Panel(1)->text()), Cp("수동모드"));
    EXPECT_EQ(log.dialogs.size(), 1u);

    // StatusBarMouseMove takes an x in the bar's own coordinates, unlike the clicks above.
    w.StatusBarMouseMove(150);
    EXPECT_TRUE(w.StatusBar->toolTip().startsWith(ToQString(Cp("모드변환")) + QLatin1Char('\n')));
    w.StatusBarMouseMove(149);
    EXPECT_TRUE(w.StatusBar->toolTip().startsWith(ToQString(Cp("잠금기능")) + QLatin1Char('\n')));
}

} // namespace
