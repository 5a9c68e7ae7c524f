/*
 * Tests the new-user dialog TFNewUser, which the fixture runs against a test home holding a
 * settings file and a UserData folder. The tests cover the order of its input checks and which IDs
 * it refuses or accepts. They also cover duplicates that the login would treat as the same user,
 * what an existing data file does, and failures that leave whoever is logged in unchanged.
 * Messages are recorded rather than shown and compared through Shown() as "form/key/flags"
 * strings. Answers to questions are queued in messages.answers before OK is pressed.
 */
#include "StartupFixture.h"
#include "uNewUser.h"
#include "uRegistry.h"
#include "uStart.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <iterator>

namespace {

class NewUserDialog : public StartupTest {
protected:
    // The dialog is shown application-modal and pending events are processed, so that later focus
    // and selection checks see the dialog as an active window.
    static void Open(TFNewUser& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        dialog.activateWindow();
        QCoreApplication::processEvents();
    }
    static void Type(TFNewUser& dialog, const std::string& id, const std::string& name, const std::string& password,
                     const std::string& again) {
        dialog.eUserId->setText(ToQString(id));
        dialog.eUserName->setText(ToQString(name));
        dialog.eUserPwd->setText(ToQString(password));
        dialog.eUserRepwd->setText(ToQString(again));
    }
    // Compares against the window's focus widget rather than the application's, so the check does
    // not depend on which window the system has activated.
    static bool Focused(QWidget* widget) { return widget->window()->focusWidget() == widget; }
    std::string Section(const std::string& id, const std::string& key) {
        return ProfileReadString(Ini(), id, key, "<none>");
    }
};

TEST_F(NewUserDialog, AFirstRunIsTitledWithTheApplicationTitleAndSetsTheLanguage) {
    // An empty language name stands for a first run. The dialog then picks Korean.ini and stores
    // it in the registry.
    state.LanguageIniName.clear();
    TFNewUser dialog(state, main);
    EXPECT_EQ(dialog.objectName(), "FNewUser");
    EXPECT_EQ(dialog.windowTitle(), "Vorkey");
    EXPECT_EQ(state.LanguageIniName, "Korean.ini");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(VorkeyRegistryKey, false));
    EXPECT_EQ(registry.ReadString("LanguageIni").value_or(""), "Korean.ini");
    // The language was applied after the name was set.
    EXPECT_EQ(dialog.lbName->text(), QString::fromUtf8("이름"));
}

TEST_F(NewUserDialog, WithUsersRegisteredTheTitleIsTheDialogsOwn) {
    AddUser("alice", "alice-pw", "Alice");
    state.LanguageIniName = "Korean.ini";
    TFNewUser dialog(state, main);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("새로운 사용자를 등록합니다"));
    TRegistry registry;
    // With users already registered, the dialog leaves the language value out of the registry.
    EXPECT_FALSE(registry.OpenKey(VorkeyRegistryKey, false) && registry.ValueExists("LanguageIni"));
}

