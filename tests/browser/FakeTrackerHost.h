// A stand-in for the main window as the tracker sees it: the address box with the page lookup and the
// Fill rule of the real window (the same text again is no change), the Fill button, the pop-up, the
// lock, and a receiver that counts the posted login-captured events.
#pragma once

#include "uBrowser.h"
#include "uDataOperation.h"
#include "uMemoryBrowser.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Counts each event of type LoginCapturedEvent that reaches it, keeps the type of each one in
// order, and then runs onCaptured if it is set. Any other event goes on to QObject::event, so the
// object still handles the ordinary Qt events.
class CaptureReceiver : public QObject {
public:
    int received = 0;
    std::vector<int> types;
    // Optional hook that runs after the count is raised, so a test can act at the moment a
    // captured event is delivered.
    std::function<void()> onCaptured;
    bool event(QEvent* e) override {
        if (e->type() == LoginCapturedEvent) {
            ++received;
            types.push_back(static_cast<int>(e->type()));
            if (onCaptured)
                onCaptured();
            // Returning true marks the event as handled, so it never reaches the base class.
            return true;
        }
        return QObject::event(e);
    }
};

// Keeps its own LoginState and answers the tracker's queries from it. Tests add sites with AddSite
// and then read the public counters and flags to see what the tracker did.
class FakeTrackerHost : public TrackerHost {
public:
    // Automatic and Login start on and AutoFill off. A test that wants another mode must change
    // state.Config before the tracker is built.
    FakeTrackerHost() {
        state.Config.DefaultUrl = "http://home.example/";
        state.Config.Automatic = true;
        state.Config.Login = true;
        state.Config.AutoFill = false;
    }

    // Sites added here are seen only by a later SetCurrentUrl with a new address, because the
    // lookup runs only when the address changes.
    void AddSite(const std::string& url, const std::string& id, const std::string& pwd, bool noPopup = false) {
        auto site = NewSite();
        site->setUrl(url);
        site->setId(id);
        site->setPwd(pwd);
        site->NoPopup = noPopup ? 1 : 0;
        state.SiteTable.Append(std::move(site));
    }

    // TrackerHost
    const RecConfig& Settings() const override { return state.Config; }
    // Every call is recorded in shownUrls, repeats included. The same address a second time does
    // no lookup and keeps the site fields and fill flag. Example: "a" then "a" leaves two entries
    // in shownUrls and lookups at 1.
    void SetCurrentUrl(const std::string& url) override {
        shownUrls.push_back(url);
        if (url == currentUrl)
            return;
        currentUrl = url;
        ++lookups;
        // FindPage gives the index of the matching site, or a negative number when none matches.
        int index = TDataOperation(state).FindPage(url);
        siteFound = index >= 0;
        // On a miss the site fields are cleared before the shared rule runs, so it sees empty
        // credentials and a disabled button.
        if (!siteFound) {
            siteNoPopup = false;
            siteId.clear();
            sitePwd.clear();
            fillEnabled = false;
        } else {
            const RecSite& site = state.SiteTable.At(index);
            siteNoPopup = site.NoPopup != 0;
            siteId = site.id();
            sitePwd = site.pwd();
        }
        // Whatever the branch, the button's final state comes from the same FillEnabledAfterLookup
        // rule the window uses. It is given the previous state, the Automatic flag and the
        // credentials.
        fillEnabled = FillEnabledAfterLookup(fillEnabled, state.Config.Automatic, siteId, sitePwd);
    }
    bool SiteFound() const override { return siteFound; }
    bool SiteNoPopup() const override { return siteNoPopup; }
    std::string SiteId() const override { return siteId; }
    std::string SitePwd() const override { return sitePwd; }
    void SetFillEnabled(bool enabled) override { fillEnabled = enabled; }
    bool Locked() const override { return locked; }
    void PopUpForFill() override { ++popUps; }
    bool SiteEditorOpen() const override { return editorOpen; }
    QObject* LoginCapturedReceiver() override { return &receiver; }
    void ShowPlainMessage(const std::string& text) override { messages.push_back(text); }
    void TerminateApplication() override { ++terminations; }

    LoginState state;
    std::string currentUrl;
    std::vector<std::string> shownUrls;
    // Counts only real lookups, that is, changes of address.
    int lookups = 0;
    bool siteFound = false;
    bool siteNoPopup = false;
    std::string siteId, sitePwd;
    bool fillEnabled = false;
    bool locked = false;
    int popUps = 0;
    bool editorOpen = false;
    // Posted login-captured events are aimed here through LoginCapturedReceiver.
    CaptureReceiver receiver;
    std::vector<std::string> messages;
    // Counts requests to end the application; nothing actually exits.
    int terminations = 0;
};

// A model, a host and the tracker on them.
struct TrackerRig {
    // The tracker is built on references to host and model, so both must outlive it; the
    // destructor resets it first.
    TMemoryBrowserModel model;
    FakeTrackerHost host;
    std::unique_ptr<TFBrowser> tracker;

    // Call this only after the host's settings and sites are in place, because the tracker is
    // built on them. A second call replaces the tracker.
    TFBrowser& Start() {
        tracker = std::make_unique<TFBrowser>(host, model);
        return *tracker;
    }
    // The tracker is dropped before the purge, so events posted while it is being destroyed are
    // removed as well.
    ~TrackerRig() {
        tracker.reset();
        // Drop events the tracker posted that no test delivered.
        QCoreApplication::removePostedEvents(&host.receiver);
    }
    // Returns -1 when there is no tracker or no sink list yet, so "none" can be told apart from an
    // empty list.
    int Sinks() const { return tracker && tracker->SinkList ? static_cast<int>(tracker->SinkList->size()) : -1; }
};

// Page shorthand.
inline MemoryDocumentPtr LoginPage(const std::string& url, const std::string& title = "Login",
                                   const std::string& id = {}, const std::string& pwd = {}) {
    // One form with the elements in a fixed order: text "userid" at 0, password "passwd" at 1, and
    // submit "go" holding "Log in" at 2. The id and pwd arguments fill in what the user typed.
    return MakeDocument(url, title,
                        {MakeForm({MakeElement("text", "userid", id), MakeElement("password", "passwd", pwd),
                                   MakeElement("submit", "go", "Log in")})});
}

inline MemoryDocumentPtr PlainPage(const std::string& url, const std::string& title = "Page") {
    // Its only field is a text box named "q", which holds neither an ID nor a password word.
    return MakeDocument(url, title, {MakeForm({MakeElement("text", "q")})});
}

inline MemoryElementPtr ElementOf(const MemoryDocumentPtr& doc, int form, int element) {
    // at() throws on a wrong form or element index instead of reading past the end.
    return doc->forms.at(form)->elements.at(element);
}
