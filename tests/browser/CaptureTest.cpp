// Capturing the login a user submits on a site that is not stored.
#include "FakeTrackerHost.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Shown = std::array<std::string, 4>; // URL, description, ID, password as the editor got them

// The tracker in automatic mode on one browser. The receiver notes what the captured strings hold
// when each posted message arrives; what the main window does with them is tested with the window.
struct CaptureRig {
    CaptureRig() {
        rig.host.AddSite("http://stored.example/", "alice", "pw");
        rig.host.receiver.onCaptured = [this] { delivered.push_back(Captured()); };
    }
    TFBrowser& StartOn(const MemoryDocumentPtr& page) {
        browser = rig.model.AddBrowser(page);
        return rig.Start();
    }
    // Leaves the page for another one and lets the main window's event loop run.
    void Leave(const MemoryDocumentPtr& next = PlainPage("http://next.example/")) {
        rig.model.Navigate(browser, next);
        Deliver();
    }
    void Deliver() { QCoreApplication::sendPostedEvents(&rig.host.receiver); }
    Shown Captured() const {
        const TFBrowser& t = *rig.tracker;
        return {t.CapturedUrl, t.CapturedTitle, t.CapturedId, t.CapturedPwd};
    }

    TrackerRig rig;
    MemoryBrowserPtr browser;
    std::vector<Shown> delivered; // the captured strings as each message found them
};

class Capture : public ::testing::Test, protected CaptureRig {};

TEST_F(Capture, ALoginOnASiteThatIsNotStoredIsOfferedForStoring) {
    TFBrowser& t = StartOn(LoginPage("http://shop.example/login", "Shop login", "bob", "pw1"));
    rig.model.RaiseBeforeNavigate2(browser);
    // Posted, not sent: nothing reaches the main window while the browser's call runs.
    EXPECT_EQ(rig.host.receiver.received, 0);
    EXPECT_EQ(Captured(), (Shown{"http://shop.example/login", "Shop login", "bob", "pw1"}));
    EXPECT_FALSE(rig.host.fillEnabled);

    Deliver();
    EXPECT_EQ(rig.host.receiver.types, std::vector<int>{1027});
    EXPECT_EQ(delivered, std::vector<Shown>{(Shown{"http://shop.example/login", "Shop login", "bob", "pw1"})});
    EXPECT_FALSE(t.IdFound || t.PwdFound);
}

TEST_F(Capture, EarlierValuesStayUntilOverwritten) {
    StartOn(LoginPage("http://shop.example/login", "Shop", "bob", ""));
    // The password was left empty; the message goes all the same.
    Leave(PlainPage("http://shop.example/help", "Help"));
    EXPECT_EQ(rig.host.receiver.received, 1);
    // A page without a login form: address and title are the new page's, the ID stays.
    Leave(MakeDocument("http://shop.example/pin", "PIN", {MakeForm({MakeElement("password", "pin", "1234")})}));
    // A page with only a password field completes the pair.
    Leave(PlainPage("http://shop.example/bye"));
    EXPECT_EQ(delivered, (std::vector<Shown>{{"http://shop.example/login", "Shop", "bob", ""},
                                             {"http://shop.example/help", "Help", "bob", ""},
                                             {"http://shop.example/pin", "PIN", "bob", "1234"}}));
    EXPECT_EQ(Captured(), delivered.back()); // the tracker never clears them itself
}

TEST(CaptureOff, NothingIsCapturedWhen) {
    struct Case {
        const char* label;
        std::function<void(CaptureRig&)> setUp;
    };
    const Case cases[] = {
        {"the page is a stored site",
         [](CaptureRig& c) { c.browser->document = LoginPage("http://stored.example/", "", "x", "y"); }},
        {"the current page is a stored site, another browser navigates",
         [](CaptureRig& c) {
             c.rig.model.BringToFront(c.rig.model.AddBrowser(LoginPage("http://stored.example/"))->window);
         }},
        {"capturing is switched off", [](CaptureRig& c) { c.rig.host.state.Config.Login = false; }},
        {"a site editor is open", [](CaptureRig& c) { c.rig.host.editorOpen = true; }},
        {"the browser shows no HTML page",
         [](CaptureRig& c) { c.browser = c.rig.model.AddBrowser(nullptr, TBrowserView::Folder); }},
        {"the page cannot be read", [](CaptureRig& c) { c.browser->failing = {"Document"}; }},
        {"its address cannot be read", [](CaptureRig& c) { c.browser->Html()->failing = {"URL"}; }},
    };
    for (const Case& c : cases) {
        CaptureRig fixture;
        fixture.browser = fixture.rig.model.AddBrowser(LoginPage("http://shop.example/", "Shop", "bob", "pw1"));
        c.setUp(fixture);
        fixture.rig.Start();
        fixture.rig.host.fillEnabled = true;
        fixture.rig.model.RaiseBeforeNavigate2(fixture.browser);
        fixture.Deliver();
        EXPECT_EQ(fixture.rig.host.receiver.received, 0) << c.label;
        EXPECT_EQ(fixture.Captured(), (Shown{"", "", "", ""})) << c.label;
        EXPECT_FALSE(fixture.rig.host.fillEnabled) << c.label; // every navigation disables Fill
    }
}