TEST_F(NewUserDialog, OpensCentredOnTheDesktop) {
    TFNewUser dialog(state, main);
    Open(dialog);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame centre may be up to 2 pixels from the screen's available-area centre, measured as
    // the sum of the x and y offsets.
    EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(NewUserDialog, EachFailedCheckShowsItsMessageSelectsAndFocusesTheFieldAndStays) {
    AddUser("alice", "alice-pw", "Alice");
    struct Case {
        std::string id, name, password, again, message;
        int field; // 0 ID, 1 name, 2 password
    };
    // The cases show the order of the checks: ID, name, empty password, mismatch, then existing
    // ID. {"ALICE", "N", "p1", "p2"} reports the mismatch and not the taken ID, so the mismatch
    // check runs first. Password errors focus eUserPwd, never the repeat field.
    const Case cases[] = {
        {"", "", "", "", "FNewUser/msgErrorId/16", 0},
        {"", "N", "p", "p", "FNewUser/msgErrorId/16", 0},
        {"carol", "", "p", "p", "FNewUser/msgErrorName/16", 1},
        {"carol", "N", "", "", "FNewUser/msgErrorPwd/16", 2},
        {"carol", "N", "", "p", "FNewUser/msgErrorPwd/16", 2},
        {"carol", "N", "p1", "p2", "FNewUser/msgErrorDismatch/16", 2},
        {"carol", "N", "p", "P", "FNewUser/msgErrorDismatch/16", 2},
        {"ALICE", "N", "p", "p", "FNewUser/msgErrorExistId/16", 0},
        {"ALICE", "N", "p1", "p2", "FNewUser/msgErrorDismatch/16", 2},
        {"Alice", "N", "p", "p", "FNewUser/msgErrorExistId/16", 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own LoginState and dialog, so a registration in one case cannot leak
        // into the next.
        LoginState fresh;
        TFNewUser dialog(fresh, main);
        Open(dialog);
        Type(dialog, c.id, c.name, c.password, c.again);
        // Focus is put on Cancel first, so focus on the checked field shows that the dialog moved
        // it there itself.
        dialog.btnCancel->setFocus();
        dialog.btnOkayClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message}) << c.id;
        QLineEdit* field = c.field == 0 ? dialog.eUserId : c.field == 1 ? dialog.eUserName : dialog.eUserPwd;
        EXPECT_TRUE(Focused(field)) << c.message;
        // The whole text must be selected. For an empty field both sides are empty.
        EXPECT_EQ(field->selectedText(), field->text()) << c.message;
        EXPECT_TRUE(dialog.isVisible()) << c.message;
        EXPECT_FALSE(fresh.LoggedIn()) << c.message;
        EXPECT_EQ(fresh.UserList, std::vector<std::string>{"alice"}) << c.message;
        EXPECT_FALSE(std::filesystem::exists(DataFile("carol"))) << c.message;
    }
    EXPECT_EQ(Section("carol", "Name"), "<none>");
}

TEST_F(NewUserDialog, AnIdNoSettingsSectionOrFileNameCanHoldIsRefused) {
    AddUser("alice", "alice-pw", "Alice");
    struct Refused {
        std::string id;
        const char* why;
    };
    // Refused IDs include a leading or trailing blank or tab, an ID of only white space, a slash,
    // a square bracket, "." and "..", line breaks, a zero byte and other control characters. Dots
    // and blanks inside an ID are accepted by the next test.
    const Refused refused[] = {
        {" carol", "a blank in front"},
        {"carol ", "a blank behind"},
        {"\tcarol", "a tab in front"},
        {"carol\t", "a tab behind"},
        {" ", "a blank alone"},
        {"  \t ", "blanks alone"},
        {"car/ol", "a slash"},
        {"/", "a slash alone"},
        {"../carol", "a path"},
        {"car[ol", "an opening bracket"},
        {"car]ol", "a closing bracket"},
        {"[carol]", "a section line"},
        {".", "the folder itself"},
        {"..", "the folder above"},
        {"car\nol", "a line break"},
        {"car\rol", "a carriage return"},
        {std::string("car\0ol", 6), "a zero byte"},
        {"car\x01ol", "a control character"},
        {"car\x7Fol", "DEL"},
    };
    for (const auto& [id, why] : refused) {
        SCOPED_TRACE(why);
        LoginState fresh;
        TFNewUser dialog(fresh, main);
        Open(dialog);
        Type(dialog, id, "Carol", "carol-pw", "carol-pw");
        // This shows the line edit kept the ID byte for byte, zero byte and control characters
        // included, so the refusal comes from the dialog's check and not from the edit dropping
        // characters.
        ASSERT_EQ(FromQString(dialog.eUserId->text()), id);
        dialog.btnCancel->setFocus();
        dialog.btnOkayClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{"FNewUser/msgErrorInvalidId/16"});
        EXPECT_TRUE(Focused(dialog.eUserId));
        EXPECT_EQ(dialog.eUserId->selectedText(), dialog.eUserId->text());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(fresh.LoggedIn());
        // A refused ID must not update the main window's status.
        EXPECT_EQ(main.statusCalls, 0);
        EXPECT_EQ(ProfileSectionNames(Ini()), std::vector<std::string>{"alice"});
        std::vector<std::string> files;
        // After a refusal UserData holds only alice's data file, and the settings file only her
        // section.
        for (const auto& entry : std::filesystem::directory_iterator(env.Home() + "UserData"))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"alice.pwd"});
    }
    // The message says which IDs are refused.
    EXPECT_NE(GetMessageText("FNewUser", "msgErrorInvalidId").find("/ [ ]"), std::string::npos);
}

