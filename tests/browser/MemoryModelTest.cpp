// The in-memory browser: loading a description, and the provider rules it keeps.
#include "FakeTrackerHost.h"
#include "uCodePage.h"
#include "uMemoryBrowserJson.h"

#include <gtest/gtest.h>

namespace {

// The data folder comes from the VORKEY_BROWSER_TEST_DATA build definition.
const std::string Fixture = std::string(VORKEY_BROWSER_TEST_DATA) + "/two_sites.json";

// The model holds its text in the current code page, so expected strings written in UTF-8 are
// converted the same way before they are compared.
std::string Cp(const char* utf8) {
    return CodePage::Current().FromUtf8(utf8).value();
}

TEST(MemoryModelJson, TheFixtureDescribesWindowsBrowsersAndPages) {
    TMemoryBrowserModel model;
    std::string error;
    ASSERT_TRUE(LoadMemoryBrowserModelFile(Fixture, model, error)) << error;

    std::vector<std::string> classes;
    // ZOrder lists the windows from the top down, so the Notepad window comes first.
    for (WindowHandle w : model.ZOrder())
        classes.push_back(model.ClassOf(w));
    EXPECT_EQ(classes, (std::vector<std::string>{"Notepad", "IEFrame", "IEFrame", "IEFrame"}));
    EXPECT_EQ(model.ZOrder().front(), model.Window("notes"));
    // A window that holds no browser gives a null browser.
    EXPECT_EQ(model.Browser("notes"), nullptr);

    // The shell window collection holds the browsers in list order.
    ASSERT_EQ(model.Shell().items.size(), 3u);
    EXPECT_EQ(model.Shell().items[0], UnknownPtr(model.Browser("files")));
    EXPECT_EQ(model.Shell().items[2], UnknownPtr(model.Browser("news")));
    // Zero means the folder window has no DocObjectView child, which is why it shows no HTML page.
    EXPECT_EQ(model.FindChildWindow(model.Window("files"), DocObjectViewClass), 0u);

    MemoryDocumentPtr mail = model.Browser("mail")->Html();
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->title, Cp("메일 로그인"));
    EXPECT_EQ(ElementOf(mail, 0, 0)->attributes.at("label"), Cp("아이디"));
    // The frame count is reported on its own, apart from the embeddings list. Here the mail page
    // reports 2 and embeds a plug-in first.
    EXPECT_EQ(mail->frameCount, std::optional<std::int32_t>(2));
    ASSERT_EQ(mail->embeddings.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<TMemoryObject>(mail->embeddings[0])->kind, "Shockwave Flash");

    MemoryDocumentPtr news = model.Browser("news")->Html();
    // The news page mixes odd shapes: a form position with no form, a form without an element
    // list, an element whose Value read fails, and a frame whose Document read fails.
    EXPECT_EQ(news->forms[0], nullptr);
    EXPECT_FALSE(news->forms[1]->hasElements);
    EXPECT_EQ(ElementOf(news, 2, 0)->failing, std::set<std::string>{"Value"});
    EXPECT_EQ(std::dynamic_pointer_cast<TMemoryBrowser>(news->embeddings[0])->failing,
              std::set<std::string>{"Document"});
}

TEST(MemoryModelJson, TheTrackerRunsOnTheFixture) {
    TrackerRig rig;
    rig.host.AddSite("http://news.example/", "reader", "r-pw");
    std::string error;
    ASSERT_TRUE(LoadMemoryBrowserModelFile(Fixture, rig.model, error)) << error;
    TFBrowser& t = rig.Start();
    // The folder window is the top-most browser frame; the first HTML one below it is current.
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(rig.model.Browser("mail")));
    EXPECT_EQ(rig.host.currentUrl, "http://mail.example/login");
    // The count matches the three browsers held by the shell collection.
    EXPECT_EQ(rig.Sinks(), 3);

    // The news page is a stored site: its login form sits in the frame behind the unreadable one, and
    // the page's own forms are odd; the scan goes past all of it without finding the fields.
    rig.model.Activate(rig.model.Window("news"));
    EXPECT_EQ(t.CurrentBrowser, BrowserPtr(rig.model.Browser("news")));
    EXPECT_TRUE(rig.host.siteFound);
    EXPECT_FALSE(t.IdFound || t.PwdFound);
    EXPECT_EQ(rig.host.popUps, 0);
}

