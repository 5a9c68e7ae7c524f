// The main window's banner: the current banner's picture in ADBar and in the login and lock dialogs,
// the views counted by ADTimer, the clicks here and in the dialogs, and the renewal by BannerTimer.
#include "MainWinFixture.h"

#include "uLock.h"
#include "uRegistry.h"
#include "uUpdate.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace {

class MainBanner : public MainWinTest {
protected:
    // The helper uses EXPECT rather than ASSERT, because googletest's ASSERT macros only compile
    // in functions that return void.
    TFVorkey& StartLoggedIn() {
        MakeUser("kim", "pw", {}, {}, true);
        TFVorkey& w = Start();
        EXPECT_TRUE(state.LoggedIn());
        return w;
    }
    // Each call opens the key afresh, so every read below sees the latest values written.
    static TRegistry MainKey() {
        TRegistry registry;
        EXPECT_TRUE(registry.OpenKey(BannerRegistryKey, true));
        return registry;
    }
    // This returns nullopt when the value is absent, so comparing it with a number also fails when
    // nothing was written.
    static std::optional<std::int32_t> Stored(const char* name) { return MainKey().ReadInteger(name); }
    // The same click address for all three banners, for the next client.
    static void SetAddresses(const std::string& address) {
        // An ASSERT here only returns from this helper; the test goes on.
        for (const char* name : {"URL1", "URL2", "URL3"})
            ASSERT_TRUE(MainKey().WriteString(name, address));
    }
    static void Click(QLabel* label) {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(label, &press);
        QApplication::sendEvent(label, &release);
    }
};

TEST_F(MainBanner, TheStartShowsTheFirstBannerEverywhereAndRunsTheBannerTimers) {
    MakeUser("kim", "pw");
    // The banner client runs before the login: the login dialog of this start shows its picture.
    bool loginShowedBanner = false;
    // The queued answer runs when the login dialog is modal. It records whether ADBar already had
    // a picture, then logs in as kim.
    log.answers.push_back([&](QDialog& dialog) {
        auto& login = dynamic_cast<TFStart&>(dialog);
        loginShowedBanner = !login.ADBar->pixmap().isNull();
        return LoginAnswer("kim", "pw")(dialog);
    });
    TFVorkey& w = Start();
    ASSERT_TRUE(state.LoggedIn());
    EXPECT_TRUE(loginShowedBanner);
    ASSERT_NE(w.Banner, nullptr);
    EXPECT_EQ(w.Banner->objectName(), QStringLiteral("fUpdate"));
    EXPECT_EQ(w.Banner->CurrentBanner(), 1);
    EXPECT_EQ(w.DialogBanner()->BannerPicture(), Home() + "bar1.gif");
    EXPECT_EQ(w.ADBar->pixmap().size(), QPixmap(QString::fromStdString(Home() + "bar1.gif")).size());
    EXPECT_FALSE(w.ADBar->pixmap().isNull());
    EXPECT_TRUE(w.ADTimer->isActive());
    // 10'000 ms is one view tick every 10 s.
    EXPECT_EQ(w.ADTimer->interval(), 10'000);
    EXPECT_TRUE(w.BannerTimer->isActive());
    // 21'600'000 ms is 6 × 60 × 60 × 1000, so a renewal every six hours.
    EXPECT_EQ(w.BannerTimer->interval(), 21'600'000);
    // The counters were written right after the creation.
    EXPECT_EQ(Stored("ADID"), 1);
    EXPECT_EQ(Stored("UC"), 1);
    EXPECT_EQ(Stored("VC1"), 1);
    EXPECT_FALSE(w.Banner->Contacting()) << "no banner host, no contact";
}

TEST_F(MainBanner, AViewCountsWhileTheWindowOrALoginDialogIsShown) {
    TFVorkey& w = StartLoggedIn();
    ASSERT_TRUE(w.isVisible());
    // The window is visible, so the tick adds a view to the 1 counted at the start, giving 2.
    w.ADTimerTimer();
    EXPECT_EQ(w.Banner->ViewCount(1), 2u);
    w.hide();
    w.ADTimerTimer();
    EXPECT_EQ(w.Banner->ViewCount(1), 2u) << "hidden in the notification area";
    {
        // A login dialog that exists but is hidden adds nothing; once shown, it counts even though
        // the window is hidden. After the block destroys it, ticks count nothing again.
        TFStart login(state, w);
        w.ADTimerTimer();
        EXPECT_EQ(w.Banner->ViewCount(1), 2u) << "a login dialog that is not shown";
        login.show();
        w.ADTimerTimer();
        EXPECT_EQ(w.Banner->ViewCount(1), 3u);
    }
    w.ADTimerTimer();
    EXPECT_EQ(w.Banner->ViewCount(1), 3u);
    // The window's end writes what was counted.
    window.reset();
    EXPECT_EQ(Stored("VC1"), 3);
}

TEST_F(MainBanner, AClickCountsAndOpensTheAddressOnlyWhenItIsAnAbsoluteWebAddress) {
    TFVorkey& w = StartLoggedIn();
    struct Case {
        std::string address;
        std::string opened; // empty: nothing is opened
    };
    // 20 characters of prefix plus 80 'b's make a 100-character address, which must be opened
    // whole.
    const std::string hundred = "https://ads.example/" + std::string(80, 'b');
    const Case cases[] = {
        {"http://ads.example/one?x=1", "http://ads.example/one?x=1"},
        {hundred, hundred},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"--incognito", ""},
        {"ads.example/no-scheme", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SetAddresses(c.address);
        // Each round creates a new client, which reads the addresses and moves to another banner,
        // so counts are taken for whichever banner is current.
        w.BannerTimerTimer(); // a new client reads the addresses
        const int current = w.Banner->CurrentBanner();
        const std::uint16_t before = w.Banner->ClickCount(current); // clicks of earlier rounds
        log.browsed.clear();
        Click(w.ADBar);
        // The click is counted whether or not its address is opened.
        EXPECT_EQ(w.Banner->ClickCount(current), before + 1u);
        const std::vector<std::string> expected =
            c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened};
        // In the table, only the http and https addresses reach log.browsed; the others open
        // nothing.
        EXPECT_EQ(log.browsed, expected);
    }
    EXPECT_TRUE(messages.shown.empty()) << "an address from the network is dropped without a word";
}

