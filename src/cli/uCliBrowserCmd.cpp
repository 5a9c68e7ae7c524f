/*
 * Runs the browser command. It parses the command line, starts a browser session with the
 * extension and the bridge, drives the login tracker against a site table of at most one stored
 * site, and prints a JSON report. CmdBrowser reads the site password (for fill only) and makes
 * sure a QCoreApplication exists, then hands over to BrowserRun::Run. Run prepares the site,
 * listens for the extension, starts the browser, waits for the connection and the greeting, opens
 * the page and waits for its tab's own load before the chosen mode runs. CliTrackerHost stands in
 * for the main window, and WatchNewTabs counts each tab's loads; the waits poll that state by
 * running the event loop.
 */
#include "uCliBrowserCmd.h"

#include "SHDocVwEvents.h"
#include "uBrowser.h"
#include "uChromeBrowser.h"
#include "uCliBrowserSession.h"
#include "uCliJson.h"
#include "uCliSecret.h"
#include "uCliText.h"
#include "uCodePage.h"
#include "uDataOperation.h"
#include "uGlobal.h"
#include "uSecretMemory.h"
#include "uTrackerHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef VORKEY_SOURCE_EXTENSION_DIR
// Left empty, FindExtension has no fallback, and Run refuses with "the extension's folder was not
// found" unless --extension names a folder.
#define VORKEY_SOURCE_EXTENSION_DIR ""
#endif
#ifndef VORKEY_BUILD_BRIDGE_PATH
// Left empty, FindBridge ends with no path when nothing executable sits beside the program, and
// Run then refuses.
#define VORKEY_BUILD_BRIDGE_PATH ""
#endif

