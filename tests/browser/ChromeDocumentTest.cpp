// Documents of the real browser's provider through the browser interface: what a scan reads and
// writes, what makes a round trip, types, frozen copies and replies that break the contract.
#include "ChromeRig.h"
#include "uBrowserMessages.h"

#include <gtest/gtest.h>

namespace {

using namespace fake;

// The address tab 1 shows in the hello; the top documents of the tests use it too.
const char* const SiteUrl = "http://www.site.com/login";

// One tab showing the documents; the interface used as the tracker uses it.
struct DocumentRig : ChromeRig {
    // Connects, stores each document for tab 1 on the fake extension, then sends the hello, so tab
    // 1 is announced with its documents already in place.
    explicit DocumentRig(const std::vector<QJsonObject>& docs) {
        Connect();
        for (const QJsonObject& doc : docs)
            Ext().SetDoc(1, doc);
        Send(Hello({Tab(1, SiteUrl, "Login")}, 1));
    }
    // Walks the chain the tracker takes: forms collection, form by index, element by index, each
    // result queried for the next interface. Any failed call or query gives nullptr, so a test can
    // assert on it instead of crashing.
    static std::shared_ptr<IHTMLInputElement> ElementAt(const DocumentPtr& doc, int form, int element) {
        std::shared_ptr<IHTMLElementCollection> forms;
        UnknownPtr formObject, elementObject;
        if (!doc->get_forms(forms) || !forms->item(form, formObject))
            return nullptr;
        auto asForm = QueryAs<IHTMLFormElement>(formObject);
        if (!asForm || !asForm->Item(element, elementObject))
            return nullptr;
        return QueryAs<IHTMLInputElement>(elementObject);
    }
    // The frame browsers a document hands out, in container order.
    static std::vector<BrowserPtr> Frames(const DocumentPtr& doc) {
        // An empty list comes back when the document offers no container or enumeration fails, as
        // well as when there are no frames.
        std::vector<BrowserPtr> frames;
        auto container = QueryAs<IOleContainer>(doc);
        std::shared_ptr<IEnumUnknown> objects;
        UnknownPtr object;
        if (container && container->EnumObjects(objects))
            while (objects->Next(object))
                frames.push_back(QueryAs<IWebBrowser2>(object));
        return frames;
    }
    // A null frame or a failed get_Document gives nullptr rather than an error.
    static DocumentPtr DocumentOfFrame(const BrowserPtr& frame) {
        UnknownPtr object;
        return frame && frame->get_Document(object) ? QueryAs<IHTMLDocument2>(object) : nullptr;
    }
};

// Each case puts one element of its DOM type into a single form. Email, tel, url, search and
// number come back as "text", while the other types pass through unchanged, including case
// variants and types the table does not map. The whole loop runs inside one scan, so all fourteen
// reads cost a single read request.
TEST(ChromeDocument, TypesReadAsTheScanExpects) {
    const struct {
        const char* dom;
        const char* seen;
    } cases[] = {
        {"email", "text"},        {"tel", "text"},
        {"url", "text"},          {"search", "text"},
        {"number", "text"},       {"text", "text"},
        {"password", "password"}, {"hidden", "hidden"},
        {"submit", "submit"},     {"select-one", "select-one"},
        {"textarea", "textarea"}, {"TEXT", "TEXT"},
        {"Email", "Email"},       {"date", "date"},
    };
    std::vector<QJsonObject> elements;
    for (const auto& c : cases)
        elements.push_back(Element(c.dom, "f"));
    DocumentRig rig({Doc(0, SiteUrl, {Form(elements)})});
    DocumentPtr doc = rig.DocumentOf(1);
    ASSERT_TRUE(doc && doc->BeginScan());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string type;
        auto element = rig.ElementAt(doc, 0, static_cast<int>(i));
        ASSERT_TRUE(element && element->Type(type)) << cases[i].dom;
        EXPECT_EQ(type, cases[i].seen) << cases[i].dom;
    }
    doc->EndScan();
    EXPECT_EQ(rig.Ext().Requests("read").size(), 1u);
}