TEST_F(MainBanner, TheLoginAndLockDialogsShowTheCurrentBannerAndCountTheirClicksOnIt) {
    TFVorkey& w = StartLoggedIn();
    SetAddresses("http://ads.example/dialog");
    // One renewal moves the current banner from 1 to 2, and the dialogs must show this one.
    w.BannerTimerTimer();
    ASSERT_EQ(w.Banner->CurrentBanner(), 2);
    const std::string picture = Home() + "bar2.gif";
    ASSERT_EQ(w.DialogBanner()->BannerPicture(), picture);

    // The lock answer clicks its banner and accepts. The login answer below clicks and rejects, so
    // kim stays logged in.
    log.answers.push_back([&](QDialog& dialog) {
        auto& lock = dynamic_cast<TfLock&>(dialog);
        EXPECT_TRUE(lock.BannerShown());
        Click(lock.ADBar);
        return static_cast<int>(QDialog::Accepted);
    });
    w.ActionLockExecute();
    log.answers.push_back([&](QDialog& dialog) {
        auto& login = dynamic_cast<TFStart&>(dialog);
        EXPECT_FALSE(login.ADBar->pixmap().isNull());
        Click(login.ADBar);
        return static_cast<int>(QDialog::Rejected);
    });
    w.mnOtherUserClick();
    EXPECT_EQ(log.dialogs, (std::vector<std::string>{"fLock", "FStart"}));
    // Both dialog clicks land on banner 2, and each opens the address once.
    EXPECT_EQ(w.Banner->ClickCount(2), 2u);
    EXPECT_EQ(log.browsed, (std::vector<std::string>{"http://ads.example/dialog", "http://ads.example/dialog"}));
}

TEST_F(MainBanner, TheRenewalWritesWhatWasCountedBeforeTheNewClientReadsIt) {
    TFVorkey& w = StartLoggedIn();
    // One tick brings banner 1's views to 2, and one click brings its clicks to 1, before the
    // renewal.
    w.ADTimerTimer();
    w.ADBarClick();
    w.BannerTimerTimer();
    EXPECT_EQ(w.Banner->CurrentBanner(), 2);
    EXPECT_EQ(w.Banner->ViewCount(1), 2u) << "the start's view and one of ADTimer";
    EXPECT_EQ(w.Banner->ClickCount(1), 1u);
    EXPECT_EQ(w.Banner->StartCount(), 2u) << "each client counts a start";
    EXPECT_EQ(w.ADBar->pixmap().size(), QPixmap(QString::fromStdString(Home() + "bar2.gif")).size());
    EXPECT_TRUE(w.BannerTimer->isActive());
    EXPECT_TRUE(w.ADTimer->isActive());
    // ADID names banner 2. VC2 = 1 is its start view, and CC1 = 1 is banner 1's click, stored
    // before the new client took over.
    EXPECT_EQ(Stored("ADID"), 2);
    EXPECT_EQ(Stored("VC2"), 1);
    EXPECT_EQ(Stored("CC1"), 1);
}

} // namespace
