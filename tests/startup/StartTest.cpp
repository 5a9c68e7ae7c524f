/*
 * Tests for the TFStart login dialog, built on the fixture's LoginState and fake main window. The
 * dialog fills its id box from the settings file's sections and prefills it from the LastUsedId
 * registry value. btnOkayClick checks the id and password, then opens the user's data file. On a
 * failed check it shows a message and stays open; on a file that can't be found or read it asks
 * for the program to end; on success it fills the state and closes with Accepted. Each check is
 * read back through Shown(), ProgramEndRequested() and the state.
 */
#include "StartupFixture.h"
#include "uAutoLogin.h"
#include "uRegistry.h"
#include "uStart.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Registers alice with two sites and bob with one; nobody is logged in until a test calls LogIn.
class StartDialog : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AddUser("alice", "alice-pw", "Alice", {"http://a.example/", "http://b.example/"});
        AddUser("bob", "bob-pw", "Bob", {"http://c.example/"});
    }
    // LastUsedId is the registry value the dialog reads to prefill its id box, so it must be
    // written before the dialog is built.
    void SetLastUsed(const std::string& id) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(VorkeyRegistryKey, true));
        ASSERT_TRUE(registry.WriteString("LastUsedId", id));
    }
    // Returns "absent" when there is no value, so a test can tell a removed password from a
    // cleared one.
    std::string StoredPasswordValue() {
        TRegistry registry;
        registry.OpenKey(VorkeyRegistryKey, true);
        return registry.ReadBinary("Password").value_or("absent");
    }
    // Shows the dialog as the program does (application-modal) and makes it the active window.
    static void Open(TFStart& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        dialog.activateWindow();
        // Processing events lets the show and the activation take effect, so the focus checks that
        // follow see the dialog's first focus.
        QCoreApplication::processEvents();
    }
    static std::vector<std::string> Items(const TFStart& dialog) {
        std::vector<std::string> items;
        for (int i = 0; i < dialog.cbUserId->count(); ++i)
            items.push_back(FromQString(dialog.cbUserId->itemText(i)));
        return items;
    }
    // An editable combo box gives focus to its inner line edit, whose parent is the box, so that
    // child also counts as the box.
    static bool Focused(QWidget* widget) {
        QWidget* focus = widget->window()->focusWidget();
        return focus == widget || (focus != nullptr && focus->focusProxy() == widget) ||
               (focus != nullptr && focus->parentWidget() == widget && qobject_cast<QComboBox*>(widget));
    }
    // Sets the texts directly, which bypasses the key-by-key input limit tested at 704.
    static void Type(TFStart& dialog, const std::string& id, const std::string& password) {
        dialog.cbUserId->setEditText(ToQString(id));
        dialog.eUserPwd->setText(ToQString(password));
    }
};