namespace {

// Status for a wrong browser command line, and for typed values that Capture cannot convert.
constexpr int ExitBrowserUsage = 2;
// A page that builds its login form after it loaded, or whose scan waits on its late greeting, gets
// this much longer to show it.
constexpr int LateFormMs = 1000;
// How long the extension's greeting may take after it connected.
constexpr int GreetingMs = 2000;

// Detect reports what the scan finds on a stored site's page. Fill also fills it and reads the
// inputs back. Capture types values into a page that is not stored and reports the captured login.
enum class Mode { Detect, Fill, Capture };

struct BrowserArgs {
    // These defaults hold when an option is absent; for example, the timeout is 30 seconds.
    Mode mode = Mode::Detect;
    std::string url;
    std::optional<std::string> site;
    std::optional<std::string> id;
    std::vector<std::pair<std::string, std::string>> typing;
    bool submit = false;
    QString browser = QStringLiteral("chromium");
    bool headless = false;
    bool trace = false;
    QStringList browserArgs;
    QString extension;
    QString bridge;
    int timeoutSeconds = 30;
};

const char* const BrowserUsage =
    "browser detect URL --site STORED_URL [--id ID] | browser fill URL --site STORED_URL --id ID |\n"
    "browser capture URL --type NAME=VALUE... [--submit]\n"
    "  options: --browser PATH, --headless, --browser-arg=ARG (repeatable), --extension DIR, --bridge PATH,\n"
    "  --timeout SECONDS, --trace (see vorkey-cli --help)";

// Prefixes the reason with "browser: " and appends the usage text, failing with status 2.
int Usage(CliContext& ctx, const std::string& why) {
    return Fail(ctx, ExitBrowserUsage, "browser: " + why + "\n" + BrowserUsage);
}

// Options are "--name", "--name VALUE" or "--name=VALUE"; --type and --browser-arg may be given more
// than once. False with `why` for a wrong command line.
bool ParseBrowserArgs(CliArgs args, BrowserArgs& parsed, std::string& why) {
    // The mode word must come first, so "browser --headless detect" fails as an unknown browser
    // command.
    if (args.empty()) {
        why = "say detect, fill or capture";
        return false;
    }
    if (args[0] == "detect")
        parsed.mode = Mode::Detect;
    else if (args[0] == "fill")
        parsed.mode = Mode::Fill;
    else if (args[0] == "capture")
        parsed.mode = Mode::Capture;
    else {
        why = "unknown browser command \"" + ArgForDisplay(args[0]) + "\"";
        return false;
    }
    std::vector<std::string> positional;
    std::set<std::string> seen;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Unlike ParseArgs, only "--" starts an option here. A single-dash word is positional, so
        // next to the URL it ends in "too many arguments".
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::optional<std::string> inlineValue;
        if (equals != std::string::npos)
            inlineValue = arg.substr(equals + 1);
        const bool flag = name == "--submit" || name == "--headless" || name == "--trace";
        const bool repeatable = name == "--type" || name == "--browser-arg";
        // Any name outside this set is refused, even when it is written with a value.
        static const std::set<std::string> known = {"--site",    "--id",         "--type",      "--submit",
                                                    "--browser", "--headless",   "--browser-arg", "--extension",
                                                    "--bridge",  "--timeout",    "--trace"};
        if (!known.contains(name)) {
            why = "unknown option " + ArgForDisplay(name);
            return false;
        }
        // Repeatable options bypass the seen set, so "--type a=1 --type b=2" collects both. Any
        // other option given twice fails.
        if (!repeatable && !seen.insert(name).second) {
            why = "option " + name + " given twice";
            return false;
        }
        std::string value;
        if (flag) {
            if (inlineValue) {
                why = "option " + name + " takes no value";
                return false;
            }
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
            value = args[++i];
        } else {
            why = "option " + name + " needs a value (a value that starts with \"--\" is given with \"=\")";
            return false;
        }
        if (name == "--site")
            parsed.site = value;
        else if (name == "--id")
            parsed.id = value;
        else if (name == "--type") {
            // NAME must not be empty, but the value may be empty or hold '='. For "user=a=b" the
            // name is "user" and the value is "a=b"; "=x" fails.
            const std::size_t at = value.find('=');
            if (at == std::string::npos || at == 0) {
                why = "--type needs NAME=VALUE";
                return false;
            }
            parsed.typing.emplace_back(value.substr(0, at), value.substr(at + 1));
        } else if (name == "--submit")
            parsed.submit = true;
        else if (name == "--browser")
            parsed.browser = QString::fromStdString(value);
        else if (name == "--headless")
            parsed.headless = true;
        else if (name == "--trace")
            parsed.trace = true;
        else if (name == "--browser-arg")
            parsed.browserArgs << QString::fromStdString(value);
        else if (name == "--extension")
            parsed.extension = QString::fromStdString(value);
        else if (name == "--bridge")
            parsed.bridge = QString::fromStdString(value);
        else if (name == "--timeout") {
            // stoi throws on text that is not a number or on overflow. Trailing text such as "10s"
            // leaves `used` at 2 of 3 and is thrown too, as is anything outside 1 to 3600. Every
            // case ends in the one message below.
            try {
                std::size_t used = 0;
                parsed.timeoutSeconds = std::stoi(value, &used);
                if (used != value.size() || parsed.timeoutSeconds < 1 || parsed.timeoutSeconds > 3600)
                    throw std::invalid_argument(value);
            } catch (const std::exception&) {
                why = "--timeout needs a number of seconds from 1 to 3600";
                return false;
            }
        }
    }
    // Exactly one positional argument is allowed: the page's URL.
    if (positional.size() != 1) {
        why = positional.empty() ? "the page's URL is missing" : "too many arguments";
        return false;
    }
    parsed.url = positional[0];
    // The cross-checks below run only after every option was read. Detect and fill need the stored
    // site, fill also needs its ID, and capture works only on an unstored page with something to
    // type.
    if (parsed.mode != Mode::Capture && !parsed.site) {
        why = "--site STORED_URL is missing";
        return false;
    }
    if (parsed.mode == Mode::Fill && !parsed.id) {
        why = "--id ID is missing";
        return false;
    }
    if (parsed.mode == Mode::Capture && (parsed.site || parsed.id)) {
        why = "capture takes no --site or --id: only a page that is not stored is captured";
        return false;
    }
    if (parsed.mode == Mode::Capture && parsed.typing.empty()) {
        why = "capture needs at least one --type NAME=VALUE";
        return false;
    }
    if (parsed.mode != Mode::Capture && (!parsed.typing.empty() || parsed.submit)) {
        why = "--type and --submit belong to capture";
        return false;
    }
    return true;
}

