// The page scan: login forms and fields found, filled and captured over documents and frames.
#include "FakeTrackerHost.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// This is the single address stored in SetUp. Pages and the main window use it so that the lookup
// finds alice and s3cret.
const char* const StoredUrl = "http://site.example/login";

// A tracker in manual mode (no events, no scan of its own); a stored site; scans are run by hand.
class Scan : public ::testing::Test {
protected:
    void SetUp() override {
        // This change and the site must come before Start, because the tracker is built on the
        // host as it is configured then.
        rig.host.state.Config.Automatic = false;
        rig.host.AddSite(StoredUrl, "alice", "s3cret");
        rig.Start();
    }
    // A browser showing the document; the main window shows the stored site or another address.
    MemoryBrowserPtr Show(const MemoryDocumentPtr& document, bool stored = true) {
        // Every call adds a new browser to the model. The lookup is skipped when the address is
        // already shown, and the earlier site data stays.
        auto browser = rig.model.AddBrowser(document);
        rig.host.SetCurrentUrl(stored ? StoredUrl : "http://elsewhere.example/");
        return browser;
    }
    TFBrowser& T() { return *rig.tracker; }
    // Flattens the values of all of the document's elements in AllElements order, so a whole page
    // can be compared in one expectation.
    static std::vector<std::string> Values(const MemoryDocumentPtr& document) {
        std::vector<std::string> values;
        for (const MemoryElementPtr& e : document->AllElements())
            values.push_back(e->value);
        return values;
    }

    TrackerRig rig;
};

struct Field {
    const char* type;
    const char* name;
    const char* typed; // what the user typed into it
};

struct PageCase {
    const char* label;
    std::vector<Field> fields; // one form
    bool idFound, pwdFound;    // detect
    // Values of every element in form order after a fill scan, compared through Values.
    std::vector<std::string> afterFill;
    const char *capturedId, *capturedPwd;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.label;
}

// The page sits at the stored address and its fields already hold what the user typed.
MemoryDocumentPtr OneForm(const std::vector<Field>& fields) {
    std::vector<MemoryElementPtr> elements;
    for (const Field& f : fields)
        elements.push_back(MakeElement(f.type, f.name, f.typed));
    return MakeDocument(StoredUrl, "Login", {MakeForm(elements)});
}

class PageShapes : public Scan, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageShapes, DetectFillAndCapture) {
    const PageCase& c = GetParam();

    auto page = OneForm(c.fields);
    auto browser = Show(page);
    T().ScanBrowser(browser, smDetect);
    EXPECT_EQ(T().IdFound, c.idFound);
    EXPECT_EQ(T().PwdFound, c.pwdFound);
    // In every case here the button comes on only when both fields were found.
    EXPECT_EQ(rig.host.fillEnabled, c.idFound && c.pwdFound);

    T().ScanBrowser(browser, smFill);
    EXPECT_EQ(Values(page), c.afterFill);
    EXPECT_FALSE(T().IdFound || T().PwdFound); // only a detect scan sets them

    // Capture reads what the user typed (a fresh copy of the page).
    auto typedPage = OneForm(c.fields);
    // A fresh copy is needed because the fill has replaced the typed values with the stored ones.
    browser->document = typedPage;
    // Cleared so that a value left from an earlier scan cannot satisfy the expectation.
    T().CapturedId = "";
    T().CapturedPwd = "";
    T().ScanBrowser(browser, smCapture);
    EXPECT_EQ(T().CapturedId, c.capturedId);
    EXPECT_EQ(T().CapturedPwd, c.capturedPwd);
}