TEST_F(StartDialog, OffersTheRegisteredUsersAndTheLastUsedIdWhenItIsRegistered) {
    // The id is stored as "bob" but given as "BOB": it is still found, and the box shows the
    // registry text as written.
    SetLastUsed("BOB");
    TFStart dialog(state, main);
    EXPECT_EQ(dialog.objectName(), "FStart");
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Vorkey 로그인"));
    EXPECT_EQ(Items(dialog), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(dialog.cbUserId->currentText(), "BOB");
    EXPECT_EQ(dialog.eUserPwd->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.cbAutoLogin->isChecked());
    Open(dialog);
    // With an id already in the box, the focus starts in the password field.
    EXPECT_TRUE(Focused(dialog.eUserPwd));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(StartDialog, ALongLastUsedIdShowsItsStart) {
    const std::string id = "someone.with.a.rather.long.login.name";
    AddUser(id, "pw", "Long", {});
    SetLastUsed(id);
    TFStart dialog(state, main);
    ASSERT_EQ(FromQString(dialog.cbUserId->currentText()), id);
    // The cursor at 0 keeps the start of a long id in view.
    EXPECT_EQ(dialog.cbUserId->lineEdit()->cursorPosition(), 0);
}

TEST_F(StartDialog, ShowsTheBannerPictureThatTheBannerNamesAndCountsItsClicks) {
    // The banner client names the picture of the current banner; without one, or with a file that is
    // not there, the place stays empty and takes no clicks.
    main.banner.picture = env.Home() + "bar2.gif";
    // The first pass names no picture; the second names bar2.gif before that file is written at
    // 424. In both passes the picture stays empty and a click is not counted.
    for (const std::string& picture : {std::string(), env.Home() + "bar2.gif"}) {
        main.banner.picture = picture;
        TFStart dialog(state, main);
        EXPECT_TRUE(dialog.ADBar->pixmap().isNull());
        dialog.ADBarClick();
        EXPECT_EQ(main.banner.clicks, 0);
    }
    QImage picture(200, 50, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(env.Home() + "bar1.gif"), "PNG"));
    ASSERT_TRUE(picture.save(QString::fromStdString(env.Home() + "bar2.gif"), "PNG"));
    TFStart dialog(state, main);
    EXPECT_EQ(dialog.ADBar->pixmap().size(), QSize(200, 50));
    const QPointF at(10, 10);
    // The press and the release are sent straight to the banner label, so a click counts without
    // moving a real mouse.
    QMouseEvent press(QEvent::MouseButtonPress, at, dialog.ADBar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, dialog.ADBar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(dialog.ADBar, &press);
    QApplication::sendEvent(dialog.ADBar, &release);
    EXPECT_EQ(main.banner.clicks, 1);
}

TEST_F(StartDialog, AnUnregisteredLastUsedIdLeavesTheBoxEmptyAndTheFocusInIt) {
    // carol has no settings section, so she is not prefilled and the focus stays in the id box.
    SetLastUsed("carol");
    TFStart dialog(state, main);
    EXPECT_TRUE(dialog.cbUserId->currentText().isEmpty());
    Open(dialog);
    EXPECT_TRUE(Focused(dialog.cbUserId));
}

TEST_F(StartDialog, AMissingSettingsFileIsReportedAndGivesAnEmptyList) {
    // Without a settings file the user list can't be read: the dialog reports it and offers
    // nobody.
    std::filesystem::remove(Ini());
    TFStart dialog(state, main);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorReadList/16"});
    EXPECT_EQ(dialog.cbUserId->count(), 0);
}

TEST_F(StartDialog, AfterAnAutomaticLoginFailedAtTheDataFileTheLastUserIsNotOffered) {
    SetLastUsed("alice");
    // The start-up sequence: the stored password no longer opens the file.
    ASSERT_FALSE(AutoLogin(state, "changed-pw", main));
    TConfig(state, &main).ClearAutoPassword();
    state.UserInfo.Pwd.clear();
    TFStart dialog(state, main);
    EXPECT_EQ(Items(dialog), std::vector<std::string>{"bob"});
    EXPECT_TRUE(dialog.cbUserId->currentText().isEmpty());
}

TEST_F(StartDialog, AfterAnAutomaticLoginFailedBeforeTheDataFileTheLastUserIsInTheBox) {
    SetLastUsed("alice");
    // An empty stored password fails before any file is opened, so alice is still offered and
    // prefilled.
    ASSERT_FALSE(AutoLogin(state, "", main)); // nothing stored
    TFStart dialog(state, main);
    EXPECT_EQ(Items(dialog), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(dialog.cbUserId->currentText(), "alice");
}

TEST_F(StartDialog, EachFailedCheckShowsItsMessageMovesTheFocusAndStays) {
    // eve's file opens with her password but carries another program's signature, and the dialog
    // answers it as a wrong password.
    RecFileHeader foreign = MakeFileHeader(0);
    SetFieldText(foreign.Signature, RecFileHeader::SignatureSize, "Another Program");
    ASSERT_TRUE(ProfileWriteString(Ini(), "eve", "Name", "Eve"));
    ASSERT_TRUE(WriteDataFile(DataFile("eve"), "eve-pw", {}, foreign, false));
    struct Case {
        std::string id, password, message;
        bool focusOnPassword, passwordSelected;
    };
    // The cases give the order of the checks. An empty id is checked first, even with a password.
    // Then an empty password, for any id, registered or not. Then an unregistered id. Last comes a
    // wrong password, which is the only failure that also selects the password text.
    const Case cases[] = {
        {"", "alice-pw", "FStart/msgErrorId/16", false, false},
        {"", "", "FStart/msgErrorId/16", false, false},
        {"alice", "", "FStart/msgErrorPwd/16", true, false},
        {"carol", "", "FStart/msgErrorPwd/16", true, false},
        {"carol", "x", "FStart/msgErrorNotExistId/16", false, false},
        {"alice", "bob-pw", "FStart/msgErrorWrongPwd/16", true, true},
        {"eve", "eve-pw", "FStart/msgErrorWrongPwd/16", true, true},
    };
    for (const Case& c : cases) {
        // A fresh LoginState for each case shows that a failed check leaves the state untouched.
        LoginState fresh;
        TFStart dialog(fresh, main);
        Open(dialog);
        Type(dialog, c.id, c.password);
        // The focus is moved away first, so the check at 498 shows that the dialog moves it
        // itself.
        dialog.btnNewUser->setFocus();
        dialog.btnOkayClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message}) << c.id << "/" << c.password;
        EXPECT_TRUE(dialog.isVisible()) << c.message;
        EXPECT_TRUE(Focused(c.focusOnPassword ? static_cast<QWidget*>(dialog.eUserPwd) : dialog.cbUserId))
            << c.message;
        EXPECT_EQ(dialog.eUserPwd->hasSelectedText(), c.passwordSelected) << c.message;
        EXPECT_FALSE(fresh.LoggedIn()) << c.message;
        EXPECT_TRUE(fresh.UserInfo.Id.empty()) << c.message;
        EXPECT_FALSE(ProgramEndRequested()) << c.message;
    }
}

TEST_F(StartDialog, AMissingDataFileEndsTheProgramWithThePathAndKeepsTheLogin) {
    // bob still has a settings section but no file: the program is asked to end, the dialog closes
    // with Rejected, and no login is made.
    std::filesystem::remove(DataFile("bob"));
    TFStart dialog(state, main);
    Open(dialog);
    Type(dialog, "bob", "bob-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorCantFindFile/16"});
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(state.LoggedIn());
    EXPECT_TRUE(state.UserInfo.Id.empty());
}