// The main window as the tracker sees it, for one diagnosis: the site table holds the one stored site,
// the settings are the defaults (automatic mode, capture on, AutoFill off), and what the tracker does to
// the window is recorded.
class CliTrackerHost : public QObject, public TrackerHost {
public:
    // The site table and settings the tracker reads. Run sets the settings, and PrepareSite
    // appends the single site.
    LoginState state;
    // The last address looked up. A repeated address returns early, so the lookup and its trace
    // happen only on a change.
    std::string currentUrl;
    bool siteFound = false;
    bool noPopup = false;
    std::string id, pwd;
    bool fillEnabled = false;
    // Counted by event() for each LoginCapturedEvent; Capture waits for it to rise.
    int captures = 0;
    std::vector<std::string> plainMessages;
    // When tracing: told of each change of the address shown and of the Fill button.
    std::function<void(const std::string&)> traceAddress;
    std::function<void(bool)> traceFill;

    const RecConfig& Settings() const override { return state.Config; }
    // Looks the address up in the site table. For a stored site it takes the site's ID, password
    // and NoPopup flag; otherwise it clears them. FillEnabledAfterLookup then decides the Fill
    // state from the previous state, automatic mode and those values.
    void SetCurrentUrl(const std::string& url) override {
        if (url == currentUrl)
            return;
        currentUrl = url;
        const int index = TDataOperation(state).FindPage(url);
        siteFound = index >= 0;
        id = siteFound ? state.SiteTable.At(index).id() : std::string();
        ReplaceSecret(pwd, siteFound ? state.SiteTable.At(index).pwd() : std::string());
        noPopup = siteFound && state.SiteTable.At(index).NoPopup != 0;
        if (traceAddress)
            traceAddress(url + (siteFound ? " (the stored site)" : " (not stored)"));
        SetFillEnabled(FillEnabledAfterLookup(fillEnabled, state.Config.Automatic, id, pwd));
    }
    bool SiteFound() const override { return siteFound; }
    bool SiteNoPopup() const override { return noPopup; }
    std::string SiteId() const override { return id; }
    std::string SitePwd() const override { return pwd; }
    // Traces only a real change, so the same state set twice stays silent.
    void SetFillEnabled(bool enabled) override {
        if (traceFill && enabled != fillEnabled)
            traceFill(enabled);
        fillEnabled = enabled;
    }
    // The main window's other duties are no-ops here: never locked, no popup, no site editor, and
    // termination is ignored.
    bool Locked() const override { return false; }
    void PopUpForFill() override {}
    bool SiteEditorOpen() const override { return false; }
    // Captures are posted to this object itself, so event() counts them.
    QObject* LoginCapturedReceiver() override { return this; }
    void ShowPlainMessage(const std::string& text) override { plainMessages.push_back(text); }
    void TerminateApplication() override {}

    // Each LoginCapturedEvent is consumed and counted; other events take QObject's usual path.
    bool event(QEvent* event) override {
        if (event->type() == LoginCapturedEvent) {
            ++captures;
            return true;
        }
        return QObject::event(event);
    }

    ~CliTrackerHost() override { WipeString(pwd); }
};

