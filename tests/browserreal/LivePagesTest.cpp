// The tracker, the scan and the capture on real pages in headless Chromium and Firefox, through Vorkey's
// extension, vorkey-bridge and the real browser's provider: the field and form rules, frames of the same
// and of other sites, fill on a page that keeps its own state, a hostile page, and the capture.
#include "LiveFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

// The page's own handler of its "cue" input: the test types a word into it, the page acts on it.
QByteArray CueScript(const QByteArray& actions) {
    return "<input name=cue><script>{const cue = document.querySelector('input[name=cue]');"
           "cue.addEventListener('input', () => {const word = cue.value;" +
           actions + "});}</script>";
}

QByteArray PageOf(const QByteArray& title, const QByteArray& body) {
    return "<!DOCTYPE html><html><head><meta charset=utf-8><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

// ---- The field and form rules ----

struct RuleCase {
    const char* what;
    QByteArray body;
    bool idFound, pwdFound, fillEnabled;
    // The page adds its form later, when cued with "add".
    bool late = false;
};

// The same cases in each browser the extension runs in.
class LiveRules : public LiveInEach {};

TEST_P(LiveRules, DetectOnRealPagesFollowsTheFieldAndFormRules) {
    const std::vector<RuleCase> cases = {
        {"a login form with userid and passwd",
         "<form><input type=text name=userid><input type=password name=passwd><input type=submit></form>", true, true,
         true},
        {"three text fields: not a login form",
         "<form><input name=userid><input type=text name=email><input name=phone>"
         "<input type=password name=passwd></form>",
         false, false, false},
        {"only a password field: a login form without an ID", "<form><input type=password name=passwd></form>", false,
         true, false},
        {"search and q are no ID names",
         "<form><input name=search><input name=q><input type=password name=passwd></form>", false, true, false},
        {"answer is no password name", "<form><input name=userid><input type=password name=answer></form>", true, false,
         false},
        {"type email reads as text", "<form><input type=email name=email><input type=password name=passwd></form>",
         true, true, true},
        {"email, tel and text are three text fields",
         "<form><input type=email name=mail><input type=tel name=phone><input name=nick>"
         "<input type=password name=passwd></form>",
         false, false, false},
        {"inputs outside any form are one more form", "<p><input name=userid><input type=password name=passwd></p>",
         true, true, true},
        {"the identifying word only in the element's id",
         "<form><input type=text id=userid><input type=password id=passwd></form>", false, false, false},
        {"an uppercase TYPE attribute reads as the DOM reports it",
         "<form><input TYPE=TEXT name=userid><input TYPE=PASSWORD name=passwd></form>", true, true, true},
        {"a login form the page adds after it loaded",
         "<div id=later></div>" + CueScript("if (word === 'add') document.getElementById('later').innerHTML = "
                                            "'<form><input name=userid><input type=password name=passwd></form>';"),
         true, true, true, true},
    };
    StoreSite(Url("/", "www.rules.test"), "alice", "pw-1");
    for (std::size_t i = 0; i < cases.size(); ++i)
        server_.AddPage("/rule" + QByteArray::number(i), PageOf("Rule " + QByteArray::number(i), cases[i].body));
    ASSERT_NO_FATAL_FAILURE(StartBrowser());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RuleCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const QString url = Url("/rule" + QString::number(i), "www.rules.test");
        const WindowHandle window = Open(url);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(CurrentWindow(), window);
        EXPECT_EQ(host_.currentUrl, url.toStdString());
        ASSERT_TRUE(host_.siteFound);
        if (c.late) {
            // Nothing to find until the page adds its form; then the frame's document completes again.
            EXPECT_FALSE(tracker_->IdFound || tracker_->PwdFound || host_.fillEnabled);
            ASSERT_TRUE(Cue(window, "add")) << chrome_.LastFailure().toStdString();
            EXPECT_TRUE(PumpUntil([&] { return host_.fillEnabled; }));
            EXPECT_GE(events_[window].topCompletes.size(), 2u);
        }
        EXPECT_EQ(tracker_->IdFound, c.idFound);
        EXPECT_EQ(tracker_->PwdFound, c.pwdFound);
        EXPECT_EQ(host_.fillEnabled, c.fillEnabled);
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, LiveRules, testing::Values(BrowserKind::Chromium, BrowserKind::Firefox),
                         BrowserName);

// ---- Frames ----

// A frame with a login form holding values of its own. Its script tells the page server, from the
// frame's own origin, of every input or change event in it, and its fields' values when the top page
// asks ("report").
const QByteArray FramePage = PageOf(
    "Inner", "<form><input name=userid value=own-id><input type=password name=passwd value=own-pw></form><script>"
             "const who = new URLSearchParams(location.search).get('who');"
             "const form = document.forms[0];"
             "const post = (path, data) => fetch(path, {method: 'POST', body: JSON.stringify(data)});"
             "for (const type of ['input', 'change'])"
             "  form.addEventListener(type, e => post('/changed', {who, name: e.target.name}));"
             "addEventListener('message', e => {"
             "  if (e.data === 'report') post('/report', {who, id: form.userid.value, pwd: form.passwd.value});"
             "});</script>");

// The top page asks each of its frames to report when cued with "report".
const QByteArray AskFramesToReport =
    CueScript("if (word === 'report') for (let i = 0; i < frames.length; i++) frames[i].postMessage('report', '*');");

QJsonObject JsonOf(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

class LiveFrames : public LiveInEach {
protected:
    QByteArray Frame(const QByteArray& host, const QByteArray& who) const {
        return "<iframe src='" + Url("/inner?who=" + who, host).toUtf8() + "'></iframe>";
    }
    // The reports of the frames, by who sent them, once all the names given have reported.
    std::map<QString, QJsonObject> Reports(const std::set<QString>& who) {
        std::map<QString, QJsonObject> reports;
        PumpUntil([&] {
            reports.clear();
            for (const PageRequest& request : server_.Requests())
                if (request.method == "POST" && request.path == "/report")
                    reports[JsonOf(request.body).value("who").toString()] = JsonOf(request.body);
            for (const QString& name : who)
                if (!reports.contains(name))
                    return false;
            return true;
        });
        return reports;
    }
};

TEST_P(LiveFrames, ALoginInASameSiteFrameIsFoundAndFilledOneInAnotherSitesFrameIsNeitherReadNorWritten) {
    StoreSite(Url("/", "www.alpha.test"), "alice", "pw-1");
    server_.AddPage("/inner", FramePage);
    // Same origin, same site by the domain key from another host, and another site.
    server_.AddPage("/frames", PageOf("Frames", Frame("www.alpha.test", "same") + Frame("login.alpha.test", "sibling") +
                                                    Frame("www.beta.test", "other") + AskFramesToReport));
    server_.AddPage("/cross", PageOf("Cross", Frame("www.beta.test", "lonely")));
    ASSERT_NO_FATAL_FAILURE(StartBrowser());

    // Only another site's frame holds a login form: nothing is found.
    ASSERT_NE(Open(Url("/cross", "www.alpha.test")), 0u);
    ASSERT_TRUE(host_.siteFound);
    EXPECT_FALSE(tracker_->IdFound);
    EXPECT_FALSE(tracker_->PwdFound);
    EXPECT_FALSE(host_.fillEnabled);

    const WindowHandle window = Open(Url("/frames", "www.alpha.test"));
    ASSERT_NE(window, 0u);
    EXPECT_EQ(events_[window].frameCompletes, 3);
    EXPECT_TRUE(tracker_->IdFound);
    EXPECT_TRUE(tracker_->PwdFound);
    EXPECT_TRUE(host_.fillEnabled);

    ASSERT_NO_FATAL_FAILURE(PressFill());
    ASSERT_TRUE(Cue(window, "report")) << chrome_.LastFailure().toStdString();
    const std::map<QString, QJsonObject> reports = Reports({"same", "sibling", "other"});
    ASSERT_EQ(reports.size(), 3u);
    for (const QString same : {"same", "sibling"}) {
        SCOPED_TRACE(same.toStdString());
        EXPECT_EQ(reports.at(same).value("id").toString().toStdString(), "alice");
        EXPECT_EQ(reports.at(same).value("pwd").toString().toStdString(), "pw-1");
    }
    EXPECT_EQ(reports.at("other").value("id").toString().toStdString(), "own-id");
    EXPECT_EQ(reports.at("other").value("pwd").toString().toStdString(), "own-pw");
    // Events came from the frames that were written, and only from them.
    std::set<QString> changed;
    for (const PageRequest& request : server_.Requests())
        if (request.method == "POST" && request.path == "/changed")
            changed.insert(JsonOf(request.body).value("who").toString());
    EXPECT_EQ(changed, (std::set<QString>{"same", "sibling"}));
}
INSTANTIATE_TEST_SUITE_P(Browsers, LiveFrames, testing::Values(BrowserKind::Chromium, BrowserKind::Firefox),
                         BrowserName);

// ---- Fill ----

class LiveFill : public LiveInEach {};

// Like a page built with a framework: its own state follows the fields' events (the ID on "input", the
// password on "change"), and its login sends that state, not the fields.
TEST_P(LiveFill, APageThatKeepsItsOwnStateSendsTheFilledLoginAndFillNeverSubmits) {
    StoreSite(Url("/", "www.state.test"), "alice", "pw-1");
    server_.AddPage(
        "/app", PageOf("App", "<form id=login action=/never method=post><input name=userid>"
                              "<input type=password name=passwd><button type=submit>Log in</button></form><script>"
                              "const state = {id: '', pwd: '', via: 'fill'};"
                              "const login = document.getElementById('login');"
                              "login.userid.addEventListener('input', e => { state.id = e.target.value; });"
                              "login.passwd.addEventListener('change', e => { state.pwd = e.target.value; });"
                              "login.addEventListener('submit', e => {"
                              "  e.preventDefault(); fetch('/login', {method: 'POST', body: JSON.stringify(state)});"
                              "});</script>" +
                                  CueScript("if (word === 'submit') { state.via = 'cue'; login.requestSubmit(); }")));
    ASSERT_NO_FATAL_FAILURE(StartBrowser());
    const WindowHandle window = Open(Url("/app", "www.state.test"));
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(host_.fillEnabled);

    ASSERT_NO_FATAL_FAILURE(PressFill());
    ASSERT_TRUE(Cue(window, "submit")) << chrome_.LastFailure().toStdString();
    const std::optional<PageRequest> login = WaitForRequest("POST", "/login", "www.state.test");
    ASSERT_TRUE(login);
    const QJsonObject state = JsonOf(login->body);
    EXPECT_EQ(state.value("id").toString().toStdString(), "alice");
    EXPECT_EQ(state.value("pwd").toString().toStdString(), "pw-1");
    // The one login sent is the user's own (cued) one: the fill sent nothing by itself.
    EXPECT_EQ(state.value("via").toString().toStdString(), "cue");
    EXPECT_EQ(CountRequests("POST", "/login"), 1);
    EXPECT_EQ(CountRequests("POST", "/never"), 0);
}

// A page that works against anything reading it: 2,000 forms ahead of its login form (each with three
// text fields, so none is a login form), a form named "forms", an input named "elements" in the login
// form, document.forms replaced by a decoy, and the DOM's getters, setters and dispatch in the page's
// world throwing. Its login form is found and filled all the same; the page's own submission (the
// browser's, not a script's reading) shows what the fields hold.
TEST_P(LiveFill, AHostilePageStillHasItsLoginFormFoundAndFilled) {
    QByteArray body;
    for (int i = 0; i < 2000; ++i)
        body += "<form><input name=userid><input name=username><input name=login></form>";
    body += "<form name=forms></form>"
            "<form id=decoy><input name=userid value=decoy><input type=password name=passwd></form>"
            "<form id=real method=post action=/posted><input name=userid><input type=password name=passwd>"
            "<input type=hidden name=elements value=kept></form>"
            "<input name=cue><script>"
            "const real = document.getElementById('real');"
            "const submit = HTMLFormElement.prototype.submit;"
            "const valueOf = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').get;"
            "const cue = document.querySelector('input[name=cue]');"
            "cue.addEventListener('input', () => { if (valueOf.call(cue) === 'submit') submit.call(real); });"
            "const decoy = document.getElementById('decoy');"
            "Object.defineProperty(document, 'forms', {get: () => [decoy]});"
            "const fail = () => { throw new Error('hostile'); };"
            "for (const [proto, names] of [[HTMLInputElement.prototype, ['value', 'name', 'type', 'form']],"
            "    [HTMLFormElement.prototype, ['elements', 'length']], [Document.prototype, ['forms', 'title']],"
            "    [HTMLCollection.prototype, ['length']], [Node.prototype, ['isConnected', 'ownerDocument']]])"
            "  for (const name of names) Object.defineProperty(proto, name, {get: fail, set: fail});"
            "HTMLCollection.prototype.item = fail;"
            "EventTarget.prototype.dispatchEvent = fail;"
            "Element.prototype.getAttribute = fail;"
            "</script>";
    StoreSite(Url("/", "www.hostile.test"), "alice", "pw-1");
    server_.AddPage("/hostile", PageOf("Hostile", body));
    ASSERT_NO_FATAL_FAILURE(StartBrowser());
    const WindowHandle window = Open(Url("/hostile", "www.hostile.test"));
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(tracker_->IdFound);
    EXPECT_TRUE(tracker_->PwdFound);
    ASSERT_TRUE(host_.fillEnabled);

    ASSERT_NO_FATAL_FAILURE(PressFill());
    ASSERT_TRUE(Cue(window, "submit")) << chrome_.LastFailure().toStdString();
    const std::optional<PageRequest> posted = WaitForRequest("POST", "/posted", "www.hostile.test");
    ASSERT_TRUE(posted);
    const QUrlQuery fields(QString::fromUtf8(posted->body));
    EXPECT_EQ(fields.queryItemValue("userid"), "alice");
    EXPECT_EQ(fields.queryItemValue("passwd"), "pw-1");
    EXPECT_EQ(fields.queryItemValue("elements"), "kept");
}
INSTANTIATE_TEST_SUITE_P(Browsers, LiveFill, testing::Values(BrowserKind::Chromium, BrowserKind::Firefox), BrowserName);

// ---- Capture ----

struct CaptureCase {
    const char* what;
    QByteArray path;
    QByteArray body;
    std::vector<std::pair<std::string, std::string>> typing;
    bool submit;
    // What the page's own login sent: method and path, and where the typed ID shows in it.
    QByteArray sentMethod, sentPath;
};

class LiveCapture : public LiveBrowser {
protected:
    // Opens the case's page (no stored site), types and leaves as the case says, and checks the capture
    // that follows and what the page sent.
    void ExpectCaptured(const CaptureCase& c) {
        SCOPED_TRACE(c.what);
        const QString url = Url(QString::fromUtf8(c.path), "www.capture.test");
        const WindowHandle window = Open(url);
        ASSERT_NE(window, 0u);
        ASSERT_FALSE(host_.siteFound);
        // The main window has shown what came before (the tab's own first navigation was captured too).
        QCoreApplication::sendPostedEvents(&host_.receiver, LoginCapturedEvent);
        tracker_->CapturedUrl.clear();
        tracker_->CapturedTitle.clear();
        tracker_->CapturedId.clear();
        tracker_->CapturedPwd.clear();
        const int before = host_.receiver.received;

        ASSERT_TRUE(chrome_.Simulate(window, c.typing, c.submit)) << chrome_.LastFailure().toStdString();
        ASSERT_TRUE(PumpUntil([&] { return host_.receiver.received > before; }));
        EXPECT_EQ(tracker_->CapturedUrl, url.toStdString());
        EXPECT_EQ(tracker_->CapturedTitle, TitleOf(c).toStdString());
        EXPECT_EQ(tracker_->CapturedId, c.typing[0].second);
        EXPECT_EQ(tracker_->CapturedPwd, c.typing[1].second);

        const std::optional<PageRequest> sent = WaitForRequest(c.sentMethod, c.sentPath, "www.capture.test");
        ASSERT_TRUE(sent);
        const QUrlQuery fields(QString::fromUtf8(c.sentMethod == "POST" ? sent->body : sent->query));
        EXPECT_EQ(fields.queryItemValue(fields.hasQueryItem("userid") ? "userid" : "user").toStdString(),
                  c.typing[0].second);
    }
    static QByteArray TitleOf(const CaptureCase& c) { return "Login at " + c.path.mid(1); }
    void AddPages(const std::vector<CaptureCase>& cases) {
        for (const CaptureCase& c : cases)
            server_.AddPage(c.path, PageOf(TitleOf(c), c.body));
    }
};

// The capture in each browser the extension runs in.
class LiveCaptureIn : public LiveCapture, public testing::WithParamInterface<BrowserKind> {
protected:
    bool Firefox() const override { return GetParam() == BrowserKind::Firefox; }
};

TEST_P(LiveCaptureIn, ALoginTypedOnAPageThatIsNotStoredIsCapturedHoweverThePageLeaves) {
    const std::vector<CaptureCase> cases = {
        {"a click on the login button",
         "/button",
         "<form method=post action=/sent-button><input name=userid><input type=password name=passwd>"
         "<input type=submit value='Log in'></form>",
         {{"userid", "ann"}, {"passwd", "pw-a"}},
         true,
         "POST",
         "/sent-button"},
        {"form.submit() by the page's script",
         "/script",
         "<form method=post action=/sent-script><input name=userid><input type=password name=passwd></form>" +
             CueScript("if (word === 'go') document.forms[0].submit();"),
         {{"userid", "ben"}, {"passwd", "pw-b"}, {"cue", "go"}},
         false,
         "POST",
         "/sent-script"},
        {"a script that changes the location",
         "/location",
         "<form onsubmit='return false'><input name=userid><input type=password name=passwd></form>" +
             CueScript("if (word === 'go') location.href = '/sent-location?user=' + "
                       "encodeURIComponent(document.forms[0].userid.value);"),
         {{"userid", "cat"}, {"passwd", "pw-c"}, {"cue", "go"}},
         false,
         "GET",
         "/sent-location"},
    };
    AddPages(cases);
    ASSERT_NO_FATAL_FAILURE(StartBrowser());
    for (const CaptureCase& c : cases)
        ASSERT_NO_FATAL_FAILURE(ExpectCaptured(c));
}

INSTANTIATE_TEST_SUITE_P(Browsers, LiveCaptureIn, testing::Values(BrowserKind::Chromium, BrowserKind::Firefox),
                         BrowserName);

// Large pages whose script, as the user logs in, clicks the page many times and then submits: each click
// makes the content script send the service worker a copy of the page's fields, and the worker, busy with
// them, may hear of the navigation only once the next page has arrived. The capture still reads the page
// that was left, not the one that came (several pages, since the worker is late only now and then).
TEST_F(LiveCapture, ALoginIsCapturedFromThePageLeftAlsoWhenTheNextPageCameFirst) {
    QByteArray noise;
    for (int i = 0; i < 1000; ++i)
        noise += "<form><input name=a value=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa><input name=b><input name=c></form>";
    std::vector<CaptureCase> cases;
    for (int i = 1; i <= 4; ++i) {
        const QByteArray n = QByteArray::number(i);
        cases.push_back({"a busy page",
                         "/busy" + n,
                         noise + "<form id=login method=post action=/sent-busy" + n +
                             "><input name=userid><input type=password name=passwd></form>" +
                             CueScript("if (word === 'go') setTimeout(() => {"
                                       "  for (let i = 0; i < 60; i++)"
                                       "    document.body.dispatchEvent(new MouseEvent('click', {bubbles: true}));"
                                       "  document.getElementById('login').submit();"
                                       "});"),
                         {{"userid", "dan" + n.toStdString()}, {"passwd", "pw-d" + n.toStdString()}, {"cue", "go"}},
                         false,
                         "POST",
                         "/sent-busy" + n});
    }
    AddPages(cases);
    ASSERT_NO_FATAL_FAILURE(StartBrowser());
    for (const CaptureCase& c : cases)
        ASSERT_NO_FATAL_FAILURE(ExpectCaptured(c));
}

} // namespace
