// Documents of the real browser over the bridge: a tab's page or one of its frames, its forms and
// elements, and the browsers of its frames, answered from what the extension's content scripts read.
//
// - A scan (the outermost BeginScan .. EndScan of a document) makes one "read" round trip at BeginScan
//   and answers everything in between from it; values set in between are held and sent together as one
//   "write" at EndScan, which waits for its reply. Outside a scan every read or write makes a round trip
//   of its own, except a top page's address and title, which the tab's state answers.
// - Same site only: a frame's document is readable only when its domain key equals the top page's (for
//   about:, data: and blob: addresses the key of its origin) and its origin is not opaque ("null"); a
//   top page with an opaque origin is not readable either. An unreadable document fails BeginScan and
//   every read, so nothing is read from it or written to it.
// - A frozen document (the page as the user left it, see TChromeFrozenPage) answers from its copy and
//   refuses every write.
// - Texts are code-page bytes of CodePage::Current() on this side and UTF-8 on the wire.
#pragma once

#include "uBrowserApi.h"
#include "uChromeMessages.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TBridgeConnection;

// What the provider counts: round trips by kind, failed calls, events delivered and messages dropped.
struct TChromeCounters {
    std::uint64_t requests = 0;
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    std::uint64_t frozen = 0;
    std::uint64_t failedCalls = 0;
    std::uint64_t events = 0;
    std::uint64_t dropped = 0;
};

// Shared by every object of one provider (they may outlive it): the call time-out and the counters.
struct TChromeContext {
    int timeoutMs = 2000;
    TChromeCounters counters;
    int callsWaiting = 0;
    QString lastFailure;
};

// One value to write: form and element positions of the document's last read, the value in UTF-8.
struct TChromeWrite {
    std::int32_t form = 0;
    std::int32_t element = 0;
    std::string value;
};

// The requests over one bridge connection; each waits for its reply (TBridgeConnection::Call) and
// checks its shape. False when the connection is gone, the call failed or the reply is malformed.
class TChromeChannel {
public:
    TChromeChannel(std::weak_ptr<TBridgeConnection> connection, std::shared_ptr<TChromeContext> context);

    bool Connected() const;
    bool Read(std::int32_t tab, TFrameId frame, TChromeDocData& doc);
    bool Write(std::int32_t tab, TFrameId frame, const std::string& documentId,
               const std::vector<TChromeWrite>& writes);
    bool Frozen(std::int32_t tab, std::vector<TChromeDocData>& docs);
    bool Open(const std::string& urlUtf8, std::int32_t& tab);
    bool Simulate(std::int32_t tab, const std::vector<std::pair<std::string, std::string>>& typingUtf8, bool submit);

private:
    bool Call(QJsonObject request, QJsonObject& reply);

    std::weak_ptr<TBridgeConnection> connection_;
    std::shared_ptr<TChromeContext> context_;
};

// A tab as its documents see it; the provider keeps it up to date from the extension's messages.
struct TChromeTabLink {
    std::shared_ptr<TChromeChannel> channel;
    // The number of the tab's connection (counted from 1 in the order the connections came).
    int connection = 0;
    TChromeTabState state;
    bool open = true;
};

using ChromeDocData = std::shared_ptr<const TChromeDocData>;

// A tab's page as the user left it, from one "frozen" request: every frame's copy by frame ID.
struct TChromeFrozenPage {
    std::map<TFrameId, ChromeDocData> docs;
    // The top page's domain key.
    std::optional<std::string> topKey;

    // From the docs of a "frozen" reply; none when the top page is missing.
    static std::shared_ptr<const TChromeFrozenPage> Make(std::vector<TChromeDocData> docs);
};

class TChromeDocument : public IHTMLDocument2,
                        public IOleContainer,
                        public std::enable_shared_from_this<TChromeDocument> {
public:
    // Frame `frame` of the tab as it is now. For a frame, `topKey` is the top page's domain key (none:
    // the frame cannot be read); `ancestors` are the frames above it, top first.
    TChromeDocument(std::shared_ptr<TChromeTabLink> tab, TFrameId frame, std::optional<std::string> topKey,
                    std::vector<TFrameId> ancestors = {});
    // Frame `frame` of a frozen page.
    TChromeDocument(std::shared_ptr<const TChromeFrozenPage> page, TFrameId frame,
                    std::vector<TFrameId> ancestors = {});

    bool get_URL(std::string& url) override;
    bool get_title(std::string& title) override;
    bool get_forms(std::shared_ptr<IHTMLElementCollection>& forms) override;
    bool get_frames(std::shared_ptr<IHTMLFramesCollection2>& frames) override;
    bool BeginScan() override;
    void EndScan() override;
    bool EnumObjects(std::shared_ptr<IEnumUnknown>& objects) override;

    bool Frozen() const { return page_ != nullptr; }
    TFrameId Frame() const { return frame_; }

    // For its forms and elements: an element of a read, answered from that read while it is the scan's,
    // else from a read made now of the same document.
    bool ReadElement(const ChromeDocData& read, std::int32_t form, std::int32_t element, TChromeElementData& out);
    // Held until EndScan inside a scan, else written at once. `value` is code-page bytes.
    bool WriteElement(const ChromeDocData& read, std::int32_t form, std::int32_t element, const std::string& value);

private:
    // The scan's read, or one made now; none when the document cannot be read.
    ChromeDocData Current();
    ChromeDocData Load();
    bool Readable(const TChromeDocData& doc) const;
    // The child frames that are walked: the read's, less any that would lead back up.
    std::vector<TFrameId> ChildFrames(const TChromeDocData& doc) const;
    // The top page's domain key as the children see it.
    std::optional<std::string> ChildKey(const TChromeDocData& doc) const;

    std::shared_ptr<TChromeTabLink> tab_;
    std::shared_ptr<const TChromeFrozenPage> page_;
    TFrameId frame_;
    std::optional<std::string> topKey_;
    std::vector<TFrameId> ancestors_;
    int scanDepth_ = 0;
    ChromeDocData scan_;
    std::vector<TChromeWrite> pending_;
};

// The browser of a frame: no window of its own; its document is that frame's.
class TChromeFrameBrowser : public IWebBrowser2 {
public:
    // A frame reached through its parent document, with the top page's domain key.
    TChromeFrameBrowser(std::shared_ptr<TChromeTabLink> tab, TFrameId frame, std::optional<std::string> topKey,
                        std::vector<TFrameId> ancestors);
    // A frame named by an event: the top page's domain key comes from the tab's address when asked.
    TChromeFrameBrowser(std::shared_ptr<TChromeTabLink> tab, TFrameId frame);
    // A frame of a frozen page.
    TChromeFrameBrowser(std::shared_ptr<const TChromeFrozenPage> page, TFrameId frame, std::vector<TFrameId> ancestors);

    bool get_HWND(WindowHandle& window) override;
    bool get_Document(UnknownPtr& document) override;

    TFrameId Frame() const { return frame_; }

private:
    std::shared_ptr<TChromeTabLink> tab_;
    std::shared_ptr<const TChromeFrozenPage> page_;
    TFrameId frame_;
    std::optional<std::string> topKey_;
    bool keyFromTab_ = false;
    std::vector<TFrameId> ancestors_;
};

// What a tab shows when no content script of ours runs in it (the browser's own pages): no HTML
// document.
class TChromeOtherView : public IUnknown {};
