/*
 * Presents the tabs of browsers connected over the bridge socket as browser objects with made-up
 * window handles, a shell window collection and a z-order. Each accepted socket becomes a Link
 * with its own channel; its messages are parsed into Pending entries on one queue, and the entries
 * are handled later from the event loop, one at a time and only while no call waits. Handle sends
 * each event to OpenTab, UpdateTab, CloseTab, Focus or the Raise methods, which keep
 * shell_->items, zOrder_ and windows_ in step and fire the connection-point events. A tab and its
 * frame browsers share one TChromeTabLink, so setting its state or clearing `open` is seen by all
 * of them. Window handles step by WindowStep, so FindChildWindow recovers a tab's frame from a
 * child handle by masking off the low bits.
 */
#include "uChromeBrowser.h"

#include "uBridgeServer.h"
#include "uBridgeWire.h"

#include <QDateTime>
#include <QFile>
#include <QLocalSocket>

#include <algorithm>
#include <set>

namespace {

// A tab's windows: the frame window, then its two nested child windows at fixed offsets.
constexpr WindowHandle WindowStep = 0x10;
// Both offsets stay below WindowStep, so masking a child handle with ~(WindowStep - 1) gives back
// its frame: frame 0x40010 has children 0x40014 and 0x40018.
constexpr WindowHandle DocObjectViewOffset = 0x4;
constexpr WindowHandle HtmlViewOffset = 0x8;
// A late document of a frame is raised at most once in this many milliseconds.
constexpr qint64 LateIntervalMs = 1000;

bool IsWebAddress(std::string_view address) {
    const auto startsWith = [address](std::string_view prefix) {
        if (address.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = address[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

} // namespace

// Per-connection state. `number` comes from linksMade_ and is copied into each tab's
// TChromeTabLink::connection.
struct TChromeBrowser::Link {
    int number = 0;
    std::shared_ptr<TBridgeConnection> connection;
    std::shared_ptr<TChromeChannel> channel;
    // Open tabs in registration order.
    std::vector<std::shared_ptr<TChromeTab>> tabs;
    // Stays 0 until the connection's first focus. It takes values from the provider-wide
    // focusSerial_, so OpenUrl can compare it across links.
    std::uint64_t focusSerial = 0;
    // The connection went; its loss waits in the queue behind its last events.
    bool lost = false;
    // Its loss was handled: its tabs are revoked.
    bool gone = false;
};

// Either a loss marker (lost set, event unused) or a parsed event. Both kinds go on one queue, so
// a loss is handled after every event queued before it.
struct TChromeBrowser::Pending {
    std::shared_ptr<Link> link;
    bool lost = false;
    TChromeEvent event;
};

// ---- Tabs ----

TChromeTab::TChromeTab(std::shared_ptr<TChromeTabLink> link, WindowHandle window)
    : link_(std::move(link)), window_(window) {}

bool TChromeTab::get_HWND(WindowHandle& window) {
    window = window_;
    return true;
}

// A closed tab has no document. During BeforeNavigate the first call makes the single Frozen
// request; later calls reuse its result, and if that request failed every call fails until
// SetLeaving resets. A non-HTML page always returns the same other_ object, while an HTML page
// gets a fresh document reading through the shared link.
bool TChromeTab::get_Document(UnknownPtr& document) {
    if (!link_->open)
        return false;
    if (leaving_) {
        if (!frozenAsked_) {
            frozenAsked_ = true;
            std::vector<TChromeDocData> docs;
            if (link_->channel->Frozen(link_->state.tab, docs))
                if (std::shared_ptr<const TChromeFrozenPage> page = TChromeFrozenPage::Make(std::move(docs)))
                    frozen_ = std::make_shared<TChromeDocument>(page, 0);
        }
        if (!frozen_)
            return false;
        document = frozen_;
        return true;
    }
    if (!link_->state.html) {
        document = other_;
        return true;
    }
    document = std::make_shared<TChromeDocument>(link_, 0, std::nullopt);
    return true;
}

HRESULT TChromeTab::FindConnectionPoint(const Guid& iid, std::shared_ptr<IConnectionPoint>& point) {
    point = nullptr;
    if (!(iid == DIID_DWebBrowserEvents2))
        return CONNECT_E_NOCONNECTION;
    point = events_;
    return S_OK;
}

// Resetting here gives each navigation its own frozen snapshot and drops the previous one.
void TChromeTab::SetLeaving(bool leaving) {
    leaving_ = leaving;
    frozenAsked_ = false;
    frozen_.reset();
}

// With a last raise at 5000, now 5999 is refused and 6000 is taken and recorded. A refused call
// records nothing, so the interval counts from the last raise. A now of 4000 (clock moved back) is
// taken.
bool TChromeTab::TakeLate(TFrameId frame, qint64 now) {
    auto it = lastLate_.find(frame);
    // A clock that went back counts as a new start.
    if (it != lastLate_.end() && now >= it->second && now - it->second < LateIntervalMs)
        return false;
    lastLate_[frame] = now;
    return true;
}

// ---- The shell window collection ----

bool TChromeShellWindows::get_Count(std::int32_t& count) {
    count = static_cast<std::int32_t>(items.size());
    return true;
}

// A negative index or one at or past the count fails and leaves `item` untouched.
bool TChromeShellWindows::Item(std::int32_t index, UnknownPtr& item) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return false;
    item = items[static_cast<std::size_t>(index)];
    return true;
}

HRESULT TChromeShellWindows::FindConnectionPoint(const Guid& iid, std::shared_ptr<IConnectionPoint>& point) {
    point = nullptr;
    if (!(iid == DIID_DShellWindowsEvents))
        return CONNECT_E_NOCONNECTION;
    point = events;
    return S_OK;
}

// ---- The provider ----

TChromeBrowser::TChromeBrowser(QObject* parent)
    : QObject(parent), clock_([] { return QDateTime::currentMSecsSinceEpoch(); }), server_(new TBridgeServer(this)) {
    // The callback captures `this`; the destructor clears it.
    server_->onConnection = [this](QLocalSocket* socket) { Accept(socket); };
}

// Channels hold their connection and tab links hold the channel, so a connection can outlive the
// provider through a tab held elsewhere. Clearing every callback that captures `this` keeps it
// from calling into a destroyed object.
TChromeBrowser::~TChromeBrowser() {
    server_->onConnection = nullptr;
    for (const std::shared_ptr<Link>& link : links_) {
        link->connection->onMessage = nullptr;
        link->connection->onLost = nullptr;
        link->connection->onDropped = nullptr;
    }
}

QString TChromeBrowser::DefaultSocketPath() {
    return QFile::decodeName(QByteArray::fromStdString(bridge::BridgeSocketFolder())) + QStringLiteral("/bridge");
}

bool TChromeBrowser::Listen(const QString& socketPath, QString& why) {
    return server_->Listen(socketPath, why);
}

QString TChromeBrowser::SocketPath() const {
    return server_->SocketPath();
}

// A link whose loss is queued but not yet handled is already left out, although it stays in links_
// until HandleLost.
int TChromeBrowser::ConnectionCount() const {
    return static_cast<int>(
        std::count_if(links_.begin(), links_.end(), [](const std::shared_ptr<Link>& link) { return !link->lost; }));
}

void TChromeBrowser::SetCallTimeout(int milliseconds) {
    // Negative values are clamped to 0.
    context_->timeoutMs = std::max(0, milliseconds);
}

int TChromeBrowser::CallTimeout() const {
    return context_->timeoutMs;
}

void TChromeBrowser::SetClock(std::function<qint64()> msSinceEpoch) {
    // An empty function restores the wall clock.
    clock_ = msSinceEpoch ? std::move(msSinceEpoch) : [] { return QDateTime::currentMSecsSinceEpoch(); };
}

const TChromeCounters& TChromeBrowser::Counters() const {
    return context_->counters;
}

QString TChromeBrowser::LastFailure() const {
    return context_->lastFailure;
}

bool TChromeBrowser::InCall() const {
    return context_->callsWaiting > 0;
}

// Lists only open tabs, because closed ones are removed from shell_->items. The state is copied.
std::vector<TChromeTabInfo> TChromeBrowser::Tabs() const {
    std::vector<TChromeTabInfo> tabs;
    for (const std::shared_ptr<TChromeTab>& tab : shell_->items) {
        const TChromeTabLink& link = tab->Link();
        tabs.push_back(
            {tab->Window(), link.connection, link.state.tab, link.state.url, link.state.title, link.state.html});
    }
    return tabs;
}

std::shared_ptr<IWebBrowser2> TChromeBrowser::BrowserOf(WindowHandle window) const {
    return TabOfWindow(window);
}

// Closed tabs keep answering while some holder keeps them alive. Expired entries are pruned only
// in OpenTab.
std::shared_ptr<TChromeTab> TChromeBrowser::TabOfWindow(WindowHandle window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.lock();
}

bool TChromeBrowser::OpenUrl(const std::string& address) {
    if (!IsWebAddress(address))
        return false;
    // The browser the user focused last; without any focus, the one connected last.
    std::shared_ptr<Link> chosen;
    // Because the test is >=, the later link wins a tie. With no focus yet (all 0) that is the
    // last accepted link; with A at 3 and B at 0, A is chosen.
    for (const std::shared_ptr<Link>& link : links_)
        if (!link->lost && (!chosen || link->focusSerial >= chosen->focusSerial))
            chosen = link;
    if (!chosen)
        return false;
    std::int32_t tab = 0;
    // The new tab's id is not used here; the tab itself arrives later as an event.
    return chosen->channel->Open(chromemsg::FromPageText(address), tab);
}

// Fails for unknown or closed tabs. Names and values are converted from code-page bytes to UTF-8
// before sending.
bool TChromeBrowser::Simulate(WindowHandle window, const std::vector<std::pair<std::string, std::string>>& typing,
                              bool submit) {
    std::shared_ptr<TChromeTab> tab = TabOfWindow(window);
    if (!tab || !tab->Open())
        return false;
    std::vector<std::pair<std::string, std::string>> utf8;
    for (const auto& [name, value] : typing)
        utf8.emplace_back(chromemsg::FromPageText(name), chromemsg::FromPageText(value));
    return tab->Link().channel->Simulate(tab->Link().state.tab, utf8, submit);
}

// ---- IBrowserPlatform ----

bool TChromeBrowser::CreateShellWindows(std::shared_ptr<IShellWindows>& shellWindows) {
    shellWindows = shell_;
    return true;
}

// Only the frame class is found, and it is the front of the z-order; GetNextWindow walks on from
// there.
WindowHandle TChromeBrowser::FindWindow(std::string_view className) {
    return className == BrowserFrameClass && !zOrder_.empty() ? zOrder_.front() : 0;
}

// Returns 0 both for a window not in the z-order and for the last one.
WindowHandle TChromeBrowser::GetNextWindow(WindowHandle window) {
    auto it = std::find(zOrder_.begin(), zOrder_.end(), window);
    if (it == zOrder_.end() || ++it == zOrder_.end())
        return 0;
    return *it;
}

// For parent 0x40014 the mask gives frame 0x40010. Only an open HTML tab has children: the
// DocObjectView under the frame, and the HtmlView under the DocObjectView. The HtmlView handle
// matches neither parent test, so it has no children.
WindowHandle TChromeBrowser::FindChildWindow(WindowHandle parent, std::string_view className) {
    const WindowHandle frame = parent & ~(WindowStep - 1);
    std::shared_ptr<TChromeTab> tab = TabOfWindow(frame);
    if (!tab || !tab->Html())
        return 0;
    if (parent == frame && className == DocObjectViewClass)
        return frame + DocObjectViewOffset;
    if (parent == frame + DocObjectViewOffset && className == HtmlViewClass)
        return frame + HtmlViewOffset;
    return 0;
}

// ---- Connections and their messages ----

void TChromeBrowser::Accept(QLocalSocket* socket) {
    auto link = std::make_shared<Link>();
    link->number = ++linksMade_;
    link->connection = std::make_shared<TBridgeConnection>(socket);
    link->channel = std::make_shared<TChromeChannel>(link->connection, context_);
    const std::weak_ptr<Link> weak = link;
    link->connection->onMessage = [this, weak](const QJsonObject& message) {
        if (std::shared_ptr<Link> from = weak.lock())
            Arrived(from, message);
    };
    link->connection->onDropped = [this] { ++context_->counters.dropped; };
    link->connection->onLost = [this, weak] {
        if (std::shared_ptr<Link> from = weak.lock())
            Lost(from);
    };
    links_.push_back(link);
    if (!link->connection->Connected())
        Lost(link);
    emit ConnectionsChanged(ConnectionCount());
}

// Runs as messages arrive, also inside a call: it only queues.
void TChromeBrowser::Arrived(const std::shared_ptr<Link>& link, const QJsonObject& message) {
    Pending pending;
    if (!chromemsg::ReadEvent(message, pending.event)) {
        ++context_->counters.dropped;
        return;
    }
    pending.link = link;
    queue_.push_back(std::move(pending));
    ScheduleDelivery();
}

// Runs once per link. The loss is queued behind events already queued, so those are handled before
// the link's tabs are revoked.
void TChromeBrowser::Lost(const std::shared_ptr<Link>& link) {
    if (link->lost)
        return;
    link->lost = true;
    Pending pending;
    pending.link = link;
    pending.lost = true;
    queue_.push_back(std::move(pending));
    ScheduleDelivery();
}

// At most one queued invocation exists at a time; later requests ride on it.
void TChromeBrowser::ScheduleDelivery() {
    if (deliveryScheduled_)
        return;
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            deliveryScheduled_ = false;
            Deliver();
        },
        Qt::QueuedConnection);
}

// While a call waits, delivery is posted again, so it retries from the event loop until the call
// returns.
void TChromeBrowser::Deliver() {
    // One event at a time: a delivery further up the stack (a handler that ran an event loop) goes on
    // with the queue when its event is done.
    if (delivering_)
        return;
    if (InCall()) {
        ScheduleDelivery();
        return;
    }
    delivering_ = true;
    while (!queue_.empty()) {
        // The entry is moved out before handling, so handlers may queue more entries, and the loop
        // picks them up.
        Pending pending = std::move(queue_.front());
        queue_.pop_front();
        Handle(pending);
    }
    delivering_ = false;
}

void TChromeBrowser::Handle(Pending& pending) {
    Link& link = *pending.link;
    if (pending.lost) {
        HandleLost(pending.link);
        return;
    }
    // Events that arrived after the loss marker, or before it but for a link already handled, are
    // skipped.
    if (link.gone)
        return;
    ++context_->counters.events;
    const TChromeEvent& event = pending.event;
    switch (event.kind) {
    case TChromeEventKind::Hello: {
        // The browser's whole state: tabs known already are updated, new ones opened, missing ones closed.
        std::set<std::int32_t> listed;
        for (const TChromeTabState& state : event.tabs) {
            listed.insert(state.tab);
            if (std::shared_ptr<TChromeTab> tab = FindTab(link, state.tab))
                UpdateTab(*tab, state);
            else
                OpenTab(link, state);
        }
        std::vector<std::int32_t> gone;
        for (const std::shared_ptr<TChromeTab>& tab : link.tabs)
            if (!listed.count(tab->Link().state.tab))
                gone.push_back(tab->Link().state.tab);
        for (std::int32_t tab : gone)
            CloseTab(link, tab);
        // A negative event.tab means the hello names no front tab.
        if (std::shared_ptr<TChromeTab> front = event.tab >= 0 ? FindTab(link, event.tab) : nullptr)
            Focus(link, front);
        break;
    }
    case TChromeEventKind::TabOpened:
        // A TabOpened for a known id updates that tab instead of adding a second one.
        if (std::shared_ptr<TChromeTab> tab = FindTab(link, event.tab))
            UpdateTab(*tab, event.tabs.front());
        else
            OpenTab(link, event.tabs.front());
        break;
    case TChromeEventKind::TabUpdated:
        if (std::shared_ptr<TChromeTab> tab = FindTab(link, event.tab))
            UpdateTab(*tab, event.tabs.front());
        break;
    case TChromeEventKind::TabClosed:
        CloseTab(link, event.tab);
        break;
    case TChromeEventKind::Focus:
        if (std::shared_ptr<TChromeTab> tab = FindTab(link, event.tab))
            Focus(link, tab);
        break;
    case TChromeEventKind::BeforeNavigate:
        if (std::shared_ptr<TChromeTab> tab = FindTab(link, event.tab))
            RaiseBeforeNavigate(tab, event.frame, event.url);
        break;
    case TChromeEventKind::DocumentComplete:
        // The state is stored before raising, so handlers see the new URL and HTML flag.
        if (std::shared_ptr<TChromeTab> tab = FindTab(link, event.tab)) {
            UpdateTab(*tab, event.tabs.front());
            RaiseDocumentComplete(tab, event.frame, event.url, event.late);
        }
        break;
    }
}

// The ids are copied because CloseTab erases from link->tabs. The caller's shared_ptr keeps the
// Link alive after it is erased from links_.
void TChromeBrowser::HandleLost(const std::shared_ptr<Link>& link) {
    if (link->gone)
        return;
    link->gone = true;
    std::vector<std::int32_t> tabs;
    for (const std::shared_ptr<TChromeTab>& tab : link->tabs)
        tabs.push_back(tab->Link().state.tab);
    for (std::int32_t tab : tabs)
        CloseTab(*link, tab);
    link->connection->onMessage = nullptr;
    link->connection->onLost = nullptr;
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
    emit ConnectionsChanged(ConnectionCount());
}

std::shared_ptr<TChromeTab> TChromeBrowser::FindTab(const Link& link, std::int32_t tab) const {
    for (const std::shared_ptr<TChromeTab>& candidate : link.tabs)
        if (candidate->Link().state.tab == tab)
            return candidate;
    return nullptr;
}

void TChromeBrowser::OpenTab(Link& link, const TChromeTabState& state) {
    auto tabLink = std::make_shared<TChromeTabLink>();
    tabLink->channel = link.channel;
    tabLink->connection = link.number;
    tabLink->state = state;
    // Handles are never reused because nextWindow_ only grows: 0x40000, then 0x40010, and so on.
    auto tab = std::make_shared<TChromeTab>(tabLink, nextWindow_);
    nextWindow_ += WindowStep;
    // Forget the windows of tabs nobody holds any more.
    for (auto it = windows_.begin(); it != windows_.end();)
        it = it->second.expired() ? windows_.erase(it) : std::next(it);
    windows_[tab->Window()] = tab;
    link.tabs.push_back(tab);
    shell_->items.push_back(tab);
    // A new tab goes behind the others until it gets the focus.
    zOrder_.push_back(tab->Window());
    // The event argument is the handle divided by WindowStep, e.g. 0x40010 gives 0x4001.
    shell_->events->Fire(DISPID_WINDOWREGISTERED, {static_cast<std::int32_t>(tab->Window() / WindowStep)});
}

// An unknown id does nothing. Clearing `open` on the shared link reaches the tab and its frame
// browsers; the windows_ entry stays, so the handle keeps answering.
void TChromeBrowser::CloseTab(Link& link, std::int32_t tabId) {
    auto it = std::find_if(link.tabs.begin(), link.tabs.end(),
                           [tabId](const std::shared_ptr<TChromeTab>& tab) { return tab->Link().state.tab == tabId; });
    if (it == link.tabs.end())
        return;
    std::shared_ptr<TChromeTab> tab = *it;
    link.tabs.erase(it);
    tab->SharedLink()->open = false;
    auto& items = shell_->items;
    items.erase(std::remove(items.begin(), items.end(), tab), items.end());
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), tab->Window()), zOrder_.end());
    shell_->events->Fire(DISPID_WINDOWREVOKED, {static_cast<std::int32_t>(tab->Window() / WindowStep)});
}