// Each case uses its text both as name and as value, so the read path and the write path are
// checked against the same bytes.
TEST(ChromeDocument, TextsReachTheScanAsCodePageBytes) {
    const struct {
        const char* utf8;
        std::string bytes;
    } cases[] = {
        {"plain", "plain"},
        {"홍길동", "\xC8\xAB\xB1\xE6\xB5\xBF"},
        {"ab😀한", "ab?\xC7\xD1"}, // a character code page 949 cannot hold becomes "?"
        {"ก", "?"},
        {"", ""},
    };
    std::vector<QJsonObject> elements;
    for (const auto& c : cases)
        elements.push_back(Element("text", c.utf8, c.utf8));
    // The title carries an emoji so the title path also shows a character the code page lacks.
    DocumentRig rig({Doc(0, SiteUrl, {Form(elements)}, {}, "제목 😀")});
    DocumentPtr doc = rig.DocumentOf(1);
    ASSERT_TRUE(doc && doc->BeginScan());
    std::string text;
    EXPECT_TRUE(doc->get_title(text));
    // The expected title is built from a string that already has a question mark where the emoji
    // was.
    EXPECT_EQ(text, Page("제목 ?"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto element = rig.ElementAt(doc, 0, static_cast<int>(i));
        ASSERT_TRUE(element);
        EXPECT_TRUE(element->Name(text));
        EXPECT_EQ(text, cases[i].bytes) << cases[i].utf8;
        EXPECT_TRUE(element->Value(text));
        EXPECT_EQ(text, cases[i].bytes) << cases[i].utf8;
        // Written back, the bytes are the page's text again (but for what the code page could not hold).
        EXPECT_TRUE(element->SetValue(cases[i].bytes));
    }
    doc->EndScan();
    // All writes made during the scan leave as one write request at EndScan, listed in element
    // order. Entries 1 and 2 show the bytes turned back into the page's text, with the unholdable
    // character still a question mark.
    const QJsonArray written = rig.Ext().Requests("write").at(0).value("writes").toArray();
    ASSERT_EQ(written.size(), static_cast<qsizetype>(std::size(cases)));
    EXPECT_EQ(written[1].toObject().value("value").toString(), QString("홍길동"));
    EXPECT_EQ(written[2].toObject().value("value").toString(), QString("ab?한"));
    // A byte that is no character of the code page goes as U+FFFD.
    EXPECT_EQ(chromemsg::FromPageText("a\xFF"), "a\xEF\xBF\xBD");
}

// Follows one document through tab-given address and title, a nested scan that batches, single
// accesses outside a scan, a frame reached through the container, and an element whose frame has
// changed page.
TEST(ChromeDocument, AScanReadsOnceAndWritesOnceOutsideItEveryAccessIsARoundTrip) {
    DocumentRig rig({Doc(0, SiteUrl, {LoginForm("old", "old")}, {5}, "Login"),
                     Doc(5, "http://www.site.com/frame", {Form({Element("text", "q", "한글")})}, {}, "Frame")});
    DocumentPtr doc = rig.DocumentOf(1);
    ASSERT_TRUE(doc);
    std::string text;

    // A top page's address and title come from the tab.
    EXPECT_TRUE(doc->get_URL(text));
    EXPECT_EQ(text, SiteUrl);
    EXPECT_TRUE(doc->get_title(text));
    EXPECT_EQ(text, "Login");
    // No request was made, so address and title came from the hello's tab list rather than from a
    // read.
    EXPECT_TRUE(rig.Ext().Requests().empty());

    // Nested brackets: the outermost pair reads once and writes once.
    ASSERT_TRUE(doc->BeginScan());
    // A second BeginScan inside the first must not read again; only the outermost pair reads and
    // writes.
    ASSERT_TRUE(doc->BeginScan());
    auto id = rig.ElementAt(doc, 0, 0);
    auto pwd = rig.ElementAt(doc, 0, 1);
    ASSERT_TRUE(id && pwd);
    EXPECT_TRUE(id->Value(text));
    EXPECT_EQ(text, "old");
    EXPECT_TRUE(id->SetValue("first"));
    EXPECT_TRUE(id->SetValue(Page("홍길동"))); // the later value of an element wins
    EXPECT_TRUE(pwd->SetValue("pw"));
    std::int32_t frameCount = 0;
    std::shared_ptr<IHTMLFramesCollection2> frames;
    ASSERT_TRUE(doc->get_frames(frames) && frames->get_length(frameCount));
    EXPECT_EQ(frameCount, 1);
    // Closing the inner bracket sends nothing, so the next read still answers from the scan's
    // snapshot and gives "old" despite two writes.
    doc->EndScan();
    EXPECT_TRUE(rig.Ext().Requests("write").empty());
    EXPECT_TRUE(id->Value(text)); // still the scan's read: the write has not gone yet
    EXPECT_EQ(text, "old");
    doc->EndScan();
    EXPECT_EQ(rig.Ext().Requests("read").size(), 1u);
    const std::vector<QJsonObject> writes = rig.Ext().Requests("write");
    ASSERT_EQ(writes.size(), 1u);
    const QJsonArray batch = writes[0].value("writes").toArray();
    // The batch has two entries, not three, because the two writes to id collapse to the last one;
    // id comes before pwd.
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch[0].toObject().value("value").toString(), QString("홍길동"));
    EXPECT_EQ(batch[1].toObject().value("value").toString(), "pw");

    // Outside a scan: every read and every write is a round trip of its own.
    rig.Ext().ClearRequests();
    EXPECT_TRUE(id->Value(text));
    EXPECT_EQ(text, Page("홍길동"));
    EXPECT_TRUE(pwd->SetValue("again"));
    EXPECT_EQ(rig.Ext().Requests("read").size(), 1u);
    EXPECT_EQ(rig.Ext().Requests("write").size(), 1u);
    // The write reached the fake extension's stored copy: element 1 of form 0 in frame 0 of tab 1.
    EXPECT_EQ(rig.Ext().Doc(1, 0).value("forms")[0]["elements"][1]["value"].toString(), "again");

    // A frame's address is read from the frame.
    rig.Ext().ClearRequests();
    // The frame walk runs inside a scan; by the check below, reads have gone to frame 0 and then
    // frame 5.
    ASSERT_TRUE(doc->BeginScan());
    std::vector<BrowserPtr> children = rig.Frames(doc);
    doc->EndScan();
    ASSERT_EQ(children.size(), 1u);
    DocumentPtr frame = rig.DocumentOfFrame(children[0]);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->get_URL(text));
    EXPECT_EQ(text, "http://www.site.com/frame");
    EXPECT_EQ(FramesOf(rig.Ext().Requests("read")), (std::vector<int>{0, 5}));
    auto field = rig.ElementAt(frame, 0, 0);
    ASSERT_TRUE(field && field->Value(text));
    EXPECT_EQ(text, Page("한글"));

    // An element of a document that has gone (the frame shows another page now) answers nothing.
    rig.Ext().SetDoc(1, Doc(5, "http://www.site.com/other", {Form({Element("text", "q", "new")})}));
    EXPECT_FALSE(field->Value(text));
    EXPECT_FALSE(field->SetValue("x"));
}

