/*
 * Serves pages and frames of a live browser tab, or of a frozen copy of one, through document,
 * form and element objects. TChromeChannel turns each request into one blocking JSON call on the
 * weakly held bridge connection, counting it and recording failures in the shared context.
 * TChromeDocument answers either from a frozen page's stored copies or from a fresh "read" of the
 * tab, reusing one read for a whole scan and queuing writes until the outermost EndScan. Form,
 * element and collection objects hold the document and the read they came from, and go back
 * through the document by form and element position. Frame browsers create child documents and
 * pass down the ancestor chain, so the walk stops at cycles and at 32 levels.
 */
#include "uChromeDocument.h"

#include "uBridgeServer.h"
#include "uBrowserObjects.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// Deeper frames than this are not walked (a page cannot nest its frames without end).
constexpr std::size_t MaxFrameDepth = 32;

// The forms of one read.
class TChromeFormCollection : public IHTMLElementCollection {
public:
    // Holding the document keeps it alive while the forms are used, and the stored read fixes the
    // list, so form positions stay the same even if the page changes meanwhile.
    TChromeFormCollection(std::shared_ptr<TChromeDocument> document, ChromeDocData read)
        : document_(std::move(document)), read_(std::move(read)) {}
    bool get_length(std::int32_t& length) override {
        // The length comes from the stored read and costs no round trip.
        length = static_cast<std::int32_t>(read_->forms.size());
        return true;
    }
    bool item(std::int32_t index, UnknownPtr& object) override;

private:
    std::shared_ptr<TChromeDocument> document_;
    ChromeDocData read_;
};

// An element named only by its form and element positions within one read; it never reads the
// stored read directly but asks the document each time.
class TChromeElement : public IHTMLInputElement {
public:
    TChromeElement(std::shared_ptr<TChromeDocument> document, ChromeDocData read, std::int32_t form,
                   std::int32_t element)
        : document_(std::move(document)), read_(std::move(read)), form_(form), element_(element) {}
    // Type, Name and Value each call ReadElement separately, so outside a scan each of them costs
    // its own round trip.
    bool Type(std::string& type) override {
        TChromeElementData data;
        if (!document_->ReadElement(read_, form_, element_, data))
            return false;
        type = std::move(data.type);
        return true;
    }
    bool Name(std::string& name) override {
        TChromeElementData data;
        if (!document_->ReadElement(read_, form_, element_, data))
            return false;
        name = std::move(data.name);
        return true;
    }
    bool Value(std::string& value) override {
        TChromeElementData data;
        if (!document_->ReadElement(read_, form_, element_, data))
            return false;
        value = std::move(data.value);
        return true;
    }
    // Inside the scan that produced the read, the value is queued until EndScan; otherwise it goes
    // out at once as a single write.
    bool SetValue(const std::string& value) override { return document_->WriteElement(read_, form_, element_, value); }

private:
    std::shared_ptr<TChromeDocument> document_;
    ChromeDocData read_;
    std::int32_t form_, element_;
};

// The elements of one form of one read.
class TChromeElementCollection : public IHTMLElementCollection {
public:
    TChromeElementCollection(std::shared_ptr<TChromeDocument> document, ChromeDocData read, std::int32_t form)
        : document_(std::move(document)), read_(std::move(read)), form_(form) {}
    bool get_length(std::int32_t& length) override {
        // `form_` is in range because this collection is only built by TChromeForm, which only
        // TChromeFormCollection::item creates after its bounds check.
        length = static_cast<std::int32_t>(read_->forms[static_cast<std::size_t>(form_)].elements.size());
        return true;
    }
    // An out-of-range index still returns true, but with a null object. For example, with length
    // 3, index 3 gives nullptr and index 2 gives an element.
    bool item(std::int32_t index, UnknownPtr& object) override {
        std::int32_t length = 0;
        get_length(length);
        object =
            index >= 0 && index < length ? std::make_shared<TChromeElement>(document_, read_, form_, index) : nullptr;
        return true;
    }

private:
    std::shared_ptr<TChromeDocument> document_;
    ChromeDocData read_;
    std::int32_t form_;
};

