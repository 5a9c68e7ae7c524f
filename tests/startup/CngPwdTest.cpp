/*
 * Tests TFCngPwd, the dialog that changes the logged-in user's password. The fixture logs alice in
 * and clears any stored automatic-login password. Each test fills the current, new and repeat
 * fields, calls btnOkayClick, then checks the message shown, focus, visibility,
 * state.UserInfo.Pwd, the data file and the registry. On success the file is rewritten to open
 * with the new password only, and a stored automatic-login password is replaced when it belongs to
 * the same user. Failed checks and failed saves keep every copy of the old password and leave the
 * dialog open so the user can try again.
 */
#include "StartupFixture.h"
#include "uCngPwd.h"
#include "uRegistry.h"

#include <QLineEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {

class CngPwdDialog : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AddUser("alice", "alice-pw", "Alice", {"http://a.example/", "http://b.example/"});
        LogIn("alice", "alice-pw");
        // Starting with no stored automatic-login password means tests needing one write it
        // themselves, and a cleared value can be told apart from a replaced one.
        TConfig(state, &main).ClearAutoPassword();
    }
    // Runs pending events after showing, so that geometry and focus are settled before a test
    // checks them; tests that only click OK call btnOkayClick on a dialog that was never opened.
    static void Open(TFCngPwd& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        dialog.activateWindow();
        QCoreApplication::processEvents();
    }
    // Sets the texts directly, with no key events, so Enter handling in the fields is never
    // triggered here.
    static void Type(TFCngPwd& dialog, const std::string& current, const std::string& changed,
                     const std::string& again) {
        dialog.ePwd->setText(ToQString(current));
        dialog.eCng->setText(ToQString(changed));
        dialog.eRe->setText(ToQString(again));
    }
    // Returns the raw Password bytes, or "absent" when ReadBinary gives no value, so a cleared
    // value of one zero byte differs from a missing one.
    std::string StoredPasswordValue() {
        TRegistry registry;
        registry.OpenKey(VorkeyRegistryKey, true);
        return registry.ReadBinary("Password").value_or("absent");
    }
};

TEST_F(CngPwdDialog, OpensCentredOnTheDesktop) {
    TFCngPwd dialog(state);
    Open(dialog);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Up to two pixels of combined horizontal and vertical offset from the screen's centre are
    // accepted.
    EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(CngPwdDialog, EachFailedCheckShowsItsMessageFocusesTheFieldAndChangesNothing) {
    struct Case {
        std::string current, changed, again, message;
        int field; // 0 ePwd, 1 eCng, 2 eRe
    };
    // The order of the cases shows the order of the checks. An empty current password is reported
    // before anything else, then an empty new one, then an empty repeat. Next comes a mismatch
    // between new and repeat, reported even when the current password is also wrong. Only then is
    // a wrong current password reported, and it must match exactly: a prefix or a different letter
    // case is wrong.
    const Case cases[] = {
        {"", "", "", "FCngPwd/msgErrorInputPwd/16", 0},
        {"", "new", "new", "FCngPwd/msgErrorInputPwd/16", 0},
        {"alice-pw", "", "new", "FCngPwd/msgErrorInputCng/16", 1},
        {"alice-pw", "new", "", "FCngPwd/msgErrorInputRe/16", 2},
        {"alice-pw", "new1", "new2", "FCngPwd/msgErrorDismatching/16", 1},
        {"wrong", "new1", "new2", "FCngPwd/msgErrorDismatching/16", 1},
        {"wrong", "new", "new", "FCngPwd/msgErrorWrongPwd/16", 0},
        {"alice-p", "new", "new", "FCngPwd/msgErrorWrongPwd/16", 0},
        {"ALICE-PW", "new", "new", "FCngPwd/msgErrorWrongPwd/16", 0},
    };
    const std::string file = ReadBytes(DataFile("alice"));
    // The registry is compared as raw bytes, so any write by a failed check would show up.
    const std::string registry = ReadBytes(env.Config() + "/vorkey/registry");
    for (const Case& c : cases) {
        TFCngPwd dialog(state);
        Open(dialog);
        Type(dialog, c.current, c.changed, c.again);
        // Focus is moved to Cancel first, so the focus check proves that btnOkayClick itself moved
        // it to the faulty field.
        dialog.btnCancel->setFocus();
        dialog.btnOkayClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message}) << c.current << "/" << c.changed;
        QLineEdit* field = c.field == 0 ? dialog.ePwd : c.field == 1 ? dialog.eCng : dialog.eRe;
        EXPECT_EQ(dialog.focusWidget(), field) << c.message;
        for (QLineEdit* edit : {dialog.ePwd, dialog.eCng, dialog.eRe})
            EXPECT_FALSE(edit->hasSelectedText()) << c.message;
        EXPECT_TRUE(dialog.isVisible()) << c.message;
        EXPECT_EQ(state.UserInfo.Pwd, "alice-pw") << c.message;
    }
    EXPECT_EQ(ReadBytes(DataFile("alice")), file);
    EXPECT_EQ(ReadBytes(env.Config() + "/vorkey/registry"), registry);
}

