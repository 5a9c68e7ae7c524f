// Switching and deleting users, and the lock.
#include "MainWinFixture.h"

#include "uAutoStart.h"
#include "uLock.h"
#include "uProfile.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <utility>

namespace {

const SiteSpec KimSite{"http://a.example/", "ann", "s3cret", "Kim's"};
const SiteSpec LeeSite{"http://a.example/", "lee-at-a", "x", "Lee's"};

// A recorder that runs a step of the test while the next message is up.
class AskedMessages : public MessageRecorder {
public:
    std::function<void()> whileAsked;
    int Show(const MessageRequest& request) override {
        if (std::function<void()> step = std::exchange(whileAsked, nullptr))
            step();
        return MessageRecorder::Show(request);
    }
};

class MainUser : public MainWinTest {
protected:
    TFVorkey& StartAsKim(bool withLee) {
        MakeUser("kim", "pw", {KimSite}, [](RecConfig& c) { c.DefaultUrl = KimSite.url; }, true);
        if (withLee)
            MakeUser("lee", "other", {LeeSite});
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        EXPECT_EQ(w.eId->text(), QStringLiteral("ann"));
        return w;
    }
    bool HasSection(const std::string& id) {
        for (const std::string& name : ProfileSectionNames(Home() + "Vorkey.ini"))
            if (name == id)
                return true;
        return false;
    }
};

TEST_F(MainUser, SwitchingToAnotherUserRefreshesThePanel) {
    TFVorkey& w = StartAsKim(true);
    log.answers.push_back(LoginAnswer("lee", "other"));
    w.mnOtherUserClick();
    EXPECT_EQ(state.UserInfo.Id, "lee");
    EXPECT_EQ(w.eId->text(), QStringLiteral("lee-at-a"));
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FStart"});
}

TEST_F(MainUser, AnsweringNoKeepsTheUser) {
    TFVorkey& w = StartAsKim(false);
    messages.answers.push_back(IdNo);
    w.mnDelUserClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].key, "msgQtionDelUser");
    EXPECT_EQ(messages.shown[0].flags, 36);
    EXPECT_TRUE(state.LoggedIn());
    EXPECT_TRUE(std::filesystem::exists(Home() + "UserData/kim.pwd"));
    EXPECT_TRUE(HasSection("kim"));
    EXPECT_TRUE(log.dialogs.empty());
}

TEST_F(MainUser, DeletingTheOnlyUserOpensTheNewUserDialogAndCancelEndsTheProgram) {
    TFVorkey& w = StartAsKim(false);
    messages.answers.push_back(IdYes);
    bool checked = false;
    log.answers.push_back([&](QDialog&) {
        EXPECT_FALSE(state.LoggedIn());
        EXPECT_TRUE(state.UserList.empty());
        EXPECT_FALSE(w.SiteFound);
        checked = true;
        return static_cast<int>(QDialog::Rejected);
    });
    w.mnDelUserClick();

    EXPECT_TRUE(checked);
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FNewUser"});
    EXPECT_FALSE(std::filesystem::exists(Home() + "UserData/kim.pwd"));
    EXPECT_FALSE(HasSection("kim"));
    EXPECT_FALSE(log.trayShown);
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainUser, DeletingAUserWithOthersLeftOpensTheLoginDialog) {
    TFVorkey& w = StartAsKim(true);
    w.Timer->start(); // kim's idle auto-exit
    messages.answers.push_back(IdYes);
    log.answers.push_back(LoginAnswer("lee", "other"));
    w.mnDelUserClick();
    EXPECT_FALSE(w.Timer->isActive()) << "lee's settings have no auto-exit";
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FStart"});
    EXPECT_EQ(state.UserInfo.Id, "lee");
    EXPECT_EQ(state.UserList, std::vector<std::string>{"lee"});
    EXPECT_FALSE(HasSection("kim"));
    EXPECT_EQ(w.eId->text(), QStringLiteral("lee-at-a"));
    EXPECT_FALSE(ProgramEndRequested());
}

TEST_F(MainUser, DeletingAUserDeletesOnlyTheUserTheQuestionNamed) {
    MakeUser("kim", "pw", {KimSite}, [](RecConfig& c) {
        c.AutoExit = true;
        c.AutoExitTime = 100;
    }, true);
    MakeUser("lee", "other", {LeeSite});
    AskedMessages asked;
    SetMessageService(&asked);
    TFVorkey& w = Start();
    ASSERT_TRUE(w.Timer->isActive());

    // The idle auto-exit waits while the question is up; No lets it run on.
    bool idleStopped = false;
    asked.whileAsked = [&] { idleStopped = !w.Timer->isActive(); };
    asked.answers.push_back(IdNo);
    w.mnDelUserClick();
    EXPECT_TRUE(idleStopped);
    EXPECT_TRUE(w.Timer->isActive());

    // Should another user be logged in by the time of the answer all the same, Yes deletes nobody.
    asked.whileAsked = [&] {
        log.answers.push_back(LoginAnswer("lee", "other"));
        w.IdleTicks = 1000;
        w.TimerTimer();
    };
    asked.answers.push_back(IdYes);
    w.mnDelUserClick();
    EXPECT_EQ(state.UserInfo.Id, "lee");
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FStart"}); // the idle auto-exit's login only
    EXPECT_TRUE(std::filesystem::exists(Home() + "UserData/lee.pwd"));
    EXPECT_TRUE(std::filesystem::exists(Home() + "UserData/kim.pwd"));
    EXPECT_TRUE(HasSection("kim"));
    EXPECT_TRUE(HasSection("lee"));
    EXPECT_EQ(state.UserList.size(), 2u);
    EXPECT_FALSE(ProgramEndRequested());
    SetMessageService(&messages);
}