class TChromeForm : public IHTMLFormElement {
public:
    // The form keeps only its element collection, which holds the document and the read.
    TChromeForm(std::shared_ptr<TChromeDocument> document, ChromeDocData read, std::int32_t form)
        : elements_(std::make_shared<TChromeElementCollection>(std::move(document), std::move(read), form)) {}
    bool Elements(std::shared_ptr<IHTMLElementCollection>& elements) override {
        elements = elements_;
        return true;
    }
    bool Length(std::int32_t& length) override { return elements_->get_length(length); }
    bool Item(std::int32_t index, UnknownPtr& element) override { return elements_->item(index, element); }

private:
    std::shared_ptr<TChromeElementCollection> elements_;
};

// The index is checked against the read's form count; a negative or too-large index returns true
// with a null object.
bool TChromeFormCollection::item(std::int32_t index, UnknownPtr& object) {
    object = index >= 0 && static_cast<std::size_t>(index) < read_->forms.size()
                 ? std::make_shared<TChromeForm>(document_, read_, index)
                 : nullptr;
    return true;
}

// Bounds-checked lookup shared by ReadElement and WriteElement. Positions that do not fit this
// read give null instead of indexing past the end.
const TChromeElementData* ElementAt(const TChromeDocData& doc, std::int32_t form, std::int32_t element) {
    if (form < 0 || static_cast<std::size_t>(form) >= doc.forms.size())
        return nullptr;
    const auto& elements = doc.forms[static_cast<std::size_t>(form)].elements;
    if (element < 0 || static_cast<std::size_t>(element) >= elements.size())
        return nullptr;
    return &elements[static_cast<std::size_t>(element)];
}

} // namespace

// ---- The calls ----

TChromeChannel::TChromeChannel(std::weak_ptr<TBridgeConnection> connection, std::shared_ptr<TChromeContext> context)
    : connection_(std::move(connection)), context_(std::move(context)) {}

// False once the connection object is gone (the weak pointer has expired) or when it reports
// itself disconnected.
bool TChromeChannel::Connected() const {
    const std::shared_ptr<TBridgeConnection> connection = connection_.lock();
    return connection && connection->Connected();
}

// Every request is counted, even when it cannot be sent. Locking the weak pointer keeps the
// connection alive for the whole blocking call. `callsWaiting` is raised only while the call is in
// flight. On failure the reason is stored, and when the connection is already gone it stays the
// "not connected" text.
bool TChromeChannel::Call(QJsonObject request, QJsonObject& reply) {
    ++context_->counters.requests;
    const std::shared_ptr<TBridgeConnection> connection = connection_.lock();
    QString why = QStringLiteral("the browser is not connected");
    bool ok = false;
    if (connection) {
        ++context_->callsWaiting;
        ok = connection->Call(std::move(request), context_->timeoutMs, reply, why);
        --context_->callsWaiting;
    }
    if (!ok) {
        ++context_->counters.failedCalls;
        context_->lastFailure = why;
    }
    return ok;
}

bool TChromeChannel::Read(std::int32_t tab, TFrameId frame, TChromeDocData& doc) {
    ++context_->counters.reads;
    QJsonObject reply;
    if (!Call(QJsonObject{{"type", "read"}, {"tab", tab}, {"frame", frame}}, reply))
        return false;
    // The reply's "doc" must parse and must be for the frame that was asked for. A parsed document
    // for another frame is also counted as a failed call.
    if (!chromemsg::ReadDoc(reply.value(QLatin1String("doc")), doc) || doc.frame != frame) {
        ++context_->counters.failedCalls;
        context_->lastFailure = QStringLiteral("malformed document");
        return false;
    }
    return true;
}

// The document ID of the read that the positions came from is sent together with the writes.
bool TChromeChannel::Write(std::int32_t tab, TFrameId frame, const std::string& documentId,
                           const std::vector<TChromeWrite>& writes) {
    ++context_->counters.writes;
    QJsonArray list;
    for (const TChromeWrite& write : writes)
        list.append(QJsonObject{
            {"form", write.form}, {"element", write.element}, {"value", QString::fromStdString(write.value)}});
    QJsonObject reply;
    if (!Call(QJsonObject{{"type", "write"},
                          {"tab", tab},
                          {"frame", frame},
                          {"document", QString::fromStdString(documentId)},
                          {"writes", list}},
              reply))
        return false;
    std::int32_t written = 0;
    // A successful round trip is still a failure unless the reply carries a well-formed whole
    // number "written".
    if (!chromemsg::ReadWhole(reply.value(QLatin1String("written")), written)) {
        ++context_->counters.failedCalls;
        context_->lastFailure = QStringLiteral("malformed reply to a write");
        return false;
    }
    return true;
}