// Frames 5 and 6 point at each other, at the top page, at themselves and twice at the same frame.
// The scan reads each frame once, in the order first met, so the log holds exactly 0, 5, 6.
TEST(ChromeDocument, FramesThatLeadBackUpAreNotWalkedAgain) {
    // Frame 5 lists frame 6, which lists 5 again (and the top page, and itself).
    DocumentRig rig({Doc(0, SiteUrl, {}, {5}), Doc(5, "http://www.site.com/a", {}, {6, 6}),
                     Doc(6, "http://www.site.com/b", {}, {5, 0, 6})});
    // A login for the page's address is registered with the host before the tracker starts.
    rig.host.AddSite(SiteUrl, "alice", "secret");
    TFBrowser& t = rig.Start();
    // Requests made while starting are dropped so only the scan's reads are compared.
    rig.Ext().ClearRequests();
    t.ScanBrowser(t.CurrentBrowser, smDetect);
    EXPECT_EQ(FramesOf(rig.Ext().Requests("read")), (std::vector<int>{0, 5, 6}));
}

// Firefox numbers frames beyond 32 bits; the largest whole number a JSON number holds exactly is taken
// too. Such frames are walked, scanned and filled like any other.
TEST(ChromeDocument, FramesNumberedBeyond32BitsAreWalkedAndFilled) {
    // Inner is 2^53-1, the top of the exact range; the contract test below rejects 2^53. Outer
    // lies past 32 bits but far below that.
    constexpr qint64 Outer = 12884901890, Inner = 9007199254740991;
    DocumentRig rig({Doc(0, SiteUrl, {}, {Outer}), Doc(Outer, "http://www.site.com/a", {}, {Inner}),
                     Doc(Inner, "http://www.site.com/b", {LoginForm()})});
    rig.host.AddSite(SiteUrl, "alice", "secret");
    TFBrowser& t = rig.Start();
    rig.Ext().ClearRequests();
    t.ScanBrowser(t.CurrentBrowser, smDetect);
    std::vector<qint64> read;
    // Frame numbers are taken as 64-bit integers so values above 32 bits compare exactly.
    for (const QJsonObject& request : rig.Ext().Requests("read"))
        read.push_back(request.value("frame").toInteger());
    EXPECT_EQ(read, (std::vector<qint64>{0, Outer, Inner}));
    // The login form sits only in the innermost frame, so finding both fields proves the scan
    // reached it. The fill then writes the user name into element 0 of that frame's first form.
    EXPECT_TRUE(t.IdFound);
    EXPECT_TRUE(t.PwdFound);
    t.ScanBrowser(t.CurrentBrowser, smFill);
    EXPECT_EQ(rig.Ext().Doc(1, Inner).value("forms")[0]["elements"][0]["value"].toString(), "alice");
}