TEST_F(StartDialog, TheMissingFilesMessageNamesThePath) {
    std::filesystem::remove(DataFile("bob"));
    TFStart dialog(state, main);
    Type(dialog, "bob", "bob-pw");
    dialog.btnOkayClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    // The message text holds the full path of the file that was looked for.
    EXPECT_NE(messages.shown[0].text.find(DataFile("bob")), std::string::npos) << messages.shown[0].text;
}

TEST_F(StartDialog, AFileThatDoesNotLoadEndsTheProgramAndKeepsTheCurrentUserWhole) {
    LogIn("alice", "alice-pw");
    const std::string bytes = ReadBytes(DataFile("bob"));
    // Cutting 50 bytes off the end leaves a file that does not load; alice's login stays whole,
    // with her id, password, path and two sites.
    WriteBytes(DataFile("bob"), bytes.substr(0, bytes.size() - 50));
    TFStart dialog(state, main);
    Type(dialog, "bob", "bob-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorReadFile/16"});
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_EQ(state.UserInfo.Id, "alice");
    EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
    EXPECT_EQ(state.DataFilePath, DataFile("alice"));
    EXPECT_EQ(state.SiteTable.Count(), 2);
}

TEST_F(StartDialog, AFileInUseByAnotherProgramIsSaidAndTheUserMayTryAgain) {
    LogIn("alice", "alice-pw");
    // Another program holds bob's file, as vorkey-cli does while it changes it.
    const int held = ::open(DataFile("bob").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    TFStart dialog(state, main);
    Type(dialog, "bob", "bob-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorFileBusy/16"}) << "neither a wrong password nor an end";
    EXPECT_FALSE(ProgramEndRequested());
    EXPECT_EQ(state.UserInfo.Id, "alice");
    EXPECT_EQ(state.SiteTable.Count(), 2);

    ::close(held);
    dialog.btnOkayClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(state.UserInfo.Id, "bob");
    EXPECT_EQ(state.SiteTable.Count(), 1);
}