TEST_F(CngPwdDialog, RewritesTheDataFileWithTheNewPasswordAndLeavesNoStoredPasswordAlone) {
    TFCngPwd dialog(state);
    Open(dialog);
    Type(dialog, "alice-pw", "fresh-pw", "fresh-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FCngPwd/msgInfoSuccess/64"});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(state.UserInfo.Pwd, "fresh-pw");
    int count = 0;
    // count is the number of records read, alice's two URLs, showing the records were carried into
    // the newly written file.
    EXPECT_TRUE(Opens(DataFile("alice"), "fresh-pw", nullptr, &count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(Opens(DataFile("alice"), "alice-pw"));
    // The .bak file left beside it also opens with the new password.
    EXPECT_TRUE(Opens(DataFile("alice") + ".bak", "fresh-pw"));
    // SetUp cleared the automatic-login password, and the change keeps it cleared as the single
    // zero byte rather than writing the new password there.
    EXPECT_EQ(StoredPasswordValue(), std::string(1, '\0'));
}

// No Open here: btnOkayClick works on a dialog that was never shown.
TEST_F(CngPwdDialog, AStoredAutomaticLoginPasswordIsReplaced) {
    TConfig config(state, &main);
    ASSERT_TRUE(config.WriteLastUsedId());
    ASSERT_TRUE(config.WriteAutoPassword("alice-pw"));
    TFCngPwd dialog(state);
    Type(dialog, "alice-pw", "fresh-pw", "fresh-pw");
    dialog.btnOkayClick();
    EXPECT_EQ(config.ReadAutoPassword(), "fresh-pw");
}

TEST_F(CngPwdDialog, OnlyTheUsersOwnAutomaticLoginTakesTheNewPassword) {
    // Alice is logged in and changes her password; the automatic login kept in the registry is
    // someone's (last-used ID and password) or no one's.
    AddUser("bob", "bob-pw", "Bob");
    struct Case {
        const char* name;
        std::string lastUsed, kept; // before the change
        std::string keptAfter;      // the stored password afterwards
    };
    const Case cases[] = {
        {"Alice's own", "alice", "alice-pw", "fresh-pw"},
        {"Alice's, in other letter case", "ALICE", "alice-pw", "fresh-pw"},
        {"Bob's", "bob", "bob-pw", "bob-pw"},
        {"a user no longer registered", "carol", "carol-pw", "carol-pw"},
        {"none, Alice last used", "alice", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginState other;
        // A separate LoginState holding only an ID lets TConfig write another user's last-used ID
        // and automatic login.
        other.UserInfo.Id = c.lastUsed;
        TConfig keeper(other, &main);
        ASSERT_TRUE(keeper.WriteLastUsedId());
        ASSERT_TRUE(c.kept.empty() ? keeper.ClearAutoPassword() : keeper.WriteAutoPassword(c.kept));
        // Alice is registered and logged in again in every round, because the previous round
        // changed her password to fresh-pw.
        AddUser("alice", "alice-pw", "Alice", {"http://a.example/"});
        LogIn("alice", "alice-pw");

        TFCngPwd dialog(state);
        Type(dialog, "alice-pw", "fresh-pw", "fresh-pw");
        dialog.btnOkayClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{"FCngPwd/msgInfoSuccess/64"});
        EXPECT_TRUE(Opens(DataFile("alice"), "fresh-pw"));
        TConfig config(state, &main);
        EXPECT_EQ(config.ReadAutoPassword(), c.keptAfter);
        // The last-used ID is never rewritten by the change, whoever it names.
        EXPECT_EQ(config.ReadLastUsedId(), c.lastUsed);
        if (c.keptAfter.empty()) {
            EXPECT_EQ(StoredPasswordValue(), std::string(1, '\0'));
        }
    }
}

TEST_F(CngPwdDialog, TheSamePasswordStillRewritesTheFile) {
    // Header mark 0 as in AutoLoginTest; here the change must rewrite the file even though the
    // password stays the same, raising the mark to 1.
    AddUser("old", "old-pw", "Old", {"http://x.example/"}, 0);
    LogIn("old", "old-pw");
    ASSERT_EQ(state.FileHeader.HeaderMark, 0);
    TFCngPwd dialog(state);
    Type(dialog, "old-pw", "old-pw", "old-pw");
    dialog.btnOkayClick();
    RecFileHeader header{};
    ASSERT_TRUE(Opens(DataFile("old"), "old-pw", &header));
    EXPECT_EQ(header.HeaderMark, 1);
}

// A save writes nothing when it fails, so the file opens with the old password only: the login, the
// stored automatic-login password and the dialog keep it, and the user may try again.
TEST_F(CngPwdDialog, AFailedSaveKeepsTheOldPasswordWhereverItIsKept) {
    // Written once before the cases; each case expects alice-pw still stored afterwards, so
    // neither failure may touch it.
    TConfig config(state, &main);
    ASSERT_TRUE(config.WriteLastUsedId());
    ASSERT_TRUE(config.WriteAutoPassword("alice-pw"));
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::string message;
    } cases[] = {
        {"the file is gone", [&] { std::filesystem::remove(DataFile("alice")); }, "FCngPwd/msgErrorFailToSave/16"},
        {"the file is read-only",
         [&] { std::filesystem::permissions(DataFile("alice"), std::filesystem::perms::owner_read); },
         "FCngPwd/msgErrorFileReadOnly/16"},
    };
    for (const auto& c : cases) {
        // Each case recreates the file and logs in again, since the previous case removed the file
        // at its end.
        AddUser("alice", "alice-pw", "Alice", {"http://a.example/", "http://b.example/"});
        LogIn("alice", "alice-pw");
        // prepare runs after LogIn, so the login itself succeeds and only the save meets the
        // missing or read-only file.
        c.prepare();
        const std::string file = ReadBytes(DataFile("alice"));
        TFCngPwd dialog(state);
        Open(dialog);
        Type(dialog, "alice-pw", "fresh-pw", "fresh-pw");
        dialog.btnOkayClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(state.UserInfo.Pwd, "alice-pw") << c.what;
        EXPECT_EQ(config.ReadAutoPassword(), "alice-pw") << c.what;
        EXPECT_EQ(ReadBytes(DataFile("alice")), file) << c.what;
        // Removing the file clears the way for the next case's AddUser.
        std::filesystem::remove(DataFile("alice"));
    }
}