TEST_F(NewUserDialog, IdsWithBlanksDotsAndOtherCharactersInsideAreRegisteredAndLogInAgain) {
    // These IDs hold characters that are refused only at the ends or when alone, or not at all,
    // such as "=" and ";". Each must survive a round trip through the settings and the data file
    // name.
    const std::string accepted[] = {"car ol", "...", ".carol", "carol.", "car\\ol", "a=b", ";c", Cp("홍 길동")};
    for (const std::string& id : accepted) {
        SCOPED_TRACE("ID \"" + id + "\"");
        LoginState fresh;
        {
            TFNewUser dialog(fresh, main);
            Type(dialog, id, "Carol", "carol-pw", "carol-pw");
            dialog.btnOkayClick();
            EXPECT_EQ(Shown(), std::vector<std::string>{"FNewUser/msgInfoSuccess/64"});
            ASSERT_EQ(dialog.result(), QDialog::Accepted);
        }
        // The next start: the user is listed and the login finds the settings and the data file.
        LoginState next;
        TFStart login(next, main);
        login.cbUserId->setEditText(ToQString(id));
        login.eUserPwd->setText("carol-pw");
        login.btnOkayClick();
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(login.result(), QDialog::Accepted);
        EXPECT_EQ(next.UserInfo.Id, id);
        EXPECT_EQ(next.Config.Name, "Carol");
    }
}

TEST_F(NewUserDialog, AnIdTheLoginWouldTakeForARegisteredUsersIsThatUsersAlready) {
    // The login takes a typed ID for the first registered one that equals it without regard to the case
    // of any letter: fullwidth and Greek letters as well as ASCII ones.
    AddUser(Cp("ｂｏｂ"), "bob-pw", "Bob");
    AddUser(Cp("홍길동ｘ"), "hong-pw", "Hong");
    AddUser(Cp("σοφια"), "sofia-pw", "Sofia");
    const std::string taken[] = {Cp("ｂｏｂ"), Cp("ＢＯＢ"), Cp("Ｂｏｂ"), Cp("홍길동Ｘ"), Cp("ΣΟΦΙΑ")};
    for (const std::string& id : taken) {
        SCOPED_TRACE(id);
        LoginState fresh;
        TFNewUser dialog(fresh, main);
        Open(dialog);
        Type(dialog, id, "Name", "pw", "pw");
        dialog.btnOkayClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{"FNewUser/msgErrorExistId/16"});
        EXPECT_TRUE(Focused(dialog.eUserId));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(fresh.LoggedIn());
    }
    // None of the refused attempts added a settings section or a data file beyond the three users.
    EXPECT_EQ(ProfileSectionNames(Ini()).size(), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.Home() + "UserData"),
                            std::filesystem::directory_iterator()),
              3);

    // Letters the login tells apart stay apart: ASCII "bob" is another user than fullwidth "ｂｏｂ".
    TFNewUser dialog(state, main);
    Type(dialog, "bob", "Ascii Bob", "ascii-pw", "ascii-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FNewUser/msgInfoSuccess/64"});
    EXPECT_EQ(state.UserInfo.Id, "bob");
}