TEST_F(StartDialog, LogsInWithAnIdInOtherCaseAndKeepsThePasswordForTheNextStart) {
    TFStart dialog(state, main);
    Open(dialog);
    // The id is typed as "ALICE" and the login keeps "alice". With the box checked, the last used
    // id and the password are both stored for the next start.
    Type(dialog, "ALICE", "alice-pw");
    dialog.cbAutoLogin->setChecked(true);
    dialog.btnOkayClick();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(state.UserInfo.Id, "alice");
    EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
    EXPECT_EQ(state.Config.Name, "Alice");
    EXPECT_EQ(state.DataFilePath, DataFile("alice"));
    EXPECT_EQ(state.SiteTable.Count(), 2);
    // The status text is compared as code-page bytes, which is what Cp gives.
    EXPECT_EQ(main.status, Cp("alice(Alice)님"));
    TConfig config(state, &main);
    EXPECT_EQ(config.ReadLastUsedId(), "alice");
    EXPECT_EQ(config.ReadAutoPassword(), "alice-pw");
}

TEST_F(StartDialog, LoggingInWithoutTheBoxClearsAStoredPassword) {
    TConfig config(state, &main);
    ASSERT_TRUE(config.WriteAutoPassword("alice-pw"));
    SetLastUsed("bob");
    TFStart dialog(state, main);
    Type(dialog, "alice", "alice-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Logging in without the box leaves a single zero byte in the Password value rather than
    // removing it. LastUsedId stays "bob", so this login does not update it.
    EXPECT_EQ(StoredPasswordValue(), std::string(1, '\0'));
    EXPECT_EQ(config.ReadLastUsedId(), "bob");
}

TEST_F(StartDialog, APasswordLongerThanTwentyIsAcceptedWhenTheFirstTwentyAreRight) {
    // Only the first twenty characters of the password are compared. A longer text matching them
    // is accepted and kept in full, while the second try differs at the twentieth character and is
    // refused.
    const std::string twenty = "abcdefghij0123456789";
    AddUser("long", twenty, "Long");
    TFStart dialog(state, main);
    Type(dialog, "long", twenty + "-and-more");
    dialog.btnOkayClick();
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(state.LoggedIn());
    EXPECT_EQ(state.UserInfo.Pwd, twenty + "-and-more");

    LoginState other;
    TFStart wrong(other, main);
    Type(wrong, "long", "abcdefghij012345678X-and-more");
    wrong.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorWrongPwd/16"});
}

TEST_F(StartDialog, AFileWithHeaderMarkZeroIsRewrittenAtLogin) {
    // A file with header mark 0 is written again at login with mark 1, keeping both of its sites.
    AddUser("old", "old-pw", "Old", {"http://x.example/", "http://y.example/"}, 0);
    TFStart dialog(state, main);
    Type(dialog, "old", "old-pw");
    dialog.btnOkayClick();
    ASSERT_TRUE(state.LoggedIn());
    RecFileHeader header{};
    int count = 0;
    ASSERT_TRUE(Opens(DataFile("old"), "old-pw", &header, &count));
    EXPECT_EQ(header.HeaderMark, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(state.FileHeader.HeaderMark, 1);
}

TEST_F(StartDialog, AReadOnlyFileWithHeaderMarkZeroIsSaidAndLeftAlone) {
    AddUser("old", "old-pw", "Old", {"http://x.example/"}, 0);
    // Only the owner may read the file, so it can't be written again: the refusal is reported, the
    // login still completes, and the file's bytes are unchanged.
    std::filesystem::permissions(DataFile("old"), std::filesystem::perms::owner_read);
    const std::string before = ReadBytes(DataFile("old"));
    TFStart dialog(state, main);
    Type(dialog, "old", "old-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorFileReadOnly/16"});
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the login goes on";
    EXPECT_EQ(state.SiteTable.Count(), 1);
    EXPECT_EQ(ReadBytes(DataFile("old")), before);
}

TEST_F(StartDialog, SwitchingWithAWrongPasswordKeepsTheCurrentUserForTheNextSave) {
    LogIn("alice", "alice-pw");
    const std::string bobBefore = ReadBytes(DataFile("bob"));
    TFStart dialog(state, main);
    // While alice is logged in, the list offers only the other users.
    EXPECT_EQ(Items(dialog), std::vector<std::string>{"bob"});
    // alice's password is wrong for bob. After cancelling, the state still belongs to alice, so
    // the next save goes to her file (three sites) and leaves bob's bytes alone.
    Type(dialog, "bob", "alice-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorWrongPwd/16"});
    dialog.btnCancelClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    EXPECT_EQ(state.UserInfo.Id, "alice");
    EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
    EXPECT_EQ(state.DataFilePath, DataFile("alice"));
    auto site = NewSite();
    site->setUrl("http://new.example/");
    state.SiteTable.Append(std::move(site));
    ASSERT_TRUE(TDataOperation(state).SaveData());
    int count = 0;
    ASSERT_TRUE(Opens(DataFile("alice"), "alice-pw", nullptr, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ReadBytes(DataFile("bob")), bobBefore);
}

TEST_F(StartDialog, SwitchingToAnotherUserReplacesTheLogin) {
    LogIn("alice", "alice-pw");
    TFStart dialog(state, main);
    Type(dialog, "bob", "bob-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(state.UserInfo.Id, "bob");
    EXPECT_EQ(state.DataFilePath, DataFile("bob"));
    EXPECT_EQ(state.SiteTable.Count(), 1);
    EXPECT_EQ(main.status, Cp("bob(Bob)님"));
}

TEST_F(StartDialog, KeysMoveFromTheIdToThePasswordClickOkAndCancel) {
    TFStart dialog(state, main);
    Open(dialog);
    dialog.cbUserId->setFocus();
    dialog.cbUserId->setEditText("alice");
    // Return in the id box only moves the focus to the password field; no check is run and no
    // message appears.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(Focused(dialog.eUserPwd));
    EXPECT_TRUE(Shown().empty());

    // Enter or Return in the password field acts as a click on OK.
    QTest::keyClick(dialog.eUserPwd, Qt::Key_Enter); // empty password: OK was clicked
    EXPECT_EQ(Shown(), std::vector<std::string>{"FStart/msgErrorPwd/16"});
    dialog.eUserPwd->setText("alice-pw");
    QTest::keyClick(dialog.eUserPwd, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(state.LoggedIn());

    LoginState other;
    TFStart second(other, main);
    Open(second);
    second.cbUserId->setFocus();
    // Escape rejects the dialog and shows no message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.result(), QDialog::Rejected);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(StartDialog, InputIsLimitedTo255CodePageBytes) {
    TFStart dialog(state, main);
    Open(dialog);
    dialog.eUserPwd->setFocus();
    // 127 Hangul syllables are 254 bytes; one more would be 256.
    const QString hangul = QString::fromUtf8("가").repeated(127);
    TypeText(dialog.eUserPwd, hangul + QString::fromUtf8("가") + "x");
    EXPECT_EQ(dialog.eUserPwd->text(), hangul + "x");
    dialog.cbUserId->setFocus();
    // A character the code page cannot hold is refused.
    TypeText(QApplication::focusWidget(), QString::fromUtf8("a\u00e9b"));
    EXPECT_EQ(dialog.cbUserId->currentText(), "ab");
}

TEST_F(StartDialog, TheNewUserButtonClosesTheLoginOnlyWhenAUserWasCreated) {
    TFStart dialog(state, main);
    Open(dialog);
    int shown = 0;
    // ShowNewUser is replaced so the test can choose its result. Rejected leaves the login open,
    // while Accepted closes it as Accepted.
    dialog.ShowNewUser = [&] {
        ++shown;
        return static_cast<int>(QDialog::Rejected);
    };
    dialog.btnNewUser->click();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(dialog.isVisible());
    dialog.ShowNewUser = [] { return static_cast<int>(QDialog::Accepted); };
    dialog.btnNewUser->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