TEST_F(CngPwdDialog, AFileAnotherProgramChangedIsReadAgainAndTheChangeCanBeRedone) {
    // Another program adds a site after the login read the file.
    AnotherProgramAdds("http://other.example/");
    // The file as the other program left it, now with three records.
    const std::string theirs = ReadBytes(DataFile("alice"));

    TFCngPwd dialog(state);
    Open(dialog);
    Type(dialog, "alice-pw", "fresh-pw", "fresh-pw");
    dialog.btnOkayClick();
    // The file no longer matches what the login read, so the dialog refuses to save and shows its
    // own message instead of overwriting the other program's site.
    EXPECT_EQ(Shown(), std::vector<std::string>{"FCngPwd/msgErrorFileChanged/16"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ReadBytes(DataFile("alice")), theirs) << "the other program's change stays";
    EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
    // The dialog reloads the file into the login state when it finds the change.
    EXPECT_EQ(state.SiteTable.Count(), 3) << "the login holds the file as it is now";

    // The same fields, clicked again, now succeed because the login matches the file; all three
    // records end up in the rewritten file.
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FCngPwd/msgInfoSuccess/64"});
    EXPECT_EQ(state.UserInfo.Pwd, "fresh-pw");
    int count = 0;
    EXPECT_TRUE(Opens(DataFile("alice"), "fresh-pw", nullptr, &count));
    EXPECT_EQ(count, 3);
}

TEST_F(CngPwdDialog, TheCurrentPasswordIsTheWholeTextTypedAtLogin) {
    const std::string twenty = "abcdefghij0123456789";
    AddUser("long", twenty, "Long");
    LogIn("long", twenty);
    // The file was made with the twenty-character text, but the dialog compares the typed current
    // password with this longer state.UserInfo.Pwd as a whole.
    state.UserInfo.Pwd = twenty + "-and-more"; // what the login accepted
    TFCngPwd dialog(state);
    Type(dialog, twenty, "new", "new");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FCngPwd/msgErrorWrongPwd/16"});
    Type(dialog, twenty + "-and-more", "new", "new");
    dialog.btnOkayClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{"FCngPwd/msgInfoSuccess/64"});
    EXPECT_TRUE(Opens(DataFile("long"), "new"));
}

TEST_F(CngPwdDialog, EnterWalksToOkAndEscapeCancelsAnywhere) {
    TFCngPwd dialog(state);
    Open(dialog);
    dialog.ePwd->setFocus();
    // Return in the first two fields only moves focus forward, with no check and no message.
    QTest::keyClick(dialog.ePwd, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), dialog.eCng);
    QTest::keyClick(dialog.eCng, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), dialog.eRe);
    EXPECT_TRUE(Shown().empty());
    // Enter in the last field presses OK, so the first check fails on the empty current password.
    QTest::keyClick(dialog.eRe, Qt::Key_Enter);
    EXPECT_EQ(Shown(), std::vector<std::string>{"FCngPwd/msgErrorInputPwd/16"});
    // Escape in any field closes the dialog as rejected and leaves the password as it was.
    QTest::keyClick(dialog.eCng, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(state.UserInfo.Pwd, "alice-pw");
}

} // namespace
