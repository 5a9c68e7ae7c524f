// Reading the extension's messages (uBrowserMessages.h) into plain structures: every member is checked
// for presence, JSON type and size before it is used, and a message that breaks the shape is refused
// whole. Tab states keep the browser's UTF-8 texts; a document read becomes the tracker's code-page
// bytes here, once, so that a scan answers from it without converting again.
#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the extension says of a tab (UTF-8).
struct TChromeTabState {
    std::int32_t tab = 0;
    std::int32_t window = 0;
    std::string url;
    std::string title;
    bool html = false;
};

// One form element as the scan sees it: code-page bytes, the type mapped (ChromeScanType).
struct TChromeElementData {
    std::string type;
    std::string name;
    std::string value;
};

struct TChromeFormData {
    std::vector<TChromeElementData> elements;
};

// A frame of a tab as the browser numbers it: 0 for the top page, else a whole number up to 2^53-1
// (Chromium counts frames from 1; Firefox's numbers are larger than 32 bits).
using TFrameId = qint64;

// One document as its content script read it.
struct TChromeDocData {
    TFrameId frame = 0;
    // As the browser gave them (UTF-8): the frame's address, the sender origin, the documentId.
    std::string url;
    std::string origin;
    std::string documentId;
    // The address and the title in code-page bytes.
    std::string pageUrl;
    std::string pageTitle;
    std::vector<TChromeFormData> forms;
    // The child frames in container order: whole numbers, each once, never frame 0 nor the document's
    // own frame.
    std::vector<TFrameId> frames;
};

enum class TChromeEventKind { Hello, TabOpened, TabClosed, TabUpdated, Focus, BeforeNavigate, DocumentComplete };

struct TChromeEvent {
    TChromeEventKind kind = TChromeEventKind::Hello;
    // Hello: every tab; TabOpened, TabUpdated, DocumentComplete: the one tab.
    std::vector<TChromeTabState> tabs;
    // TabClosed, Focus, BeforeNavigate: the tab; Hello: the front tab or -1.
    std::int32_t tab = -1;
    // BeforeNavigate, DocumentComplete.
    TFrameId frame = 0;
    std::string url; // UTF-8
    bool late = false;
};

namespace chromemsg {

// A whole number 0 .. 2^31-1.
bool ReadWhole(const QJsonValue& value, std::int32_t& out);
// A frame number: a whole number 0 .. 2^53-1, which a JSON number holds exactly.
bool ReadFrameId(const QJsonValue& value, TFrameId& out);
// A string of at most `maxUnits` UTF-16 code units, as UTF-8.
bool ReadText(const QJsonValue& value, std::size_t maxUnits, std::string& out);

bool ReadTab(const QJsonValue& value, TChromeTabState& tab);
bool ReadDoc(const QJsonValue& value, TChromeDocData& doc);
// An event of the extension; false for a reply, an unknown type or a broken shape.
bool ReadEvent(const QJsonObject& message, TChromeEvent& event);

// The type a scan sees: the single-line types email, tel, url, search and number read as "text", every
// other type as the DOM gives it.
std::string ScanType(std::string_view domType);

// UTF-8 to code-page bytes of CodePage::Current(); a character the code page cannot hold becomes "?".
std::string ToPageText(std::string_view utf8);
// Code-page bytes to UTF-8; a byte that does not convert becomes U+FFFD.
std::string FromPageText(std::string_view bytes);

// The domain key of a document: ExtractDomain of its address, or of its origin for an about:, data:
// or blob: address; none for an opaque origin ("null") standing in for the address.
std::optional<std::string> DomainKeyOf(std::string_view url, std::string_view origin);
// The domain key of a top page known only by its address (an about:, data: or blob: address has none).
std::optional<std::string> DomainKeyOfAddress(std::string_view url);

} // namespace chromemsg