TEST_F(NewUserDialog, SettingsThatCannotBeSavedEndAsAFailedRegistration) {
    // Alice is logged in, and a data file of a user no longer registered lies under the new ID.
    struct Case {
        const char* name;
        bool orphanFile; // a data file and backup of that name exist, and the user agrees to replace them
    };
    // Both cases run in one fixture, so each pass resets the end request and the settings file and
    // clears its own files at the end of the loop.
    for (const Case& c : {Case{"new file", false}, Case{"replaced file", true}}) {
        SCOPED_TRACE(c.name);
        ResetProgramEnd();
        WriteBytes(Ini(), "");
        AddUser("alice", "alice-pw", "Alice", {"http://a.example/"});
        LogIn("alice", "alice-pw");
        std::string orphan, orphanBackup;
        if (c.orphanFile) {
            AddUser("carol", "old-pw", "Old Carol", {"http://c.example/"});
            // Erasing only carol's section leaves her data file behind with no registered user.
            ASSERT_TRUE(ProfileEraseSection(Ini(), "carol"));
            WriteBytes(DataFile("carol") + ".bak", "an old backup");
            orphan = ReadBytes(DataFile("carol"));
            orphanBackup = ReadBytes(DataFile("carol") + ".bak");
        }
        TFNewUser dialog(state, main);
        Open(dialog);
        Type(dialog, "carol", "Carol", "carol-pw", "carol-pw");
        // The settings file goes away before OK is pressed.
        const std::string settings = ReadBytes(Ini());
        std::filesystem::remove(Ini());
        if (c.orphanFile)
            messages.answers = {IdYes};
        main.statusCalls = 0;
        dialog.btnOkayClick();

        // With an orphan file the replace question comes first. Yes is answered, and only then
        // does loading the missing settings fail.
        std::vector<std::string> expected = {"TConfig/msgErrorFailToLoad/16"};
        if (c.orphanFile)
            expected.insert(expected.begin(), "FNewUser/msgQtionExistFile/36");
        EXPECT_EQ(Shown(), expected) << "no success";
        EXPECT_EQ(main.statusCalls, 0);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(ProgramEndRequested());
        // Alice stays logged in as she was.
        EXPECT_EQ(state.UserInfo.Id, "alice");
        EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
        EXPECT_EQ(state.Config.Name, "Alice");
        EXPECT_EQ(state.DataFilePath, DataFile("alice"));
        EXPECT_TRUE(HasValidSignature(state.FileHeader));
        EXPECT_EQ(state.FileHeader.RecordCount, 1);
        EXPECT_EQ(state.SiteTable.Count(), 1);
        EXPECT_EQ(state.UserList, std::vector<std::string>{"alice"});
        // No half-registered Carol: the files are as they were.
        if (c.orphanFile) {
            EXPECT_EQ(ReadBytes(DataFile("carol")), orphan);
            EXPECT_EQ(ReadBytes(DataFile("carol") + ".bak"), orphanBackup);
            // The orphan file keeps its 0600 permissions, which shows it was not rewritten.
            EXPECT_EQ(FileMode(DataFile("carol")), 0600u);
        } else {
            EXPECT_FALSE(std::filesystem::exists(DataFile("carol")));
            EXPECT_FALSE(std::filesystem::exists(DataFile("carol") + ".bak"));
        }
        EXPECT_FALSE(std::filesystem::exists(Ini()));

        // With the settings file back the same dialog registers Carol.
        WriteBytes(Ini(), settings);
        if (c.orphanFile)
            messages.answers = {IdYes};
        dialog.btnOkayClick();
        expected = {"FNewUser/msgInfoSuccess/64"};
        if (c.orphanFile)
            expected.insert(expected.begin(), "FNewUser/msgQtionExistFile/36");
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(state.UserInfo.Id, "carol");
        EXPECT_TRUE(Opens(DataFile("carol"), "carol-pw"));
        EXPECT_EQ(ProfileSectionNames(Ini()), (std::vector<std::string>{"alice", "carol"}));
        // The cleanup lets the second pass decide for itself whether carol's files exist.
        std::filesystem::remove(DataFile("carol"));
        std::filesystem::remove(DataFile("carol") + ".bak");
        // The state is reset so the next pass logs alice in from nothing.
        state = LoginState{};
    }
}