void TChromeBrowser::UpdateTab(TChromeTab& tab, const TChromeTabState& state) {
    tab.SharedLink()->state = state;
}

// The serial counts across all links, so the most recent focus anywhere has the largest value.
void TChromeBrowser::Focus(Link& link, const std::shared_ptr<TChromeTab>& tab) {
    link.focusSerial = ++focusSerial_;
    auto it = std::find(zOrder_.begin(), zOrder_.end(), tab->Window());
    if (it != zOrder_.end())
        std::rotate(zOrder_.begin(), it, it + 1);
    tab->Events().Fire(DISPID_COMMANDSTATECHANGE, {std::int32_t(-1), true});
}

// Frame 0 is the top page, for which the tab itself is the browser.
UnknownPtr TChromeBrowser::FrameBrowser(const std::shared_ptr<TChromeTab>& tab, TFrameId frame) const {
    if (frame == 0)
        return tab;
    return std::make_shared<TChromeFrameBrowser>(tab->SharedLink(), frame);
}

void TChromeBrowser::RaiseDocumentComplete(const std::shared_ptr<TChromeTab>& tab, TFrameId frame,
                                           const std::string& url, bool late) {
    if (late && !tab->TakeLate(frame, clock_()))
        return;
    tab->Events().Fire(DISPID_DOCUMENTCOMPLETE, {FrameBrowser(tab, frame), chromemsg::ToPageText(url)});
}

void TChromeBrowser::RaiseBeforeNavigate(const std::shared_ptr<TChromeTab>& tab, TFrameId frame,
                                         const std::string& url) {
    bool cancel = false;
    // SetLeaving is set around the fire, so a handler asking for the document gets the frozen
    // page, and the snapshot is dropped afterwards.
    tab->SetLeaving(true);
    tab->Events().Fire(DISPID_BEFORENAVIGATE2, {FrameBrowser(tab, frame), chromemsg::ToPageText(url), std::int32_t(0),
                                                std::string(), Variant(), std::string(), &cancel});
    tab->SetLeaving(false);
}