// A page built from already-read documents has no tab behind it. Reads answer from the copy and
// writes are refused, both at the top and in the frame.
TEST(ChromeDocument, AFrozenCopyCanBeReadButNotWritten) {
    std::vector<TChromeDocData> docs(2);
    ASSERT_TRUE(chromemsg::ReadDoc(Doc(0, SiteUrl, {LoginForm("bob", "typed")}, {4}), docs[0]));
    ASSERT_TRUE(chromemsg::ReadDoc(Doc(4, "http://www.site.com/f", {LoginForm("x", "y")}), docs[1]));
    // The top document lists frame 4, which is found among the copies when the frame is opened
    // below.
    auto page = TChromeFrozenPage::Make(docs);
    ASSERT_TRUE(page);
    auto doc = std::make_shared<TChromeDocument>(page, 0);
    ASSERT_TRUE(doc->BeginScan());
    std::string text;
    auto id = DocumentRig::ElementAt(doc, 0, 0);
    ASSERT_TRUE(id && id->Value(text));
    EXPECT_EQ(text, "bob");
    EXPECT_FALSE(id->SetValue("other"));
    std::vector<BrowserPtr> frames = DocumentRig::Frames(doc);
    doc->EndScan();
    ASSERT_EQ(frames.size(), 1u);
    DocumentPtr frame = DocumentRig::DocumentOfFrame(frames[0]);
    ASSERT_TRUE(frame && frame->BeginScan());
    auto inner = DocumentRig::ElementAt(frame, 0, 1);
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->SetValue("z"));
    EXPECT_TRUE(inner->Value(text));
    EXPECT_EQ(text, "y");
    frame->EndScan();

    // A copy without its top page is no copy.
    EXPECT_EQ(TChromeFrozenPage::Make({docs[1]}), nullptr);
}

// Each case changes one thing in a valid document so that its reply breaks one rule of the
// contract. The scan's single read must fail, raise the provider's failed-call counter by exactly
// one and not be retried.
TEST(ChromeDocument, AReplyThatBreaksTheContractFailsTheCall) {
    QJsonObject good = Doc(0, SiteUrl, {LoginForm()});
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject doc = good;
        doc.insert(key, value);
        return doc;
    };
    // Replaces the forms with one form holding only the given element.
    const auto elementWith = [&](const QJsonObject& element) { return with("forms", QJsonArray{Form({element})}); };
    QJsonArray tooManyForms;
    // The loop runs MaxForms+1 times, one form over the limit; with a limit of 2 it appends 3.
    for (std::size_t i = 0; i <= browsermsg::MaxForms; ++i)
        tooManyForms.append(Form({}));
    QJsonObject noForms = good;
    noForms.remove("forms");
    const struct {
        const char* label;
        QJsonObject doc;
    } cases[] = {
        {"no forms", noForms},
        {"forms not a list", with("forms", "many")},
        {"another frame than asked for", with("frame", 3)},
        {"a frame number that is not whole", with("frames", QJsonArray{1.5})},
        {"a negative frame number", with("frames", QJsonArray{-2})},
        {"a frame number beyond 2^53-1", with("frames", QJsonArray{9007199254740992.0})},
        {"a title too long", with("title", QString(browsermsg::MaxTitle + 1, 'x'))},
        {"an origin that is no text", with("origin", 7)},
        {"a document ID too long", with("document", QString(browsermsg::MaxDocumentId + 1, 'd'))},
        {"a value too long", elementWith(Element("text", "userid", QString(browsermsg::MaxValue + 1, 'v')))},
        {"a name too long", elementWith(Element("text", QString(browsermsg::MaxName + 1, 'n')))},
        {"a type too long", elementWith(Element(QString(browsermsg::MaxType + 1, 't'), "userid"))},
        {"an element without a value", elementWith(QJsonObject{{"type", "text"}, {"name", "userid"}})},
        {"too many forms", with("forms", tooManyForms)},
    };
    // Each case gets a fresh rig started without documents, and the broken document is stored
    // after the hello.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DocumentRig rig({});
        rig.Ext().SetDoc(1, c.doc, 0);
        DocumentPtr doc = rig.DocumentOf(1);
        // The counter is read before the scan so the check sees only this call's failure.
        const std::uint64_t failed = rig.provider.Counters().failedCalls;
        EXPECT_FALSE(doc->BeginScan());
        EXPECT_EQ(rig.provider.Counters().failedCalls, failed + 1);
        // Exactly one read request shows the failure came from checking the reply, not from a
        // request that was never made.
        EXPECT_EQ(rig.Ext().Requests("read").size(), 1u);
    }
    // The longest texts the contract allows are taken.
    QJsonObject longest =
        elementWith(Element("text", QString(browsermsg::MaxName, 'n'), QString(browsermsg::MaxValue, 'v')));
    // Name, value and title at exactly their limits pass, so each limit in the cases above is
    // exceeded by one character only.
    longest.insert("title", QString(browsermsg::MaxTitle, 'x'));
    DocumentRig rig({longest});
    EXPECT_TRUE(rig.DocumentOf(1)->BeginScan());
}

} // namespace