TEST_F(NewUserDialog, CreatesTheUserTheDataFileAndTheSettingsAndLogsIn) {
    AddUser("alice", "alice-pw", "Alice");
    TFNewUser dialog(state, main);
    Open(dialog);
    Type(dialog, "carol", Cp("캐럴"), "carol-pw", "carol-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FNewUser/msgInfoSuccess/64"});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());

    EXPECT_EQ(state.UserInfo.Id, "carol");
    EXPECT_EQ(state.UserInfo.Pwd, "carol-pw");
    EXPECT_EQ(state.UserList, (std::vector<std::string>{"alice", "carol"}));
    EXPECT_EQ(state.Config.Name, Cp("캐럴"));
    EXPECT_EQ(state.Config.SaveFolder, env.Home() + "UserData/");
    EXPECT_EQ(state.DataFilePath, DataFile("carol"));
    // The status shows the ID followed by the name in parentheses and "님".
    EXPECT_EQ(main.status, Cp("carol(캐럴)님"));

    RecFileHeader header{};
    int count = -1;
    ASSERT_TRUE(Opens(DataFile("carol"), "carol-pw", &header, &count));
    // A new data file holds no records, and its header mark is 1.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(header.HeaderMark, 1);
    EXPECT_EQ(FileMode(DataFile("carol")), 0600u);
    EXPECT_EQ(Section("carol", "Name"), Cp("캐럴"));
    // The new section also holds window position values; this test expects 100 from the top and
    // 200 from the left.
    EXPECT_EQ(Section("carol", "WinPosTop"), "100");
    EXPECT_EQ(Section("carol", "WinPosLeft"), "200");
}