// Runs the event loop until `done` answers true, the deadline passes or `stop` answers true.
bool WaitFor(const std::function<bool()>& done, qint64 ms, const std::function<bool()>& stop) {
    // done is checked before the deadline, so a condition already true answers true even when ms
    // is zero or negative. Otherwise a spent budget gives false at once.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ms || stop())
            return false;
        // Each pass runs a nested event loop for at most 10 ms. Timers, sockets and posted events
        // are thus delivered while waiting, and the deadline and `stop` are checked about every 10
        // ms.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// One input of a document as read through the browser interface.
struct InputRow {
    std::string frame; // the document's address
    // The form's index in its document's forms collection, counting from 0.
    int form = 0;
    std::string name, type, value;
};

// One form as the detect scan sees it.
struct FormRow {
    std::string frame;
    int form = 0;
    // A form that IsLoginForm cannot decide counts as no login form.
    bool login = false;
    std::vector<std::string> idFields, pwdFields;
};

// Walks a page and its readable frames as the scan does (forms first, then frames, depth first), for
// the report: what each form is by the scan's rules, and every input's value as read back.
struct PageWalk {
    // Documents scanned, the top one included.
    int frames = 0;
    std::vector<FormRow> forms;
    std::vector<InputRow> inputs;

    // Recursion stops deeper than 16 frames, and a document whose BeginScan fails is skipped
    // whole. Items that cannot be read or are no inputs are skipped one by one. Every input is
    // listed, but ID and password fields are looked for only in login forms.
    void Document(const std::shared_ptr<IHTMLDocument2>& document, int depth = 0) {
        if (!document || depth > 16 || !document->BeginScan())
            return;
        ++frames;
        std::string url;
        document->get_URL(url);
        std::shared_ptr<IHTMLElementCollection> collection;
        std::int32_t count = 0;
        if (document->get_forms(collection) && collection && collection->get_length(count)) {
            for (std::int32_t f = 0; f < count; ++f) {
                UnknownPtr item;
                if (!collection->item(f, item))
                    continue;
                const auto form = QueryAs<IHTMLFormElement>(item);
                if (!form)
                    continue;
                FormRow row{url, f, TFBrowser::IsLoginForm(form).value_or(false), {}, {}};
                std::int32_t length = 0;
                if (form->Length(length)) {
                    for (std::int32_t e = 0; e < length; ++e) {
                        UnknownPtr object;
                        if (!form->Item(e, object))
                            continue;
                        const auto element = QueryAs<IHTMLInputElement>(object);
                        if (!element)
                            continue;
                        // A read that fails leaves that text empty.
                        InputRow input{url, f, {}, {}, {}};
                        element->Name(input.name);
                        element->Type(input.type);
                        element->Value(input.value);
                        if (row.login && TFBrowser::IsIdField(element).value_or(false))
                            row.idFields.push_back(input.name);
                        if (row.login && TFBrowser::IsPasswordField(element).value_or(false))
                            row.pwdFields.push_back(input.name);
                        inputs.push_back(std::move(input));
                    }
                }
                forms.push_back(std::move(row));
            }
        }
        // Frames are walked only after this document's forms, each one level deeper, which gives
        // the depth-first order the scan uses.
        if (const auto container = QueryAs<IOleContainer>(document)) {
            std::shared_ptr<IEnumUnknown> objects;
            if (container->EnumObjects(objects) && objects) {
                UnknownPtr object;
                while (objects->Next(object)) {
                    UnknownPtr frameDocument;
                    if (const auto frame = QueryAs<IWebBrowser2>(object); frame && frame->get_Document(frameDocument))
                        Document(QueryAs<IHTMLDocument2>(frameDocument), depth + 1);
                }
            }
        }
        // Reached only after BeginScan succeeded, so the two calls pair up.
        document->EndScan();
    }
};

// Converts bytes in the code page to UTF-8 and quotes them as a JSON string.
std::string Quoted(const CliContext& ctx, const std::string& bytes) {
    return JsonString(ToUtf8Text(ctx, bytes));
}

// Joins names into a JSON array: two names give ["user","login"], each quoted by Quoted, and none
// gives [].
std::string NameList(const CliContext& ctx, const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? "," : "") + Quoted(ctx, names[i]);
    return out + "]";
}

// --extension wins; otherwise the folder fixed at build time is used.
QString FindExtension(const BrowserArgs& args) {
    if (!args.extension.isEmpty())
        return args.extension;
    return QString::fromUtf8(VORKEY_SOURCE_EXTENSION_DIR);
}

// Order: --bridge, then an executable beside this program, then the path fixed at build time.
QString FindBridge(const BrowserArgs& args) {
    if (!args.bridge.isEmpty())
        return args.bridge;
    // Installed, the bridge sits beside the programs; in the build tree it is built beside the desktop
    // program.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/vorkey-bridge");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QString::fromUtf8(VORKEY_BUILD_BRIDGE_PATH);
}

// Owns one run: the session, the extension listener, the tracker and the fake main window. It also
// owns the per-tab load counts that Run waits on.
class BrowserRun {
public:
    BrowserRun(CliContext& ctx, BrowserArgs args, std::string password)
        : ctx_(ctx), args_(std::move(args)), password_(std::move(password)) {}
    // The tracker goes first, then the session is stopped, then the password kept for the site is
    // wiped.
    ~BrowserRun() {
        tracker_.reset();
        if (session_)
            session_->Stop();
        WipeString(password_);
    }

