// The idle auto-exit and the after-save hiding, driven by calling the timers' handlers.
#include "MainWinFixture.h"

#include <QTest>

#include <tuple>

namespace {

const SiteSpec Site{"http://a.example/", "ann", "s3cret", "Site A"};

class MainIdle : public MainWinTest {
protected:
    TFVorkey& StartIdle(int autoExitTime) {
        MakeUser("kim", "pw", {Site},
                 [&](RecConfig& c) {
                     c.AutoExit = true;
                     c.AutoExitTime = autoExitTime;
                     c.DefaultUrl = Site.url;
                 },
                 true);
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        EXPECT_TRUE(w.Timer->isActive());
        EXPECT_TRUE(w.SiteFound);
        return w;
    }
};

TEST_F(MainIdle, InputResetsTheIdleCountButTheProgramsOwnEventsDoNot) {
    TFVorkey& w = StartIdle(3);
    w.TimerTimer();
    w.TimerTimer();
    EXPECT_EQ(w.IdleTicks, 2);
    QEvent own(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&w, &own);
    EXPECT_EQ(w.IdleTicks, 2);
    QTest::mouseMove(w.eCurURL, QPoint(3, 3));
    EXPECT_EQ(w.IdleTicks, -1);
    w.TimerTimer();
    w.TimerTimer();
    EXPECT_TRUE(state.LoggedIn());
    EXPECT_TRUE(log.dialogs.empty());
}

TEST_F(MainIdle, IdleAutoExitLogsOutEmptiesThePanelThenAsksForALoginAndCancelEndsTheProgram) {
    TFVorkey& w = StartIdle(2);
    bool checked = false;
    log.answers.push_back([&](QDialog&) {
        // Logged out, the panel empty and the idle timer stopped before the dialog opens.
        EXPECT_FALSE(state.LoggedIn());
        EXPECT_TRUE(state.UserInfo.Id.empty());
        EXPECT_EQ(state.SiteTable.Count(), 0);
        EXPECT_FALSE(state.Config.AutoExit);
        EXPECT_FALSE(state.Config.StayOnTop);
        EXPECT_EQ(state.Config.AutoExitTime, 0);
        EXPECT_TRUE(state.Config.SaveFolder.empty());
        EXPECT_EQ(state.FileHeader.HeaderMark, 0);
        EXPECT_FALSE(w.SiteFound);
        EXPECT_TRUE(w.eId->text().isEmpty());
        EXPECT_FALSE(w.Timer->isActive());
        checked = true;
        return static_cast<int>(QDialog::Rejected);
    });
    w.TimerTimer();
    EXPECT_TRUE(log.dialogs.empty());
    w.TimerTimer();

    EXPECT_TRUE(checked);
    EXPECT_EQ(log.dialogs, std::vector<std::string>{"FStart"});
    EXPECT_FALSE(log.trayShown);
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_FALSE(w.isVisible());
}

// After the idle auto-exit, and after a switch of users, the idle timer is the logged-in user's: it
// runs exactly when that user's settings ask for the auto-exit, counting from 0.
TEST_F(MainIdle, AfterTheIdleAutoExitTheIdleTimerFollowsTheSettingsOfWhoeverLoggedIn) {
    MakeUser("lee", "other", {Site}, [](RecConfig& c) { c.AutoExit = false; });
    TFVorkey& w = StartIdle(1);
    for (const auto& [id, password, running] : {std::tuple{"kim", "pw", true}, std::tuple{"lee", "other", false}}) {
        SCOPED_TRACE(id);
        log.answers.push_back(LoginAnswer(id, password));
        w.TimerTimer();
        ASSERT_EQ(state.UserInfo.Id, id);
        EXPECT_EQ(w.Timer->isActive(), running);
        EXPECT_EQ(w.IdleTicks, 0);
        EXPECT_TRUE(log.trayShown);
        EXPECT_FALSE(ProgramEndRequested());
        // The address is unchanged; the panel shows the site again from the new login's table.
        EXPECT_TRUE(w.SiteFound);
        EXPECT_EQ(w.eId->text(), QStringLiteral("ann"));
    }
}

TEST_F(MainIdle, ASwitchOfUsersGivesTheIdleTimerToTheNewUsersSettings) {
    MakeUser("lee", "other", {Site}, [](RecConfig& c) { c.AutoExit = false; });
    TFVorkey& w = StartIdle(3);
    w.TimerTimer();
    for (const auto& [id, password, running] : {std::tuple{"lee", "other", false}, std::tuple{"kim", "pw", true}}) {
        SCOPED_TRACE(id);
        log.answers.push_back(LoginAnswer(id, password));
        w.mnOtherUserClick();
        ASSERT_EQ(state.UserInfo.Id, id);
        EXPECT_EQ(w.Timer->isActive(), running);
        EXPECT_EQ(w.IdleTicks, 0);
    }
    // A cancelled switch leaves the user and their running auto-exit.
    log.answers.push_back([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    w.mnOtherUserClick();
    EXPECT_EQ(state.UserInfo.Id, "kim");
    EXPECT_TRUE(w.Timer->isActive());
}

TEST_F(MainIdle, AfterSaveHidingHidesAtTheFourthTickUnlessAClickComesFirst) {
    TFVorkey& w = StartIdle(100);
    w.StartMsgTimer(true);
    EXPECT_EQ(w.MsgStep, 1);
    EXPECT_TRUE(w.MsgTimer->isActive());
    for (int tick = 1; tick <= 3; ++tick) {
        w.MsgTimerTimer();
        EXPECT_TRUE(w.isVisible()) << "tick " << tick;
    }
    w.MsgTimerTimer();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.HiddenToTray);
    EXPECT_FALSE(w.MsgTimer->isActive());

    // Shown again, a click into the window cancels the cycle.
    w.TrayIconClick(TrayClick::Left);
    w.StartMsgTimer(true);
    w.MsgTimerTimer();
    QTest::mouseClick(w.Panel2, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(w.MsgTimer->isActive());
    EXPECT_EQ(w.MsgStep, 0);
    EXPECT_TRUE(w.isVisible());

    // Without the hide request the cycle ends with the window still shown.
    w.StartMsgTimer(false);
    for (int tick = 1; tick <= 4; ++tick)
        w.MsgTimerTimer();
    EXPECT_FALSE(w.MsgTimer->isActive());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainIdle, AfterSaveHidingOfAHiddenWindowEndsAtTheNextTick) {
    TFVorkey& w = StartIdle(100);
    w.close();
    ASSERT_FALSE(w.isVisible());
    w.StartMsgTimer(true);
    EXPECT_TRUE(w.MsgTimer->isActive());
    w.MsgTimerTimer();
    EXPECT_FALSE(w.MsgTimer->isActive());
    EXPECT_EQ(w.MsgStep, 0);
}

} // namespace
