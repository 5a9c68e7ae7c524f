// The settings dialog: its controls filled from the settings, the enabling rules, OK storing every
// setting, Cancel storing none, the idle time's box and label, the default address, and a dialog whose
// user is gone storing nothing.
#include "ConfigFixture.h"

#include "uFormSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>

namespace {

// Reads an edit's text as std::string through FromQString, the same conversion the other text
// checks use.
std::string Text(const QLineEdit* edit) {
    return FromQString(edit->text());
}

// ---- Creation ----------------------------------------------------------------------------------------

struct FillCase {
    const char* name;
    bool autoExit, automatic, login, autoFill, backup, onTop;
    // storedTime and shownTime differ only when the stored value lies outside the box's range of 1
    // to 999. For example, 0 shows as 1 and 5000 as 999.
    int storedTime; // as the settings file holds it
    int shownTime;  // as the box shows it
    bool autoLogin, autoStart;
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigFill : public ConfigTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ConfigFill, EveryControlShowsItsSetting) {
    const FillCase& c = GetParam();
    // The lambda sets kim's config before it is stored at login, so the dialog reads these values.
    LogIn("kim", "pw", [&](RecConfig& config) {
        config.AutoExit = c.autoExit;
        config.Automatic = c.automatic;
        config.Login = c.login;
        config.AutoFill = c.autoFill;
        config.CreateBackup = c.backup;
        config.StayOnTop = c.onTop;
        config.AutoExitTime = c.storedTime;
        config.DefaultUrl = "https://start.example/";
    });
    TConfig config(state);
    // Automatic login takes both the last used id and the auto password; here they are written as
    // kim's.
    if (c.autoLogin) {
        config.WriteLastUsedId();
        config.WriteAutoPassword("pw");
    }
    if (c.autoStart)
        config.SetAutoStart();
    auto dialog = Open();
    TFConfig& d = *dialog;

    EXPECT_EQ(d.objectName().toStdString(), "FConfig");
    EXPECT_EQ(Text(d.eID), "kim");
    EXPECT_EQ(Text(d.eName), "Name of kim");
    EXPECT_EQ(d.cbAutoLogin->isChecked(), c.autoLogin);
    EXPECT_EQ(d.cbAutoStart->isChecked(), c.autoStart);
    EXPECT_EQ(d.rbAutoExit->isChecked(), c.autoExit);
    EXPECT_EQ(d.rbAutoExitNot->isChecked(), !c.autoExit);
    // The group box, both labels and the spin box are enabled together, following the auto-exit
    // radio button.
    for (QWidget* control : {static_cast<QWidget*>(d.GroupBox), static_cast<QWidget*>(d.lbAutoExit1),
                             static_cast<QWidget*>(d.seAutoExitTime), static_cast<QWidget*>(d.lbAutoExit2)})
        EXPECT_EQ(control->isEnabled(), c.autoExit);
    EXPECT_EQ(d.seAutoExitTime->value(), c.shownTime);
    EXPECT_EQ(d.rbAutomatic->isChecked(), c.automatic);
    EXPECT_EQ(d.rbManual->isChecked(), !c.automatic);
    // The browser options are enabled only in automatic mode, but their marks are shown in either
    // mode.
    EXPECT_EQ(d.cbLogin->isEnabled(), c.automatic);
    EXPECT_EQ(d.cbAutoFill->isEnabled(), c.automatic);
    EXPECT_EQ(d.cbLogin->isChecked(), c.login);
    EXPECT_EQ(d.cbAutoFill->isChecked(), c.autoFill);
    EXPECT_EQ(Text(d.eDefaultUrl), "https://start.example/");
    EXPECT_EQ(d.cbCreateBackup->isChecked(), c.backup);
    EXPECT_EQ(d.cbStayOnTop->isChecked(), c.onTop);
    // The edit and SaveFolder() both give the data folder with its trailing "/".
    EXPECT_EQ(d.eSaveFolder->text().toStdString(), UserData());
    EXPECT_EQ(d.SaveFolder(), UserData());
    // The folder's hint is the folder, whole; the others come from the language file.
    EXPECT_EQ(d.eSaveFolder->toolTip().toStdString(), UserData());
    EXPECT_EQ(FromQString(d.cbCreateBackup->toolTip()), GetMessageText("FConfig", "cbCreateBackUp~Hint"));
    EXPECT_EQ(FromQString(d.seAutoExitTime->toolTip()), GetMessageText("FConfig", "seAutoExitTime~Hint"));
    // Filling the dialog shows no message.
    EXPECT_TRUE(Shown().empty());
}

// The last two cases show the stored idle time clamped into the box's range.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFill,
    ::testing::Values(FillCase{"AllOn", true, true, true, true, true, true, 25, 25, true, true},
                      FillCase{"AllOff", false, false, false, false, false, false, 60, 60, false, false},
                      FillCase{"StoredTimeBelowTheRange", true, false, true, false, true, false, 0, 1, false, true},
                      FillCase{"StoredTimeAboveTheRange", false, true, false, true, false, true, 5000, 999, true,
                               false}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// The automatic login holds one user at a time. Lee's entry is neither shown to kim nor cleared
// while kim's box stays unchecked, and kim takes it over by checking the box.
TEST_F(ConfigTest, AnotherUsersAutomaticLoginIsNeitherShownNorClearedNorReplaced) {
    MakeUser("lee", "pw-lee");
    {
        // A LoginState built by hand is enough for TConfig to write lee's automatic login without
        // logging lee in.
        LoginState lee;
        lee.UserInfo = {"pw-lee", "lee"};
        TConfig config(lee);
        config.WriteLastUsedId();
        config.WriteAutoPassword("pw-lee");
    }
    LogIn("kim", "pw");
    {
        auto dialog = Open();
        EXPECT_FALSE(dialog->cbAutoLogin->isChecked());
        dialog->btnOkayClick();
    }
    EXPECT_EQ(StoredLastUsedId(), "lee");
    EXPECT_EQ(StoredAutoPassword(), "pw-lee");

    // Checked, it becomes this user's.
    auto dialog = Open();
    dialog->cbAutoLogin->setChecked(true);
    dialog->btnOkayClick();
    EXPECT_EQ(StoredLastUsedId(), "kim");
    EXPECT_EQ(StoredAutoPassword(), "pw");
}

// ---- Enabling rules ----------------------------------------------------------------------------------

TEST_F(ConfigTest, TheRadioButtonsEnableTheirControlsAndKeepTheirValues) {
    LogIn("kim", "pw", [](RecConfig& c) {
        c.AutoExit = true;
        c.AutoExitTime = 42;
        c.Login = true;
        c.AutoFill = true;
    });
    auto dialog = Open();
    TFConfig& d = *dialog;
    // These are the Base and Button colours of the standard palette; the assertion makes sure the
    // colour checks below can tell a disabled box from an enabled one.
    const QColor window = d.style()->standardPalette().color(QPalette::Base);
    const QColor face = d.style()->standardPalette().color(QPalette::Button);
    ASSERT_NE(window, face);
    EXPECT_EQ(d.seAutoExitTime->palette().color(QPalette::Base), window);

    d.rbAutoExitNot->click();
    EXPECT_FALSE(d.GroupBox->isEnabled());
    EXPECT_FALSE(d.lbAutoExit1->isEnabled());
    EXPECT_FALSE(d.seAutoExitTime->isEnabled());
    EXPECT_FALSE(d.lbAutoExit2->isEnabled());
    // Disabled, the spin box takes the button face colour and keeps 42; enabled again, it gets the
    // window colour back with the same value.
    EXPECT_EQ(d.seAutoExitTime->palette().color(QPalette::Base), face);
    EXPECT_EQ(d.seAutoExitTime->value(), 42);
    d.rbAutoExit->click();
    EXPECT_TRUE(d.seAutoExitTime->isEnabled());
    EXPECT_EQ(d.seAutoExitTime->palette().color(QPalette::Base), window);
    EXPECT_EQ(d.seAutoExitTime->value(), 42);

    // Manual mode greys the browser options out without clearing them; OK stores their marks.
    d.rbManual->click();
    EXPECT_FALSE(d.cbLogin->isEnabled());
    EXPECT_FALSE(d.cbAutoFill->isEnabled());
    EXPECT_TRUE(d.cbLogin->isChecked());
    EXPECT_TRUE(d.cbAutoFill->isChecked());
    d.rbAutomatic->click();
    EXPECT_TRUE(d.cbLogin->isEnabled());
    // The box is unchecked while enabled and then greyed out by manual mode; the stored values
    // show that OK keeps the marks of disabled boxes, so Login is false and AutoFill is still
    // true.
    d.cbLogin->setChecked(false);
    d.rbManual->click();
    d.btnOkayClick();
    const RecConfig stored = StoredConfig("kim");
    EXPECT_FALSE(stored.Automatic);
    EXPECT_FALSE(stored.Login);
    EXPECT_TRUE(stored.AutoFill);
}

// ---- The idle time -----------------------------------------------------------------------------------

TEST_F(ConfigTest, TheIdleTimeTakesOnlyWholeNumbersFromOneTo999) {
    LogIn("kim", "pw", [](RecConfig& c) { c.AutoExit = true; });
    auto dialog = Open();
    QSpinBox* box = dialog->seAutoExitTime;
    EXPECT_EQ(box->minimum(), 1);
    EXPECT_EQ(box->maximum(), 999);
    struct Typed {
        const char* keys;
        int value; // once the focus has left the box
    };
    // Each case replaces the whole text. The box keeps only what it can accept, then clamps when
    // the focus leaves: "1000" ends as 100, "0" as 1, "12a.5" as 125 and "-7" as 7.
    for (const Typed& t : {Typed{"1000", 100}, Typed{"0", 1}, Typed{"12a.5", 125}, Typed{"-7", 7}, Typed{"999", 999}}) {
        box->setFocus();
        box->selectAll();
        TypeText(box, QString::fromLatin1(t.keys));
        box->clearFocus();
        // processEvents lets the focus-out take effect before the value is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(box->value(), t.value) << t.keys;
    }
    // OK with "0" typed and the focus still in the box stores the nearest bound.
    box->setFocus();
    box->selectAll();
    TypeText(box, QStringLiteral("0"));
    // OK itself takes the typed text, clamped to the minimum of 1, without the focus leaving
    // first.
    dialog->btnOkayClick();
    EXPECT_EQ(StoredConfig("kim").AutoExitTime, 1);
}

TEST_F(ConfigTest, TheIdleTimeLabelSaysTicksOfSixSeconds) {
    LogIn("kim", "pw");
    struct Language {
        const char* file;
        const char* before;
        const char* after;
    };
    // Without a language file the form's own texts show.
    for (const Language& l : {Language{"", "보안을 위해", "× 6초 동안 사용하지 않으면 연결끊기"},
                              Language{"Korean.ini", "보안을 위해", "× 6초 동안 사용하지 않으면 연결끊기"},
                              Language{"English.ini", "For security, disconnect after", "x 6 seconds without use"}}) {
        // The language is applied when the dialog is built, so each case builds a new TFConfig.
        state.LanguageIniName = l.file;
        TFConfig dialog(state, host);
        EXPECT_EQ(FromQString(dialog.lbAutoExit1->text()), Cp(l.before)) << l.file;
        EXPECT_EQ(FromQString(dialog.lbAutoExit2->text()), Cp(l.after)) << l.file;
    }
}

// ---- The texts fit -----------------------------------------------------------------------------------

TEST_F(ConfigTest, EveryTextShowsInFullInEitherLanguage) {
    // AutoExit is on so the idle-time controls are enabled and laid out as in use.
    LogIn("kim", "pw", [](RecConfig& c) { c.AutoExit = true; });
    for (const char* language : {"Korean.ini", "English.ini"}) {
        state.LanguageIniName = language;
        auto dialog = Open();
        EXPECT_GE(dialog->width(), 341);
        EXPECT_GE(dialog->height(), 454);
        // For each translated component, the label, check box, radio button and button kinds must
        // show no cut-off text. Every control must lie wholly inside the dialog, which is checked
        // in dialog coordinates through mapTo.
        for (const FormComponent& c : dialog->Texts().Components()) {
            auto* control = qobject_cast<QWidget*>(c.Object());
            if (c.Kind() == "TLabel" || c.Kind() == "TCheckBox" || c.Kind() == "TRadioButton" ||
                c.Kind() == "TButton") {
                EXPECT_EQ(TextOverflow(control), 0) << language << " " << c.Name();
            }
            EXPECT_TRUE(dialog->rect().contains(QRect(control->mapTo(dialog.get(), QPoint(0, 0)), control->size())))
                << language << " " << c.Name();
        }
    }
}

// ---- OK ----------------------------------------------------------------------------------------------

struct OkCase {
    const char* name;
    bool turnOn; // every switch on (from all off), or off (from all on)
};

void PrintTo(const OkCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigOk : public ConfigTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(ConfigOk, OkStoresEverySettingAndSaysSo) {
    // turnOn starts from everything off and turns it on, or starts from everything on and turns it
    // off.
    const bool on = GetParam().turnOn;
    LogIn("kim", "pw", [&](RecConfig& c) {
        c.AutoExit = c.Automatic = c.Login = c.AutoFill = c.CreateBackup = c.StayOnTop = !on;
        c.AutoExitTime = 60;
    });
    TConfig config(state);
    // When turning off, automatic login and autostart are set first, so unchecking them has
    // something to clear.
    if (!on) {
        config.WriteLastUsedId();
        config.WriteAutoPassword("pw");
        config.SetAutoStart();
    }
    auto dialog = Open();
    TFConfig& d = *dialog;
    d.eName->setText(QStringLiteral("Kim Min"));
    d.cbAutoLogin->setChecked(on);
    d.cbAutoStart->setChecked(on);
    (on ? d.rbAutoExit : d.rbAutoExitNot)->click();
    d.seAutoExitTime->setValue(7);
    (on ? d.rbAutomatic : d.rbManual)->click();
    d.cbLogin->setChecked(on);
    d.cbAutoFill->setChecked(on);
    d.eDefaultUrl->setText(QStringLiteral("start.example/home"));
    d.cbStayOnTop->setChecked(on);
    d.cbCreateBackup->setChecked(on);
    d.btnOkayClick();

    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FConfig/msgInfoSuccess/64"});
    EXPECT_EQ(host.toggles, 1); // the mode changed: the main window's switch ran once
    EXPECT_EQ(host.pageShown, 1);
    // The status line is the StatusInfo text filled with the id and the new name.
    EXPECT_EQ(host.status, std::vector<std::string>{FormatMessageText(GetMessageText("FConfig", "StatusInfo"),
                                                                      {std::string("kim"), std::string("Kim Min")})});
    const RecConfig stored = StoredConfig("kim");
    EXPECT_EQ(stored.Name, "Kim Min");
    EXPECT_EQ(stored.AutoExit, on);
    EXPECT_EQ(stored.AutoExitTime, 7);
    EXPECT_EQ(stored.Automatic, on);
    EXPECT_EQ(stored.Login, on);
    EXPECT_EQ(stored.AutoFill, on);
    EXPECT_EQ(stored.DefaultUrl, "http://start.example/home");
    EXPECT_EQ(stored.StayOnTop, on);
    EXPECT_EQ(stored.CreateBackup, on);
    EXPECT_EQ(stored.SaveFolder, UserData());
    // The window's place comes from the main window.
    EXPECT_EQ(stored.WinPosTop, 10);
    EXPECT_EQ(stored.WinPosLeft, 20);
    EXPECT_EQ(state.Config.DefaultUrl, "http://start.example/home");
    // Turning automatic login off stores an empty auto password.
    EXPECT_EQ(StoredAutoPassword(), on ? "pw" : "");
    EXPECT_EQ(AutoStartOn(), on);

    // OK again without a change rewrites everything and runs no switch.
    const std::string before = Written();
    auto again = Open();
    again->btnOkayClick();
    EXPECT_EQ(host.toggles, 1);
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FConfig/msgInfoSuccess/64"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigOk, ::testing::Values(OkCase{"TurnOn", true}, OkCase{"TurnOff", false}),
                         [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, AFailedRegistryWriteIsReportedAndNoSuccessIsClaimed) {
    LogIn("kim", "pw");
    auto dialog = Open();
    dialog->cbAutoLogin->setChecked(true);
    dialog->eName->setText(QStringLiteral("Kim Min"));
    // The registry's folder cannot be written.
    std::filesystem::remove_all(home_.Config() + "/vorkey");
    WriteBytes(home_.Config() + "/vorkey", "a file where the folder belongs");
    dialog->btnOkayClick();
    const std::vector<std::string> shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "TConfig/msgErrorFailToSave/16");
    // The save failure is shown first, and no success message follows it.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "FConfig/msgInfoSuccess/64"), 0);
    // The other settings are stored all the same.
    EXPECT_EQ(StoredConfig("kim").Name, "Kim Min");
    // The dialog still closes as Accepted.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// ---- Cancel ------------------------------------------------------------------------------------------

struct CancelCase {
    const char* name;
    // close is one of the ways to leave the dialog without OK.
    std::function<void(TFConfig&)> close;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigCancel : public ConfigTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ConfigCancel, NothingChanges) {
    LogIn("kim", "pw");
    TempDir other;
    const RecConfig config = state.Config;
    auto dialog = Open();
    // The snapshot is taken after Open, so any write that closing makes shows as a difference.
    const std::string before = Written();
    TFConfig& d = *dialog;
    d.eName->setText(QStringLiteral("Changed"));
    d.cbAutoLogin->setChecked(true);
    d.cbAutoStart->setChecked(true);
    d.rbAutoExit->click();
    d.rbManual->click();
    d.eDefaultUrl->setText(QStringLiteral("https://x.example"));
    host.folders.push_back(other.Path().string());
    d.btnOpenFolderClick();
    // The chosen folder is shown with its "/" and as the edit's hint, but nothing moves until OK.
    EXPECT_EQ(d.SaveFolder(), other.Folder());
    EXPECT_EQ(d.eSaveFolder->toolTip().toStdString(), other.Folder());
    GetParam().close(d);

    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(state.Config.Name, config.Name);
    EXPECT_EQ(state.Config.Automatic, config.Automatic);
    EXPECT_EQ(state.Config.SaveFolder, config.SaveFolder);
    EXPECT_EQ(state.DataFilePath, UserData() + "kim.pwd");
    EXPECT_TRUE(std::filesystem::exists(UserData() + "kim.pwd"));
    EXPECT_TRUE(FileNames(other.Path()).empty());
    EXPECT_EQ(host.toggles, 0);
    EXPECT_EQ(host.pageShown, 0);
    EXPECT_TRUE(host.status.empty());
    EXPECT_TRUE(Shown().empty());
}

// The three cases are the Cancel button, Escape inside an edit, and the window's close.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigCancel,
                         ::testing::Values(CancelCase{"CancelButton", [](TFConfig& d) { d.btnCancel->click(); }},
                                           CancelCase{"EscapeInAnEdit",
                                                      [](TFConfig& d) { PressKey(d.eDefaultUrl, Qt::Key_Escape); }},
                                           CancelCase{"TitleBarClose", [](TFConfig& d) { d.close(); }}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, TheFolderChooserAsksWithItsCaptionAndACancelKeepsTheFolder) {
    LogIn("kim", "pw");
    auto dialog = Open();
    // Nothing is queued in host.folders, so the chooser returns as cancelled and the folder stays.
    dialog->btnOpenFolderClick(); // cancelled
    EXPECT_EQ(host.chooserCaptions, std::vector<std::string>{GetMessageText("FConfig", "SelectFolder")});
    EXPECT_EQ(dialog->SaveFolder(), UserData());
    // A folder that already ends in "/" is kept as given, without a second "/".
    host.folders.push_back(UserData() + "sub/"); // with its "/" already
    dialog->btnOpenFolderClick();
    EXPECT_EQ(dialog->SaveFolder(), UserData() + "sub/");
}

// ---- Enter -------------------------------------------------------------------------------------------

TEST_F(ConfigTest, EnterMovesAlongTheEditsAndClicksOkFromTheLast) {
    // AutoExit is off so the idle-time box is disabled and Return skips it.
    LogIn("kim", "pw", [](RecConfig& c) { c.AutoExit = false; });
    auto dialog = Open();
    dialog->activateWindow();
    dialog->eName->setFocus();
    // Return in an edit moves the focus to the next enabled edit.
    PressKey(dialog->eName, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog->eDefaultUrl); // the idle time is disabled
    dialog->rbAutoExit->click();
    dialog->eName->setFocus();
    PressKey(dialog->eName, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog->seAutoExitTime);
    // Key_Enter moves on just as Return does.
    PressKey(dialog->seAutoExitTime, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), dialog->eDefaultUrl);
    // Return in the last edit clicks OK, storing the auto-exit choice made above.
    PressKey(dialog->eDefaultUrl, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(StoredConfig("kim").AutoExit);
}

// ---- The default address -----------------------------------------------------------------------------

TEST(DefaultUrl, OnlyAnAddressWithoutSchemeGetsHttpInFront) {
    struct Case {
        const char* typed;
        std::string stored;
    };
    for (const Case& c :
         {Case{"", std::string(DefaultHomePage)}, Case{"  ", std::string(DefaultHomePage)},
          Case{"www.x.com", "http://www.x.com"}, Case{"https://x.com", "https://x.com"},
          Case{"http://x.com", "http://x.com"}, Case{"HTTP://x.com", "HTTP://x.com"}, Case{"ftp://x", "ftp://x"},
          Case{"svn+ssh://host/repo", "svn+ssh://host/repo"}, Case{"localhost:8080", "http://localhost:8080"},
          Case{" x.com/a ", "http://x.com/a"}, Case{"x.com/?next=https://y", "http://x.com/?next=https://y"},
          Case{"1http://x", "http://1http://x"}, Case{"://x", "http://://x"}})
        EXPECT_EQ(CompleteDefaultUrl(c.typed), c.stored) << '"' << c.typed << '"';
}

TEST_F(ConfigTest, OkStoresAnAddressWithItsSchemeAsTyped) {
    LogIn("kim", "pw");
    auto dialog = Open();
    dialog->eDefaultUrl->setText(QStringLiteral("https://x.com"));
    dialog->btnOkayClick();
    EXPECT_EQ(StoredConfig("kim").DefaultUrl, "https://x.com");
    // A cleared address is stored as DefaultHomePage.
    auto empty = Open();
    empty->eDefaultUrl->clear();
    empty->btnOkayClick();
    EXPECT_EQ(StoredConfig("kim").DefaultUrl, DefaultHomePage);
}

// ---- A user who is gone ------------------------------------------------------------------------------

TEST_F(ConfigTest, ALogOutUnderTheFolderChooserClosesTheDialogAndNothingIsStored) {
    MakeUser("lee", "pw-lee");
    LogIn("kim", "pw");
    TempDir other;
    auto dialog = Open();
    const std::string before = Written();
    dialog->cbAutoLogin->setChecked(true);
    dialog->cbAutoStart->setChecked(true);
    dialog->eName->setText(QStringLiteral("Changed"));
    host.folders.push_back(other.Path().string());
    // whileChooserUp runs while the folder chooser is open: the dialog is closed and lee logs in.
    host.whileChooserUp = [&] {
        host.CloseConfigDialog();
        SwitchUser("lee", "pw-lee");
    };
    dialog->btnOpenFolderClick();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    // OK on the closed dialog must store nothing.
    dialog->btnOkayClick(); // too late
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(state.Config.Name, "Name of lee");
    EXPECT_TRUE(FileNames(other.Path()).empty());
    EXPECT_TRUE(host.status.empty());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ConfigTest, AUserSwitchedUnderAnOpenDialogGetsNothingOfIt) {
    MakeUser("lee", "pw-lee");
    LogIn("kim", "pw");
    auto dialog = Open();
    const std::string before = Written();
    dialog->eName->setText(QStringLiteral("Changed"));
    dialog->rbManual->click();
    // The user changes with no close reaching the dialog, so OK itself has to find that the
    // logged-in user is no longer the dialog's, and reject.
    SwitchUser("lee", "pw-lee"); // no log-out reached the dialog
    dialog->btnOkayClick();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(state.Config.Name, "Name of lee");
    // Lee's Automatic stays true although kim's dialog chose manual.
    EXPECT_TRUE(state.Config.Automatic);
    EXPECT_EQ(host.toggles, 0);
}

TEST_F(ConfigTest, ALogOutWhileAMessageOfOkIsUpEndsOk) {
    MakeUser("lee", "pw-lee");
    LogIn("kim", "pw");
    TempDir other;
    // A file in the way makes the folder change fail, so OK shows a message, and the log-out
    // happens while it is up.
    WriteBytes(other.File("kim.pwd"), "in the way");
    auto dialog = Open();
    host.folders.push_back(other.Path().string());
    dialog->btnOpenFolderClick();
    dialog->eDefaultUrl->setText(QStringLiteral("https://changed.example"));
    dialog->cbLogin->setChecked(false);
    const RecConfig kimBefore = StoredConfig("kim");
    // The idle auto-exit comes while the folder's failure is shown, and lee logs in.
    messages.whileUp = [&] {
        host.CloseConfigDialog();
        SwitchUser("lee", "pw-lee");
    };
    dialog->btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FConfig/msgErrorFailToCngFolder/16"});
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // lee's settings, in memory and stored, got nothing of kim's dialog.
    EXPECT_EQ(state.Config.DefaultUrl, StoredConfig("lee").DefaultUrl);
    EXPECT_TRUE(state.Config.Login);
    EXPECT_EQ(StoredConfig("lee").DefaultUrl, DefaultHomePage);
    EXPECT_EQ(StoredConfig("kim").DefaultUrl, kimBefore.DefaultUrl);
    EXPECT_EQ(host.pageShown, 0);
    EXPECT_TRUE(host.status.empty());
}

} // namespace