    int Run() {
        // One budget for every wait: each gets deadline minus the time already spent. With 30 s
        // and 4 s spent connecting, 26 s remain for the load. The greeting and late-form waits
        // have fixed lengths instead.
        const qint64 deadline = qint64(args_.timeoutSeconds) * 1000;
        clock_.start();
        // Hooks are set before anything runs, so the first address change is traced too.
        if (args_.trace) {
            host_.traceAddress = [this](const std::string& address) { Trace("address " + address); };
            // With what the tracker's scan has found at that moment: Fill off with both fields found
            // tells of an event that turned it off without a scan.
            host_.traceFill = [this](bool on) {
                Trace(std::string(on ? "Fill on" : "Fill off") + " (ID field " +
                      (tracker_ && tracker_->IdFound ? "found" : "not found") + ", password field " +
                      (tracker_ && tracker_->PwdFound ? "found" : "not found") + ")");
            };
        }
        // The site is converted before any browser starts, so a bad --site or --id ends here.
        if (!PrepareSite())
            return ExitFailure;
        TBrowserOptions options;
        options.browser = args_.browser;
        options.headless = args_.headless;
        options.browserArgs = args_.browserArgs;
        options.extensionFolder = FindExtension(args_);
        options.bridgePath = FindBridge(args_);
        // A folder counts only if it holds manifest.json.
        if (options.extensionFolder.isEmpty() || !QFileInfo(options.extensionFolder + "/manifest.json").isFile())
            return Fail(ctx_, ExitFailure, "browser: the extension's folder was not found (--extension DIR)");
        if (options.bridgePath.isEmpty() || !QFileInfo(options.bridgePath).isExecutable())
            return Fail(ctx_, ExitFailure, "browser: vorkey-bridge was not found (--bridge PATH)");

        // The browser starts on an empty page; the page itself is opened once the extension is
        // connected, so that every event of its tab and its load is seen. The empty page is about:blank,
        // which has loaded before the extension says hello: started without an address, the browser shows
        // its new-tab page, whose late navigations and load (not an HTML page to the tracker) disabled
        // Fill after the page had enabled it.
        options.url = QStringLiteral("about:blank");
        session_ = std::make_unique<TBrowserSession>(options);
        if (!session_->Prepare())
            return Fail(ctx_, ExitFailure, "browser: " + session_->ErrorText().toStdString());
        QString why;
        // The listener is set up on the session's socket before the browser starts, so a
        // connection made during start-up has somewhere to go.
        if (!chrome_.Listen(session_->SocketPath(), why))
            return Fail(ctx_, ExitFailure, "browser: " + why.toStdString());
        // Set before the tracker is created: automatic mode, capture on, AutoFill off.
        host_.state.Config.Automatic = true;
        host_.state.Config.Login = true;
        host_.state.Config.AutoFill = false;
        tracker_ = std::make_unique<TFBrowser>(host_, chrome_);
        // Sinks are in place before Start, so even the first tab's opening is seen.
        WatchNewTabs();
        if (!session_->Start())
            return Fail(ctx_, ExitFailure, "browser: " + session_->ErrorText().toStdString());

        // The stop condition of every wait. failWaiting reports the browser's exit text instead of
        // the timeout reason once the browser has ended.
        const auto browserGone = [this] { return !session_->IsRunning(); };
        const auto failWaiting = [&](const std::string& what) {
            return Fail(ctx_, ExitFailure,
                        browserGone() ? "browser: the browser ended: " + session_->ExitText().toStdString()
                                      : "browser: " + what);
        };
        if (!WaitFor([this] { return chrome_.ConnectionCount() > 0; }, deadline - clock_.elapsed(), browserGone))
            return failWaiting("the browser's extension did not connect in time");
        // The tabs the browser started with come with the extension's greeting; the page's tab is the
        // first one opened after them.
        WaitFor([this] { return !chrome_.Tabs().empty(); }, GreetingMs, browserGone);
        // Windows that existed before the page was asked for are recorded first. opened_ is set
        // only after that, so WindowRegistered takes none of them as the page's tab.
        for (const TChromeTabInfo& tab : chrome_.Tabs())
            before_.insert(tab.window);
        opened_ = true;
        if (!chrome_.OpenUrl(args_.url))
            return failWaiting("the page could not be opened: " + args_.url + " (" +
                               chrome_.LastFailure().toStdString() + ")");
        // The page's tab must be known and must have completed at least one load of its whole
        // page; frame loads do not count.
        if (!WaitFor([this] { return pageWindow_ != 0 && topCompletes_[pageWindow_] > 0; },
                     deadline - clock_.elapsed(), browserGone))
            return failWaiting("the page did not load in time: " + args_.url);
        // Detect and fill give a late form up to LateFormMs more; capture waits on its own
        // deadline.
        switch (args_.mode) {
        case Mode::Detect:
            WaitForLateForm(browserGone);
            return Detect();
        case Mode::Fill:
            WaitForLateForm(browserGone);
            return FillPage();
        case Mode::Capture:
            return Capture(deadline, browserGone);
        }
        // Reached only if the mode holds none of the listed values.
        return ExitFailure;
    }

private:
    // Capture has no --site, so the table stays empty. Otherwise one record is built from the
    // stored URL (normalised), the ID if given, and the password from CmdBrowser (empty for
    // detect). The sizes minus one are passed to ToCodePage as limits.
    bool PrepareSite() {
        if (!args_.site)
            return true;
        const auto url = ToCodePage(ctx_, "the stored URL", *args_.site, RecSite::UrlSize - 1);
        if (!url)
            return false;
        auto site = std::make_unique<RecSite>();
        // Zeroed before the setters, so fields left unset, such as NoPopup, are 0.
        std::memset(static_cast<void*>(site.get()), 0, sizeof(RecSite));
        site->setUrl(NormalisedUrl(*url));
        if (args_.id) {
            const auto id = ToCodePage(ctx_, "the ID", *args_.id, RecSite::IdSize - 1);
            if (!id)
                return false;
            site->setId(*id);
        }
        site->setPwd(password_);
        host_.state.SiteTable.Append(std::move(site));
        return true;
    }