TEST_F(Capture, ManualModeReceivesNoNavigation) {
    rig.host.state.Config.Automatic = false;
    StartOn(LoginPage("http://shop.example/", "Shop", "bob", "pw1"));
    Leave();
    EXPECT_EQ(rig.host.receiver.received, 0);
    EXPECT_EQ(Captured(), (Shown{"", "", "", ""}));
}

TEST_F(Capture, AFailureInTheMiddleKeepsWhatWasRead) {
    // The title cannot be read: the address is taken, no message.
    StartOn(LoginPage("http://shop.example/", "Shop", "bob", "pw1"));
    browser->Html()->failing = {"title"};
    rig.model.RaiseBeforeNavigate2(browser);
    Deliver();
    EXPECT_EQ(rig.host.receiver.received, 0);
    EXPECT_EQ(Captured(), (Shown{"http://shop.example/", "", "", ""}));

    // The password's value cannot be read: the scan stops, the message still goes.
    browser->Html()->failing.clear();
    ElementOf(browser->Html(), 0, 1)->failing = {"Value"};
    rig.model.RaiseBeforeNavigate2(browser);
    Deliver();
    EXPECT_EQ(rig.host.receiver.received, 1);
    EXPECT_EQ(Captured(), (Shown{"http://shop.example/", "Shop", "bob", ""}));
}

TEST_F(Capture, AFrameNavigatingCapturesTheWholePage) {
    // The ID is typed in one frame and the password in another; a link in the ID's frame is followed.
    auto idFrame = MakeFrame(MakeDocument("http://login.shop.example/id", "ID",
                                          {MakeForm({MakeElement("text", "userid", "bob")})}));
    auto pwdFrame = MakeFrame(MakeDocument("http://login.shop.example/pw", "Password",
                                           {MakeForm({MakeElement("password", "passwd", "pw1")})}));
    StartOn(MakeDocument("http://shop.example/", "Shop", {},
                         {MakeFrame(PlainPage("http://menu.example/")), idFrame, pwdFrame}));
    rig.model.RaiseBeforeNavigate2(browser, idFrame, false, "http://login.shop.example/next");
    Deliver();
    // The top page's address and title, and the fields of every frame.
    EXPECT_EQ(delivered, std::vector<Shown>{(Shown{"http://shop.example/", "Shop", "bob", "pw1"})});
}

TEST_F(Capture, AFrozenCopyOfTheLeftPageIsRead) {
    // The live page cannot be read while the navigation runs; the provider hands a copy as it was left.
    StartOn(LoginPage("http://shop.example/", "Shop", "bob", "pw1"));
    browser->failing = {"Document"};
    rig.model.RaiseBeforeNavigate2(browser, nullptr, true);
    Deliver();
    EXPECT_EQ(delivered, std::vector<Shown>{(Shown{"http://shop.example/", "Shop", "bob", "pw1"})});

    // The copy is a copy: it cannot be written, and later changes to the page do not reach it.
    auto copy = LoginPage("http://shop.example/", "Shop", "bob", "pw1")->FrozenCopy();
    EXPECT_FALSE(copy->forms[0]->elements[0]->SetValue("x"));
    auto live = LoginPage("http://shop.example/", "Shop", "bob", "pw1");
    auto before = live->FrozenCopy();
    ElementOf(live, 0, 0)->value = "changed";
    EXPECT_EQ(before->forms[0]->elements[0]->value, "bob");
}

TEST_F(Capture, ASecondLoginWhileTheEditorIsOpenIsNotCaptured) {
    StartOn(LoginPage("http://shop.example/", "Shop", "bob", "pw1"));
    rig.model.RaiseBeforeNavigate2(browser); // the first login: its message waits in the queue
    rig.host.editorOpen = true;              // the editor opened from somewhere else meanwhile
    browser->document = LoginPage("http://mail.example/", "Mail", "carol", "pw2");
    rig.model.RaiseBeforeNavigate2(browser);
    Deliver();
    // Only the first login's message goes, and the values it finds are still the first login's.
    EXPECT_EQ(rig.host.receiver.received, 1);
    EXPECT_EQ(delivered, std::vector<Shown>{(Shown{"http://shop.example/", "Shop", "bob", "pw1"})});
}

} // namespace