// `docs` is cleared first. An empty array succeeds with no docs. A malformed entry stops the loop
// and returns false, but the entries parsed before it stay in `docs`.
bool TChromeChannel::Frozen(std::int32_t tab, std::vector<TChromeDocData>& docs) {
    ++context_->counters.frozen;
    QJsonObject reply;
    if (!Call(QJsonObject{{"type", "frozen"}, {"tab", tab}}, reply))
        return false;
    const QJsonValue list = reply.value(QLatin1String("docs"));
    bool ok = list.isArray();
    docs.clear();
    if (ok)
        for (const QJsonValue& value : list.toArray()) {
            TChromeDocData doc;
            if (!chromemsg::ReadDoc(value, doc)) {
                ok = false;
                break;
            }
            docs.push_back(std::move(doc));
        }
    if (!ok) {
        ++context_->counters.failedCalls;
        context_->lastFailure = QStringLiteral("malformed frozen page");
    }
    return ok;
}

// Only the shared request counter is raised here. Success also requires the reply to name the new
// tab as a whole number.
bool TChromeChannel::Open(const std::string& urlUtf8, std::int32_t& tab) {
    QJsonObject reply;
    return Call(QJsonObject{{"type", "open"}, {"url", QString::fromStdString(urlUtf8)}}, reply) &&
           chromemsg::ReadWhole(reply.value(QLatin1String("tab")), tab);
}

// Typing pairs are sent in their given order as name/value objects. Success depends only on the
// call itself, and the reply is not checked.
bool TChromeChannel::Simulate(std::int32_t tab, const std::vector<std::pair<std::string, std::string>>& typingUtf8,
                              bool submit) {
    QJsonArray typing;
    for (const auto& [name, value] : typingUtf8)
        typing.append(QJsonObject{{"name", QString::fromStdString(name)}, {"value", QString::fromStdString(value)}});
    QJsonObject reply;
    return Call(QJsonObject{{"type", "simulate"}, {"tab", tab}, {"typing", typing}, {"submit", submit}}, reply);
}

// ---- The frozen page ----

std::shared_ptr<const TChromeFrozenPage> TChromeFrozenPage::Make(std::vector<TChromeDocData> docs) {
    // Docs are keyed by frame ID. For example, frames [0, 5, 5] give two entries, and the second
    // copy of 5 is dropped.
    auto page = std::make_shared<TChromeFrozenPage>();
    for (TChromeDocData& doc : docs)
        if (!page->docs.count(doc.frame)) // the first copy of a frame counts
            page->docs.emplace(doc.frame, std::make_shared<const TChromeDocData>(std::move(doc)));
    // Frame 0 is the top page; a frozen page without it is refused.
    auto top = page->docs.find(0);
    if (top == page->docs.end())
        return nullptr;
    // This can be none, for example when the top is an about:, data: or blob: address whose origin
    // is opaque or empty; every child frame then fails Readable.
    page->topKey = chromemsg::DomainKeyOf(top->second->url, top->second->origin);
    return page;
}

// ---- Documents ----

TChromeDocument::TChromeDocument(std::shared_ptr<TChromeTabLink> tab, TFrameId frame, std::optional<std::string> topKey,
                                 std::vector<TFrameId> ancestors)
    : tab_(std::move(tab)), frame_(frame), topKey_(std::move(topKey)), ancestors_(std::move(ancestors)) {}

TChromeDocument::TChromeDocument(std::shared_ptr<const TChromeFrozenPage> page, TFrameId frame,
                                 std::vector<TFrameId> ancestors)
    : page_(std::move(page)), frame_(frame), ancestors_(std::move(ancestors)) {
    // Child frames of a frozen page are compared against the top key computed once in Make.
    topKey_ = page_->topKey;
}

// An opaque origin is always refused. Otherwise the top frame is always readable, and a frame is
// readable only when both its key and the top key exist and are equal.
bool TChromeDocument::Readable(const TChromeDocData& doc) const {
    if (doc.origin == "null")
        return false;
    if (frame_ == 0)
        return true;
    const std::optional<std::string> key = chromemsg::DomainKeyOf(doc.url, doc.origin);
    return key && topKey_ && *key == *topKey_;
}