    // The tab that shows the page: the first tab opened after the page was asked for.
    std::shared_ptr<IWebBrowser2> PageBrowser() { return pageWindow_ != 0 ? chrome_.BrowserOf(pageWindow_) : nullptr; }

    // Every tab that opens gets a sink of its own, connected while its opening is raised, so no load of
    // it goes unseen; a load of its whole page (not of a frame) is counted.
    void WatchNewTabs() {
        chrome_.CreateShellWindows(shell_);
        auto* shellSink = new TDShellWindowsEvents(&host_);
        shellSink->WindowRegistered = [this](TSHDocVwEventsBaseSink*, std::int32_t) {
            std::int32_t count = 0;
            UnknownPtr item;
            // The registered window is taken to be the last one in the shell windows list.
            const auto browser =
                shell_ && shell_->get_Count(count) && count > 0 && shell_->Item(count - 1, item)
                    ? QueryAs<IWebBrowser2>(item)
                    : nullptr;
            WindowHandle window = 0;
            if (!browser || !browser->get_HWND(window))
                return true;
            // The first new tab after the page was asked for becomes the page's tab. Later tabs
            // are still traced and watched, but never chosen.
            if (opened_ && pageWindow_ == 0 && !before_.contains(window))
                pageWindow_ = window;
            Trace("tab " + std::to_string(window) + " opened");
            auto* sink = new TDWebBrowserEvents2(&host_);
            sink->DocumentComplete = [this, window](TSHDocVwEventsBaseSink* sender, const UnknownPtr& pDisp,
                                                    const Variant& url) {
                // The event comes from the tab's own document when pDisp is the sink's source; any
                // other source is a frame.
                const bool top = pDisp == sender->Source();
                if (top)
                    ++topCompletes_[window];
                else
                    ++frameCompletes_[window];
                TraceEvent(window, top ? "page loaded: " : "frame loaded: ", url);
                return true;
            };
            // Departures are watched only when tracing; loads are always counted.
            if (args_.trace)
                sink->BeforeNavigate2 = [this, window](TSHDocVwEventsBaseSink* sender, const UnknownPtr& pDisp,
                                                       const Variant& url, const Variant&, const Variant&,
                                                       const Variant&, const Variant&, bool&) {
                    TraceEvent(window, pDisp == sender->Source() ? "page leaves for " : "frame leaves for ", url);
                    return true;
                };
            sink->Connect(browser);
            return true;
        };
        shellSink->Connect(shell_);
    }