TEST(MemoryModelJson, MistakesAreNamedWithTheirPlace) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each message starts with the path to the faulty node, which goes down through lists by index
    // and objects by key.
    const Case cases[] = {
        {"{", "not JSON"},
        {"[]", "model: not an object"},
        {R"({"window": []})", "model: unknown key \"window\""},
        {R"({"windows": {}})", "model: \"windows\" is not a list"},
        {R"({"windows": [{"view": "html"}]})", "windows[0]: a window without a browser needs a \"class\""},
        {R"({"windows": [{"browser": {}, "view": "tabs"}]})", "windows[0]: unknown view \"tabs\""},
        {R"({"windows": [{"browser": {"document": {"forms": [{"elements": [{"type": 1}]}]}}}]})",
         "windows[0].browser.document.forms[0].elements[0]: \"type\" is not a text"},
        {R"({"windows": [{"browser": {"document": {"forms": [{"element": []}]}}}]})",
         "windows[0].browser.document.forms[0]: unknown key \"element\""},
        {R"({"windows": [{"browser": {"fail": ["Title"]}}]})", "windows[0].browser: cannot fail on \"Title\""},
        {R"({"windows": [{"browser": {"document": {"frames": [{"document": {"frameCount": -1}}]}}}]})",
         "windows[0].browser.document.frames[0].document: \"frameCount\" is not a count"},
        {R"({"shell": {"fail": ["Count", "Create", "Open"]}})", "shell: cannot fail on \"Open\""},
    };
    for (const Case& c : cases) {
        TMemoryBrowserModel model;
        std::string error;
        EXPECT_FALSE(LoadMemoryBrowserModel(QByteArray(c.json), model, error)) << c.json;
        // Only the prefix is compared, so a message may carry further detail after the place and
        // the problem.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.json << " -> " << error;
    }
    TMemoryBrowserModel model;
    std::string error;
    // A file that cannot be read is reported with its name in the error.
    EXPECT_FALSE(LoadMemoryBrowserModelFile(Fixture + ".missing", model, error));
    EXPECT_NE(error.find("two_sites.json.missing"), std::string::npos);
}

TEST(MemoryModelJson, ShellFailuresAndAnEmptyModel) {
    TMemoryBrowserModel model;
    std::string error;
    // "Create" and "Count" are accepted here, while "Open" is rejected in the cases above. Create
    // becomes a model flag, and Count is kept on the shell collection.
    ASSERT_TRUE(LoadMemoryBrowserModel(R"({"shell": {"fail": ["Create", "Count"]}})", model, error)) << error;
    EXPECT_TRUE(model.failCreate);
    EXPECT_EQ(model.Shell().failing, std::set<std::string>{"Count"});
    std::shared_ptr<IShellWindows> shell;
    // The create failure makes the shell collection unavailable.
    EXPECT_FALSE(model.CreateShellWindows(shell));
    // With no windows described, the search for a browser frame finds nothing and gives 0.
    EXPECT_EQ(model.FindWindow(BrowserFrameClass), 0u);
}

TEST(MemoryModel, ScanBracketsHoldWritesUntilTheOuterEnd) {
    auto page = LoginPage("http://a.example/");
    auto element = ElementOf(page, 0, 0);
    // Scans nest: two begins need two ends before the buffered writes are applied.
    ASSERT_TRUE(page->BeginScan());
    ASSERT_TRUE(page->BeginScan());
    EXPECT_TRUE(element->SetValue("x"));
    EXPECT_EQ(element->value, "");
    page->EndScan();
    EXPECT_EQ(element->value, "");
    page->EndScan();
    EXPECT_EQ(element->value, "x");
    // The buffered write counts once, when it lands.
    EXPECT_EQ(element->writes, 1);
    // Outside a scan a write lands at once.
    EXPECT_TRUE(element->SetValue("y"));
    EXPECT_EQ(element->value, "y");
}

} // namespace