TEST_F(NewUserDialog, AnotherUsersSitesAreDroppedWhenANewUserTakesOver) {
    AddUser("alice", "alice-pw", "Alice", {"http://a.example/"});
    LogIn("alice", "alice-pw");
    TFNewUser dialog(state, main);
    Type(dialog, "carol", "Carol", "carol-pw", "carol-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(state.UserInfo.Id, "carol");
    // Alice's site is dropped from memory, while her data file still opens with her password, so
    // it was not overwritten.
    EXPECT_EQ(state.SiteTable.Count(), 0);
    EXPECT_TRUE(Opens(DataFile("alice"), "alice-pw"));
}

TEST_F(NewUserDialog, AnExistingDataFileIsReplacedOnlyAfterYes) {
    AddUser("alice", "alice-pw", "Alice");
    // A file of that name left behind, its user no longer registered.
    ASSERT_TRUE(ProfileEraseSection(Ini(), "alice"));
    const std::string before = ReadBytes(DataFile("alice"));

    TFNewUser dialog(state, main);
    Open(dialog);
    Type(dialog, "alice", "New Alice", "new-pw", "new-pw");
    messages.answers = {IdNo};
    dialog.btnOkayClick();
    // The question names both the ID and the full path of the file that would be replaced.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("alice"), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find(DataFile("alice")), std::string::npos);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FNewUser/msgQtionExistFile/36"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(state.LoggedIn());
    EXPECT_TRUE(state.UserInfo.Id.empty());
    // After No the old file is unchanged byte for byte, and nobody is logged in.
    EXPECT_EQ(ReadBytes(DataFile("alice")), before);

    messages.answers = {IdYes};
    dialog.btnOkayClick();
    // The second click asks the same question again before Yes lets the registration go through.
    // The file then opens only with the new password.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"FNewUser/msgQtionExistFile/36", "FNewUser/msgInfoSuccess/64"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Opens(DataFile("alice"), "new-pw"));
    EXPECT_FALSE(Opens(DataFile("alice"), "alice-pw"));
}

TEST_F(NewUserDialog, AFileThatCannotBeCreatedEndsTheProgramAndRegistersNobody) {
    AddUser("alice", "alice-pw", "Alice", {"http://a.example/"});
    LogIn("alice", "alice-pw");
    // With UserData moved away, the new data file cannot be created.
    std::filesystem::rename(env.Home() + "UserData", env.Home() + "Moved");
    TFNewUser dialog(state, main);
    Open(dialog);
    Type(dialog, "carol", "Carol", "carol-pw", "carol-pw");
    dialog.btnOkayClick();
    // The save failure requests the program end and hides the dialog, without accepting it.
    EXPECT_EQ(Shown(), std::vector<std::string>{"FNewUser/msgErrorToSave/16"});
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Whoever was logged in stays, and no settings section was made for a user without a file.
    EXPECT_EQ(state.UserInfo.Id, "alice");
    EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
    EXPECT_EQ(state.Config.Name, "Alice");
    EXPECT_EQ(state.DataFilePath, env.Home() + "UserData/alice.pwd");
    EXPECT_EQ(state.UserList, std::vector<std::string>{"alice"});
    EXPECT_EQ(state.SiteTable.Count(), 1);
    EXPECT_EQ(ProfileSectionNames(Ini()), std::vector<std::string>{"alice"});
    EXPECT_EQ(main.statusCalls, 0);
}

TEST_F(NewUserDialog, EnterWalksThroughTheFieldsAndEscapeCancelsOnlyFromCancel) {
    TFNewUser dialog(state, main);
    Open(dialog);
    dialog.eUserId->setFocus();
    // Return or Enter in a field moves focus to the next field. On the repeat field it presses OK,
    // which with empty fields reports the ID error.
    QTest::keyClick(dialog.eUserId, Qt::Key_Return);
    EXPECT_TRUE(Focused(dialog.eUserName));
    QTest::keyClick(dialog.eUserName, Qt::Key_Return);
    EXPECT_TRUE(Focused(dialog.eUserPwd));
    QTest::keyClick(dialog.eUserPwd, Qt::Key_Enter);
    EXPECT_TRUE(Focused(dialog.eUserRepwd));
    EXPECT_TRUE(Shown().empty());
    QTest::keyClick(dialog.eUserRepwd, Qt::Key_Return);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FNewUser/msgErrorId/16"});

    // Escape is ignored on the fields and on OK. The dialog closes as Rejected only when Escape is
    // pressed on Cancel.
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.eUserId, dialog.eUserRepwd, dialog.btnOkay}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_TRUE(Shown().empty()); // Escape on OK did not click it
    dialog.btnCancel->setFocus();
    QTest::keyClick(dialog.btnCancel, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(state.LoggedIn());
}

TEST_F(NewUserDialog, IdAndPasswordAreLimitedTo255BytesTheNameIsNot) {
    TFNewUser dialog(state, main);
    Open(dialog);
    // With the test's numbers, the ID and password limit is 255 bytes at two bytes per syllable
    // here. 127 syllables take 254 bytes. The 128th syllable would make 256 and is dropped, while
    // "z" makes 255 and is kept.
    const QString hangul = QString::fromUtf8("한").repeated(127);
    for (QLineEdit* edit : {dialog.eUserId, dialog.eUserPwd, dialog.eUserRepwd}) {
        edit->setFocus();
        TypeText(edit, hangul + QString::fromUtf8("한") + "z");
        EXPECT_EQ(edit->text(), hangul + "z");
    }
    dialog.eUserName->setFocus();
    // The name accepts 254 syllables, well past the limit of the other fields.
    TypeText(dialog.eUserName, hangul + hangul);
    EXPECT_EQ(dialog.eUserName->text(), hangul + hangul);
    EXPECT_EQ(dialog.eUserPwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.eUserRepwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.eUserName->echoMode(), QLineEdit::Normal);
}

} // namespace