    void Trace(const std::string& line) {
        // Each line carries the milliseconds since Run started, and endl flushes it.
        if (args_.trace)
            ctx_.err << "vorkey-cli: " << clock_.elapsed() << " ms: " << ToUtf8Text(ctx_, line) << std::endl;
    }

    void TraceEvent(WindowHandle window, const std::string& what, const Variant& url) {
        if (!args_.trace)
            return;
        // An address that is not held as text is traced as empty.
        const auto* text = std::get_if<std::string>(&url);
        Trace("tab " + std::to_string(window) + ": " + what + (text ? *text : std::string()));
    }

    // Fields found with Fill off is no answer yet: a frame may have been scanned before the page's own
    // load came as "not an HTML page" (its content script greeted late), and the load raised again at
    // the greeting scans the page and turns Fill on.
    void WaitForLateForm(const std::function<bool()>& browserGone) {
        // Already on: no wait at all.
        if (host_.fillEnabled)
            return;
        WaitFor([&] { return host_.fillEnabled; }, LateFormMs, browserGone);
    }

    std::shared_ptr<IHTMLDocument2> PageDocument() {
        // Prefers the tracker's current browser and falls back to the page's tab. With neither,
        // the answer is null and the walk finds nothing.
        const auto browser = tracker_->CurrentBrowser ? tracker_->CurrentBrowser : PageBrowser();
        UnknownPtr document;
        if (!browser || !browser->get_Document(document))
            return nullptr;
        return QueryAs<IHTMLDocument2>(document);
    }

    // Prints one JSON object: the page's address and title, whether the tracker found an ID field
    // and a password field, the Fill state, the frame count, and each form with its login verdict
    // and field names. It always answers ExitOk.
    int Detect() {
        const auto document = PageDocument();
        PageWalk walk;
        walk.Document(document);
        std::string url, title;
        if (document) {
            document->get_URL(url);
            document->get_title(title);
        }
        std::ostringstream out;
        out << "{\"url\":" << Quoted(ctx_, url) << ",\"title\":" << Quoted(ctx_, title)
            << ",\"idFound\":" << (tracker_->IdFound ? "true" : "false")
            << ",\"pwdFound\":" << (tracker_->PwdFound ? "true" : "false")
            << ",\"fillEnabled\":" << (host_.fillEnabled ? "true" : "false") << ",\"frames\":" << walk.frames
            << ",\"forms\":[";
        for (std::size_t i = 0; i < walk.forms.size(); ++i) {
            const FormRow& form = walk.forms[i];
            out << (i ? "," : "") << "{\"frame\":" << Quoted(ctx_, form.frame) << ",\"form\":" << form.form
                << ",\"login\":" << (form.login ? "true" : "false") << ",\"idFields\":" << NameList(ctx_, form.idFields)
                << ",\"pwdFields\":" << NameList(ctx_, form.pwdFields) << "}";
        }
        out << "]}\n";
        ctx_.out << out.str();
        return ExitOk;
    }

    int FillPage() {
        // Fills only when Fill is on and the tracker has a current browser.
        const bool filled = host_.fillEnabled && tracker_->CurrentBrowser;
        if (filled)
            tracker_->ScanBrowser(tracker_->CurrentBrowser, smFill);
        PageWalk walk;
        // The walk comes after filling, so the report shows the values as the page now holds them.
        walk.Document(PageDocument());
        std::ostringstream out;
        out << "{\"filled\":" << (filled ? "true" : "false") << ",\"inputs\":[";
        for (std::size_t i = 0; i < walk.inputs.size(); ++i) {
            const InputRow& input = walk.inputs[i];
            out << (i ? "," : "") << "{\"frame\":" << Quoted(ctx_, input.frame) << ",\"form\":" << input.form
                << ",\"name\":" << Quoted(ctx_, input.name) << ",\"type\":" << Quoted(ctx_, input.type)
                << ",\"value\":" << Quoted(ctx_, input.value) << "}";
        }
        out << "]}\n";
        ctx_.out << out.str();
        // The report is printed either way; only the status tells that nothing was filled.
        return filled ? ExitOk : ExitFailure;
    }