// A frozen document shares its stored copy and makes no round trip. A live document makes a fresh
// read on every call, and fails when the tab is closed, the read fails or the result is not
// readable.
ChromeDocData TChromeDocument::Load() {
    if (page_) {
        auto it = page_->docs.find(frame_);
        return it != page_->docs.end() && Readable(*it->second) ? it->second : nullptr;
    }
    if (!tab_->open)
        return nullptr;
    auto doc = std::make_shared<TChromeDocData>();
    if (!tab_->channel->Read(tab_->state.tab, frame_, *doc))
        return nullptr;
    // Another site's frame: what came back is thrown away unused.
    if (!Readable(*doc))
        return nullptr;
    return doc;
}

// During a scan every query shares the one read taken at BeginScan.
ChromeDocData TChromeDocument::Current() {
    return scanDepth_ > 0 ? scan_ : Load();
}

// The top page computes the key from its own read. Deeper frames pass on the key they were given,
// so every level compares against the top page.
std::optional<std::string> TChromeDocument::ChildKey(const TChromeDocData& doc) const {
    return frame_ == 0 ? chromemsg::DomainKeyOf(doc.url, doc.origin) : topKey_;
}

// At 32 ancestors no children are returned. Otherwise children already in the ancestor chain are
// dropped. For example, ancestors [0, 7] and frames [7, 9] give [9].
std::vector<TFrameId> TChromeDocument::ChildFrames(const TChromeDocData& doc) const {
    std::vector<TFrameId> children;
    if (ancestors_.size() >= MaxFrameDepth)
        return children;
    for (TFrameId frame : doc.frames)
        if (std::find(ancestors_.begin(), ancestors_.end(), frame) == ancestors_.end())
            children.push_back(frame);
    return children;
}

bool TChromeDocument::get_URL(std::string& url) {
    // The live top page, outside a scan, answers from the tab's state without a round trip.
    // Frames, frozen pages and scans use the read's pageUrl, which ReadDoc has already converted.
    if (!page_ && frame_ == 0 && scanDepth_ == 0) {
        if (!tab_->open)
            return false;
        url = chromemsg::ToPageText(tab_->state.url);
        return true;
    }
    ChromeDocData doc = Current();
    if (!doc)
        return false;
    url = doc->pageUrl;
    return true;
}

bool TChromeDocument::get_title(std::string& title) {
    // Answered the same way as get_URL: tab state for the live top page outside a scan, otherwise
    // the read's converted title.
    if (!page_ && frame_ == 0 && scanDepth_ == 0) {
        if (!tab_->open)
            return false;
        title = chromemsg::ToPageText(tab_->state.title);
        return true;
    }
    ChromeDocData doc = Current();
    if (!doc)
        return false;
    title = doc->pageTitle;
    return true;
}

bool TChromeDocument::get_forms(std::shared_ptr<IHTMLElementCollection>& forms) {
    ChromeDocData doc = Current();
    if (!doc)
        return false;
    // shared_from_this requires the document to be owned by a shared_ptr. The collection keeps
    // this read, so element positions refer to it later.
    forms = std::make_shared<TChromeFormCollection>(shared_from_this(), std::move(doc));
    return true;
}

bool TChromeDocument::get_frames(std::shared_ptr<IHTMLFramesCollection2>& frames) {
    ChromeDocData doc = Current();
    if (!doc)
        return false;
    // The count uses the same filtered list as EnumObjects. Outside a scan, however, each of them
    // makes its own read.
    frames = std::make_shared<TFrameCount>(static_cast<std::int32_t>(ChildFrames(*doc).size()));
    return true;
}

bool TChromeDocument::EnumObjects(std::shared_ptr<IEnumUnknown>& objects) {
    ChromeDocData doc = Current();
    if (!doc)
        return false;
    // Adding this frame to the chain lets each child's ChildFrames skip this frame and everything
    // above it.
    std::vector<TFrameId> ancestors = ancestors_;
    ancestors.push_back(frame_);
    std::vector<UnknownPtr> browsers;
    for (TFrameId frame : ChildFrames(*doc)) {
        if (page_)
            browsers.push_back(std::make_shared<TChromeFrameBrowser>(page_, frame, ancestors));
        else
            browsers.push_back(std::make_shared<TChromeFrameBrowser>(tab_, frame, ChildKey(*doc), ancestors));
    }
    objects = std::make_shared<TObjectList>(std::move(browsers));
    return true;
}

// Nested calls only deepen the count. Only the outermost call loads, and if it fails the depth
// stays 0, so the caller's matching EndScan does nothing.
bool TChromeDocument::BeginScan() {
    if (scanDepth_ > 0) {
        ++scanDepth_;
        return true;
    }
    ChromeDocData doc = Load();
    if (!doc)
        return false;
    scan_ = std::move(doc);
    scanDepth_ = 1;
    return true;
}