// For example, a lone password field gives pwdFound but not idFound, gets "s3cret" on fill, and is
// captured as "pw1" with an empty ID. With "TEXT" the ID field is never counted, so "bob" stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageShapes,
    ::testing::Values(PageCase{"id and password",
                               {{"text", "userid", "bob"}, {"password", "passwd", "pw1"}, {"submit", "login", "Go"}},
                               true,
                               true,
                               {"alice", "s3cret", "Go"},
                               "bob",
                               "pw1"},
                      PageCase{"three text fields: no login form",
                               {{"text", "userid", "bob"},
                                {"text", "email", "b@x"},
                                {"text", "phone", "1"},
                                {"password", "passwd", "pw1"}},
                               false,
                               false,
                               {"bob", "b@x", "1", "pw1"},
                               "",
                               ""},
                      PageCase{
                          "lone password field", {{"password", "passwd", "pw1"}}, false, true, {"s3cret"}, "", "pw1"},
                      PageCase{"search and answer are no login words",
                               {{"text", "search", "x"}, {"text", "q", "y"}, {"password", "answer", "z"}},
                               false,
                               false,
                               {"x", "y", "z"},
                               "",
                               ""},
                      PageCase{"a type in capitals is no text field",
                               {{"TEXT", "userid", "bob"}, {"password", "passwd", "pw1"}},
                               false,
                               true,
                               {"bob", "s3cret"},
                               "",
                               "pw1"},
                      PageCase{"only the name is tested",
                               {{"text", "", "bob"}, {"password", "", "pw1"}},
                               false,
                               false,
                               {"bob", "pw1"},
                               "",
                               ""}),
    [](const auto& info) {
        // Test parameter names may hold only letters, digits and underscores, so every other
        // character becomes '_'. For example, "id and password" turns into "id_and_password".
        std::string name;
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Both names are empty while the id and label attributes carry login words. The fill writes
// nothing, which shows that only the name attribute is tested.
TEST_F(Scan, OtherAttributesAreNeverLookedAt) {
    auto id = MakeElement("text", "", "bob");
    id->attributes = {{"id", "userid"}, {"label", "User ID"}};
    auto pwd = MakeElement("password", "", "pw1");
    pwd->attributes = {{"id", "passwd"}};
    auto page = MakeDocument(StoredUrl, "Login", {MakeForm({id, pwd})});
    auto browser = Show(page);
    T().ScanBrowser(browser, smFill);
    EXPECT_EQ(Values(page), (std::vector<std::string>{"bob", "pw1"}));
    EXPECT_EQ(id->writes + pwd->writes, 0);
}

TEST_F(Scan, EveryLoginFormOfEveryFrameIsFilled) {
    auto top =
        MakeDocument(StoredUrl, "Frames", {},
                     {MakeFrame(LoginPage("http://site.example/a")), MakeFrame(LoginPage("http://site.example/b"))});
    auto browser = Show(top);
    T().ScanBrowser(browser, smDetect);
    EXPECT_TRUE(T().IdFound && T().PwdFound);
    EXPECT_TRUE(rig.host.fillEnabled);
    // There are two login forms in two frames, yet one detect scan leads to a single pop-up.
    EXPECT_EQ(rig.host.popUps, 1);

    T().ScanBrowser(browser, smFill);
    // Each frame gets the stored credentials, and its submit value is kept.
    for (const UnknownPtr& object : top->embeddings) {
        auto frame = std::dynamic_pointer_cast<TMemoryBrowser>(object)->Html();
        EXPECT_EQ(Values(frame), (std::vector<std::string>{"alice", "s3cret", "Log in"}));
    }
}

TEST_F(Scan, CaptureKeepsTheLastFieldsInWalkOrder) {
    // The page's own form first, then the frame: the frame's fields come last, an empty one included.
    auto top = MakeDocument(StoredUrl, "Two forms", {LoginPage("", "", "first", "pw-first")->forms[0]},
                            {MakeFrame(LoginPage("http://site.example/frame", "", "second", ""))});
    // The page is shown at an address with no stored site, so capture does not depend on a stored
    // site.
    auto browser = Show(top, false);
    T().ScanBrowser(browser, smCapture);
    // A later field overwrites an earlier one even when it is empty, which is why the password
    // ends up "".
    EXPECT_EQ(T().CapturedId, "second");
    EXPECT_EQ(T().CapturedPwd, "");
}

TEST_F(Scan, AFrameThatCannotBeReadEndsOnlyItsParentsFrames) {
    auto deep = LoginPage("http://site.example/deep");
    auto unreadable = MakeFrame(LoginPage("http://other.example/"));
    unreadable->failing = {"Document"};
    // Layout: the page's own form, then a middle frame (own form, an unreadable frame, then deep),
    // then a last frame.
    auto middle =
        MakeDocument("http://site.example/middle", "", {LoginPage("")->forms[0]}, {unreadable, MakeFrame(deep)});
    auto last = LoginPage("http://site.example/last");
    auto top = MakeDocument(StoredUrl, "", {LoginPage("")->forms[0]}, {MakeFrame(middle), MakeFrame(last)});

    T().ScanBrowser(Show(top), smFill);
    EXPECT_EQ(Values(top)[0], "alice");    // the page's own form
    EXPECT_EQ(Values(middle)[0], "alice"); // the parent's own forms are done before its frames
    EXPECT_EQ(Values(deep)[0], "");        // behind the unreadable frame: not reached
    EXPECT_EQ(Values(last)[0], "alice");   // the enclosing walk goes on
    // A count of zero shows that the deep document was never even opened.
    EXPECT_EQ(deep->scansBegun, 0);
}

// Each embedding, plug-in or frame, takes one round of the frame walk. Without a frame count the
// walk gets one round, so a plug-in placed first uses it up. A count of 2 reaches the frame, and a
// count of 5 stops when the two embeddings run out.
TEST_F(Scan, EveryEmbeddedObjectUsesUpOneFrameRound) {
    struct Case {
        const char* label;
        bool pluginFirst;
        std::optional<std::int32_t> frameCount;
        bool frameFilled;
    };
    for (Case c : {Case{"frame before plug-in", false, std::nullopt, true},
                   Case{"plug-in before frame: the one round goes to the plug-in", true, std::nullopt, false},
                   Case{"plug-in before frame, both counted", true, 2, true},
                   Case{"more frames counted than embedded: the enumeration runs dry", false, 5, true}}) {
        auto framePage = LoginPage("http://site.example/frame");
        UnknownPtr plugin = std::make_shared<TMemoryObject>("Shockwave Flash");
        UnknownPtr frame = MakeFrame(framePage);
        auto inner = MakeDocument("http://site.example/inner", "", {},
                                  c.pluginFirst ? std::vector<UnknownPtr>{plugin, frame}
                                                : std::vector<UnknownPtr>{frame, plugin});
        // nullopt means the document reports no frame count.
        inner->frameCount = c.frameCount;
        // The document sits in a frame of the page, before a sibling frame: whatever ends its own frame
        // walk, running dry included, leaves the page's walk going on.
        auto sibling = LoginPage("http://site.example/sibling");
        auto top = MakeDocument(StoredUrl, "", {}, {MakeFrame(inner), MakeFrame(sibling)});
        T().ScanBrowser(Show(top), smFill);
        EXPECT_EQ(Values(framePage)[0] == "alice", c.frameFilled) << c.label;
        EXPECT_EQ(Values(sibling)[0], "alice") << c.label;
    }
}

TEST_F(Scan, AFailureEndsTheDocumentsFormsButKeepsWhatWasDone) {
    auto page = MakeDocument(StoredUrl, "", {LoginPage("")->forms[0], LoginPage("")->forms[0]},
                             {MakeFrame(LoginPage("http://site.example/frame"))});
    // The password of the first form cannot be written, so the fill stops in that form after the
    // ID has been set.
    ElementOf(page, 0, 1)->failing = {"SetValue"};
    auto frame = std::dynamic_pointer_cast<TMemoryBrowser>(page->embeddings[0])->Html();

    T().ScanBrowser(Show(page), smFill);
    EXPECT_EQ(ElementOf(page, 0, 0)->value, "alice"); // written before the failure: stays
    EXPECT_EQ(ElementOf(page, 1, 0)->value, "");      // the next form is not looked at
    EXPECT_EQ(Values(frame)[0], "alice");             // the frames still are
    // Every document scanned was bracketed, the one that failed included.
    EXPECT_EQ(page->scansBegun, 1);
    EXPECT_EQ(page->scansEnded, 1);
    EXPECT_EQ(frame->scansBegun, frame->scansEnded);
}

TEST_F(Scan, FormsAndElementsThatAreAbsentOrFail) {
    struct Case {
        const char* label;
        std::function<void(const MemoryDocumentPtr&)> spoil;
        bool secondFormFilled;
    };
    // Each case spoils only the first of two login forms. The flag tells whether the scan went on
    // to the second form: positions that are absent are skipped, and read failures stop the
    // document's forms.
    const Case cases[] = {
        {"a position without form is skipped", [](auto& d) { d->forms.insert(d->forms.begin(), nullptr); }, true},
        {"a position without element is skipped",
         [](auto& d) { d->forms[0]->elements.insert(d->forms[0]->elements.begin(), nullptr); }, true},
        {"a form without element list is no login form", [](auto& d) { d->forms[0]->hasElements = false; }, true},
        {"a form whose elements cannot be read ends the forms", [](auto& d) { d->forms[0]->failing = {"Elements"}; },
         false},
        {"an element without name ends the forms", [](auto& d) { d->forms[0]->elements[0]->failing = {"Name"}; },
         false},
        {"a form that cannot count ends the forms", [](auto& d) { d->forms[0]->failing = {"Length"}; }, false},
    };
    for (const Case& c : cases) {
        auto page = MakeDocument(StoredUrl, "", {LoginPage("")->forms[0], LoginPage("")->forms[0]});
        // Taken before spoiling, so the nullptr inserted at the front cannot shift which form is
        // checked.
        MemoryFormPtr second = page->forms[1];
        c.spoil(page);
        T().ScanBrowser(Show(page), smFill);
        EXPECT_EQ(second->elements[0]->value == "alice", c.secondFormFilled) << c.label;
    }
}

TEST_F(Scan, DocumentsThatCannotBeScanned) {
    // A frame, then its sibling, inside a frame of the page that has a later frame of its own.
    struct Case {
        const char* label;
        std::function<void(const MemoryBrowserPtr&)> spoil;
        bool siblingFilled;
    };
    const Case cases[] = {
        {"a frame whose document cannot be read ends its parent's frames",
         [](const MemoryBrowserPtr& f) { f->failing = {"Document"}; }, false},
        {"a frame that shows no HTML page ends its parent's frames",
         [](const MemoryBrowserPtr& f) { f->document = std::make_shared<TMemoryObject>("pdf"); }, false},
        {"a frame whose document cannot be opened for a scan ends its parent's frames",
         [](const MemoryBrowserPtr& f) { f->Html()->failing = {"BeginScan"}; }, false},
        {"a frame that shows nothing is passed over", [](const MemoryBrowserPtr& f) { f->document = nullptr; }, true},
    };
    for (const Case& c : cases) {
        auto spoiledPage = LoginPage("http://site.example/a");
        auto spoiled = MakeFrame(spoiledPage);
        auto sibling = LoginPage("http://site.example/b");
        auto middle = MakeDocument("http://site.example/middle", "", {LoginPage("")->forms[0]},
                                   {spoiled, MakeFrame(sibling)});
        auto last = LoginPage("http://site.example/last");
        auto top = MakeDocument(StoredUrl, "", {}, {MakeFrame(middle), MakeFrame(last)});
        c.spoil(spoiled);
        T().ScanBrowser(Show(top), smFill);
        EXPECT_EQ(Values(spoiledPage)[0], "") << c.label;
        EXPECT_EQ(Values(middle)[0], "alice") << c.label; // the parent's own forms come first
        EXPECT_EQ(Values(sibling)[0] == "alice", c.siblingFilled) << c.label;
        EXPECT_EQ(Values(last)[0], "alice") << c.label; // the enclosing walk goes on
        // Begun and ended match in every case, 0 and 0 when BeginScan itself fails.
        EXPECT_EQ(spoiledPage->scansEnded, spoiledPage->scansBegun) << c.label;
    }

    // A browser with no HTML document, or none at all: nothing found, the button logic still runs.
    for (UnknownPtr shown : {UnknownPtr(std::make_shared<TMemoryObject>("pdf")), UnknownPtr()}) {
        // Both the button and the found flags start on, so the test shows that the detect scan
        // clears them.
        rig.host.fillEnabled = true;
        T().IdFound = T().PwdFound = true;
        auto browser = rig.model.AddBrowser(shown);
        rig.host.SetCurrentUrl(StoredUrl);
        T().ScanBrowser(browser, smDetect);
        EXPECT_FALSE(T().IdFound || T().PwdFound);
        EXPECT_FALSE(rig.host.fillEnabled);
    }
    T().IdFound = true;
    // A null browser also clears the found flags.
    T().ScanBrowser(nullptr, smDetect);
    EXPECT_FALSE(T().IdFound);
}

TEST_F(Scan, WritesLandTogetherAtTheEndOfTheScan) {
    auto page = LoginPage(StoredUrl);
    auto browser = Show(page);
    ASSERT_TRUE(page->BeginScan());
    // ScanBrowser opens and closes its own bracket inside the test's open one, so nothing lands
    // before the outer EndScan.
    T().ScanBrowser(browser, smFill); // nested inside an open bracket: the writes wait for the outer end
    EXPECT_EQ(Values(page)[0], "");
    page->EndScan();
    EXPECT_EQ(Values(page), (std::vector<std::string>{"alice", "s3cret", "Log in"}));
}

TEST_F(Scan, FillButtonAndPopUp) {
    struct Case {
        const char* label;
        bool stored, noPopup;
        MemoryDocumentPtr page;
        bool enabled;
        int popUps;
        const char* shown; // the address the main window shows
    };
    // quiet.example must never pop up; blank.example holds an empty ID and password.
    rig.host.AddSite("http://quiet.example/", "carol", "pw", true);
    rig.host.AddSite("http://blank.example/", "", "");
    const Case cases[] = {
        {"stored site with a login form", true, false, LoginPage(StoredUrl), true, 1, StoredUrl},
        {"stored site that must not pop up", true, true, LoginPage("http://quiet.example/"), true, 0,
         "http://quiet.example/"},
        {"no stored site", false, false, LoginPage("http://elsewhere.example/"), false, 0, "http://elsewhere.example/"},
        {"stored site, password field only", true, false, OneForm({{"password", "pw", ""}}), false, 0, StoredUrl},
        {"stored site with neither ID nor password", true, false, LoginPage("http://blank.example/"), false, 0,
         "http://blank.example/"},
    };
    for (const Case& c : cases) {
        auto browser = rig.model.AddBrowser(c.page);
        rig.host.SetCurrentUrl(c.shown);
        // Forced on so the expectation reflects only what the detect scan decides.
        rig.host.fillEnabled = true;
        rig.host.popUps = 0;
        T().ScanBrowser(browser, smDetect);
        // The button stays off with a password field alone, and on a site whose stored ID and
        // password are both empty, even though a login form is there.
        EXPECT_EQ(rig.host.fillEnabled, c.enabled) << c.label;
        EXPECT_EQ(rig.host.popUps, c.popUps) << c.label;

        // A fill leaves the button as it was.
        rig.host.fillEnabled = true;
        T().ScanBrowser(browser, smFill);
        EXPECT_TRUE(rig.host.fillEnabled) << c.label;
        rig.host.fillEnabled = false;
        T().ScanBrowser(browser, smFill);
        EXPECT_FALSE(rig.host.fillEnabled) << c.label;
    }
}

TEST_F(Scan, AnEmptyIdIsWrittenAsEmptyText) {
    rig.host.AddSite("http://noid.example/", "", "only-pw");
    auto page = LoginPage("http://noid.example/", "", "typed", "");
    auto browser = rig.model.AddBrowser(page);
    rig.host.SetCurrentUrl("http://noid.example/");
    T().ScanBrowser(browser, smFill);
    // The empty stored ID overwrites the typed "typed" with "", while the password gets "only-pw".
    EXPECT_EQ(Values(page), (std::vector<std::string>{"", "only-pw", "Log in"}));
}

} // namespace