TEST_F(MainUser, UnlockingGoesOnAndCancellingTheLockEndsTheProgramWithoutAutostart) {
    TFVorkey& w = StartAsKim(false);
    ASSERT_TRUE(TConfig(state).SetAutoStart());
    ASSERT_TRUE(AutoStartEntryExists());

    log.answers.push_back([](QDialog& dialog) {
        auto& lock = dynamic_cast<TfLock&>(dialog);
        lock.ePwd->setText(QStringLiteral("pw"));
        lock.btnOkayClick();
        return lock.result();
    });
    w.ActionLock->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(AutoStartEntryExists());
    EXPECT_FALSE(ProgramEndRequested());

    log.answers.push_back(Cancel());
    w.ActionLockExecute();
    EXPECT_FALSE(AutoStartEntryExists());
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_FALSE(w.isVisible());
    // The settings are still saved when the window goes.
    window.reset();
    EXPECT_EQ(StoredLastUsedId(), "kim");
}

TEST_F(MainUser, EscapeLeavesTheLockUpAndTheAutostartEntryInPlace) {
    TFVorkey& w = StartAsKim(false);
    ASSERT_TRUE(TConfig(state).SetAutoStart());
    bool stayed = false;
    log.answers.push_back([&](QDialog& dialog) {
        auto& lock = dynamic_cast<TfLock&>(dialog);
        QTimer::singleShot(0, &lock, [&] {
            // Escape in the password edit, on the dialog and on a button: a menu or a tool tip that the
            // user meant to dismiss must not end the session.
            for (QWidget* target : {static_cast<QWidget*>(lock.ePwd), static_cast<QWidget*>(&lock),
                                    static_cast<QWidget*>(lock.btnCancel)}) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(target, &escape);
            }
            stayed = lock.isVisible();
            lock.ePwd->setText(QStringLiteral("pw"));
            lock.btnOkay->click();
            if (lock.isVisible()) {
                ADD_FAILURE() << "the lock did not close";
                lock.accept();
            }
        });
        return lock.exec();
    });
    w.ActionLockExecute();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(AutoStartEntryExists());
    EXPECT_FALSE(ProgramEndRequested());
    EXPECT_TRUE(w.isVisible());
}

// While the lock is up the revealed password is masked again and neither the ID nor the password can be
// filled or dragged; after unlocking the password stays masked until the user reveals it again.
TEST_F(MainUser, TheLockMasksTheRevealedPasswordAndKeepsFillAndDragAway) {
    MemoryDocumentPtr page =
        MakeDocument(KimSite.url, "Log in",
                     {MakeForm({MakeElement("text", "userid", "mine"), MakeElement("password", "passwd", "typed")})});
    MemoryBrowserPtr browser = log.browser.AddBrowser(page);
    TFVorkey& w = StartAsKim(false);
    ASSERT_TRUE(w.btnFill->isEnabled()); // the start-up scan found the login form
    log.answers.push_back([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
    w.mnHide->trigger();
    ASSERT_EQ(w.ePwd->echoMode(), QLineEdit::Normal);

    bool checked = false;
    log.answers.push_back([&](QDialog& dialog) {
        EXPECT_EQ(w.ePwd->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(w.mnHide->isChecked());
        EXPECT_FALSE(w.btnFill->isEnabled());
        w.btnFillClick();
        w.EditMouseDown(w.ePwd, QPoint(5, 5));
        EXPECT_FALSE(w.EditMouseMove(w.ePwd, QPoint(30, 5), Qt::LeftButton, Qt::NoModifier));
        // The browser goes on meanwhile: its page completes and is scanned, and Fill stays disabled.
        log.browser.CompleteLoad(browser);
        EXPECT_FALSE(w.btnFill->isEnabled());
        checked = true;
        auto& lock = dynamic_cast<TfLock&>(dialog);
        lock.ePwd->setText(QStringLiteral("pw"));
        lock.btnOkayClick();
        return lock.result();
    });
    w.ActionLockExecute();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(log.dragged.empty());
    EXPECT_EQ(page->forms.at(0)->elements.at(0)->value, "mine");
    EXPECT_EQ(page->forms.at(0)->elements.at(1)->value, "typed");

    // Unlocked: Fill is back, the password stays masked.
    EXPECT_TRUE(w.btnFill->isEnabled());
    EXPECT_EQ(w.ePwd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w.mnHide->isChecked());
    w.btnFillClick();
    EXPECT_EQ(page->forms.at(0)->elements.at(0)->value, KimSite.id);
}

TEST_F(MainUser, ALockClosedByTheProgramsEndKeepsTheAutostartEntry) {
    // A termination signal, the session's end or an exit from elsewhere closes the open lock dialog;
    // that is no Cancel of the user's.
    TFVorkey& w = StartAsKim(false);
    ASSERT_TRUE(TConfig(state).SetAutoStart());
    bool wasShown = false;
    log.answers.push_back([&](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&] {
            wasShown = dialog.isVisible();
            RequestProgramEnd();
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the end of the program left the lock open";
                dialog.accept();
            }
        });
        return dialog.exec();
    });
    w.ActionLockExecute();
    EXPECT_TRUE(wasShown);
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_TRUE(AutoStartEntryExists());
}

} // namespace