void TChromeDocument::EndScan() {
    // Only the call that brings the depth back to 0 flushes, and a stray EndScan at depth 0 is
    // ignored.
    if (scanDepth_ == 0 || --scanDepth_ > 0)
        return;
    // All queued values go in one request tagged with the scan read's document ID. Frozen
    // documents never queue, because WriteElement refuses them.
    if (!pending_.empty() && !page_)
        tab_->channel->Write(tab_->state.tab, frame_, scan_->documentId, pending_);
    // The queue and the scan read are cleared whatever the write returns.
    pending_.clear();
    scan_.reset();
}

bool TChromeDocument::ReadElement(const ChromeDocData& read, std::int32_t form, std::int32_t element,
                                  TChromeElementData& out) {
    ChromeDocData doc = read;
    // The given read is used as it is only for frozen pages, or when it is the same object as the
    // current scan's read (pointer equality). Otherwise the document is read again, and the answer
    // counts only if it is still the same document ID. For example, a collection kept after
    // EndScan triggers a reload.
    if (!page_ && !(scanDepth_ > 0 && scan_ == read)) {
        // Outside the scan it came from: read the document again, and only the same document counts.
        doc = Load();
        if (!doc || doc->documentId != read->documentId)
            return false;
    }
    const TChromeElementData* data = ElementAt(*doc, form, element);
    if (data == nullptr)
        return false;
    out = *data;
    return true;
}

bool TChromeDocument::WriteElement(const ChromeDocData& read, std::int32_t form, std::int32_t element,
                                   const std::string& value) {
    // Frozen pages, positions outside the given read and closed tabs are refused before anything
    // is queued or sent.
    if (page_ || ElementAt(*read, form, element) == nullptr || !tab_->open)
        return false;
    // Values arrive as code-page bytes and are converted to UTF-8 for the wire.
    TChromeWrite write{form, element, chromemsg::FromPageText(value)};
    if (scanDepth_ > 0 && scan_ == read) {
        // A second write to the same element replaces the queued value in place, so only the last
        // value is sent and the order of first writes is kept.
        auto same = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const TChromeWrite& w) { return w.form == form && w.element == element; });
        if (same != pending_.end())
            same->value = std::move(write.value);
        else
            pending_.push_back(std::move(write));
        return true;
    }
    // Outside the read's scan, a single-write round trip is made.
    return tab_->channel->Write(tab_->state.tab, frame_, read->documentId, {write});
}

// ---- Frame browsers ----

TChromeFrameBrowser::TChromeFrameBrowser(std::shared_ptr<TChromeTabLink> tab, TFrameId frame,
                                         std::optional<std::string> topKey, std::vector<TFrameId> ancestors)
    : tab_(std::move(tab)), frame_(frame), topKey_(std::move(topKey)), ancestors_(std::move(ancestors)) {}

// Ancestors start as {0}, so the top page is never walked again from this frame. The top key is
// worked out from the tab's address only when get_Document runs.
TChromeFrameBrowser::TChromeFrameBrowser(std::shared_ptr<TChromeTabLink> tab, TFrameId frame)
    : tab_(std::move(tab)), frame_(frame), keyFromTab_(true), ancestors_{0} {}

TChromeFrameBrowser::TChromeFrameBrowser(std::shared_ptr<const TChromeFrozenPage> page, TFrameId frame,
                                         std::vector<TFrameId> ancestors)
    : page_(std::move(page)), frame_(frame), ancestors_(std::move(ancestors)) {}

bool TChromeFrameBrowser::get_HWND(WindowHandle&) {
    return false; // a frame has no top-level window
}

// A frozen frame fails when the copy has no such frame. A live frame fails only when the tab is
// closed; readability is checked later by the document.
bool TChromeFrameBrowser::get_Document(UnknownPtr& document) {
    if (page_) {
        if (!page_->docs.count(frame_))
            return false;
        document = std::make_shared<TChromeDocument>(page_, frame_, ancestors_);
        return true;
    }
    if (!tab_->open)
        return false;
    // For about:, data: and blob: tab addresses the key is none, and the frame document then
    // refuses every read.
    std::optional<std::string> topKey = keyFromTab_ ? chromemsg::DomainKeyOfAddress(tab_->state.url) : topKey_;
    document = std::make_shared<TChromeDocument>(tab_, frame_, std::move(topKey), ancestors_);
    return true;
}