    // Every name and value is converted before anything is typed, so one bad conversion types
    // nothing and answers status 2. UrlSize - 1 is the limit for both.
    int Capture(qint64 deadline, const std::function<bool()>& browserGone) {
        std::vector<std::pair<std::string, std::string>> typing;
        for (const auto& [name, value] : args_.typing) {
            const auto bytes = ToCodePage(ctx_, "a typed value", value, RecSite::UrlSize - 1);
            const auto nameBytes = ToCodePage(ctx_, "a field name", name, RecSite::UrlSize - 1);
            if (!bytes || !nameBytes)
                return ExitBrowserUsage;
            typing.emplace_back(*nameBytes, *bytes);
        }
        WindowHandle window = 0;
        // The window stays 0 when the page's tab is unknown.
        if (const auto browser = PageBrowser())
            browser->get_HWND(window);
        // Every navigation of the tab is a capture: its own first one, a frame the page loads. Those that
        // came before the typing count as shown (and cleared, as the main window does); the one printed is
        // the first that comes after it.
        QCoreApplication::sendPostedEvents(&host_, LoginCapturedEvent);
        // The line above delivers captures already posted, so they are counted into capturesBefore
        // and not taken for the typing's own.
        const int capturesBefore = host_.captures;
        // Cleared, so the printed fields can only come from a capture made after the typing.
        tracker_->CapturedUrl.clear();
        tracker_->CapturedTitle.clear();
        tracker_->CapturedId.clear();
        WipeString(tracker_->CapturedPwd);
        if (!chrome_.Simulate(window, typing, args_.submit))
            return Fail(ctx_, ExitFailure, "browser: the values could not be typed into the page: " +
                                               chrome_.LastFailure().toStdString());
        // Waits for at least one capture after the typing, within what remains of the budget.
        if (!WaitFor([&] { return host_.captures > capturesBefore; }, deadline - clock_.elapsed(), browserGone))
            return Fail(ctx_, ExitFailure, "browser: no login was captured in time");
        std::ostringstream out;
        out << "{\"url\":" << Quoted(ctx_, tracker_->CapturedUrl) << ",\"title\":" << Quoted(ctx_, tracker_->CapturedTitle)
            << ",\"id\":" << Quoted(ctx_, tracker_->CapturedId) << ",\"password\":" << Quoted(ctx_, tracker_->CapturedPwd)
            << "}\n";
        ctx_.out << out.str();
        return ExitOk;
    }

    CliContext& ctx_;
    BrowserArgs args_;
    std::string password_;
    QElapsedTimer clock_;
    // host_ and chrome_ are declared before tracker_, which is built with references to both.
    CliTrackerHost host_;
    TChromeBrowser chrome_;
    std::unique_ptr<TBrowserSession> session_;
    std::unique_ptr<TFBrowser> tracker_;
    std::shared_ptr<IShellWindows> shell_;
    // Set once the starting tabs are recorded; until then no tab can become the page's.
    bool opened_ = false;
    std::set<WindowHandle> before_;
    // 0 until WindowRegistered picks the page's tab.
    WindowHandle pageWindow_ = 0;
    // Per tab, the completed loads of its whole page; Run waits for the page tab's count to pass
    // 0.
    std::map<WindowHandle, int> topCompletes_;
    std::map<WindowHandle, int> frameCompletes_;
};

} // namespace

// A wrong command line fails with status 2 before any prompt or browser. Only fill asks for the
// site password, and only when no application object exists is a QCoreApplication created for the
// run.
int CmdBrowser(CliContext& ctx, CliArgs args) {
    BrowserArgs parsed;
    std::string why;
    if (!ParseBrowserArgs(args, parsed, why))
        return Usage(ctx, why);
    std::string password;
    if (parsed.mode == Mode::Fill) {
        auto line = ReadSecretLine(ctx, "Site password: ");
        if (!line)
            return Fail(ctx, ExitFailure, "browser: the site password could not be read");
        const auto bytes = ToCodePage(ctx, "the password", *line, RecSite::PwdSize - 1);
        // The typed line is wiped right after conversion, whether or not the conversion succeeded.
        WipeString(*line);
        if (!bytes)
            return ExitFailure;
        password = *bytes;
    }
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        // Static, because a QCoreApplication needs its argc and argv to stay valid for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "vorkey-cli";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return BrowserRun(ctx, std::move(parsed), std::move(password)).Run();
}
