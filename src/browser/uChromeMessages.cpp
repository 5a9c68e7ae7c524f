/*
 * Checks the extension's JSON messages and turns them into tab, document and event structures, and
 * converts texts between UTF-8 and the current code page. Each Read function checks one value's
 * type, range or length limit and returns false at the first mismatch, which can leave its output
 * partly filled. ReadDoc and ReadEvent are built from ReadWhole, ReadFrameId, ReadText and
 * ReadTab. DomainKeyOf and DomainKeyOfAddress decide which site a document belongs to, for the
 * same-site check.
 */
#include "uChromeMessages.h"

#include "uBrowserMessages.h"
#include "uCodePage.h"
#include "uDomain.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace chromemsg {

namespace {

QJsonValue Member(const QJsonObject& object, const char* name) {
    return object.value(QLatin1String(name));
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t SequenceLength(unsigned char first) {
    // Lead-byte classes follow UTF-8: for example, 0xE2 gives 3. Continuation bytes (0x80–0xBF)
    // count as 1, so a stray one moves forward by a single byte.
    if (first >= 0xF0)
        return 4;
    if (first >= 0xE0)
        return 3;
    if (first >= 0xC0)
        return 2;
    return 1;
}

// Addresses that name no site of their own: the document belongs to the origin that made it.
bool HasNoSiteOfItsOwn(std::string_view url) {
    // The prefix test ignores case, so "ABOUT:blank" also matches.
    const QString address = QString::fromStdString(std::string(url));
    return address.startsWith(QLatin1String("about:"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("blob:"), Qt::CaseInsensitive);
}

// Single-line input kinds are normalized to "text" before code-page conversion; every text is
// length-checked first.
bool ReadElement(const QJsonValue& value, TChromeElementData& element) {
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    std::string type, name, text;
    if (!ReadText(Member(object, "type"), browsermsg::MaxType, type) ||
        !ReadText(Member(object, "name"), browsermsg::MaxName, name) ||
        !ReadText(Member(object, "value"), browsermsg::MaxValue, text))
        return false;
    element.type = ToPageText(ScanType(type));
    element.name = ToPageText(name);
    element.value = ToPageText(text);
    return true;
}

} // namespace

bool ReadWhole(const QJsonValue& value, std::int32_t& out) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The negated comparison also rejects NaN. For example, 3.0 gives 3, while 2.5, -1 and 2^31
    // are refused.
    if (!(number >= 0 && number <= 2147483647.0) || std::floor(number) != number)
        return false;
    out = static_cast<std::int32_t>(number);
    return true;
}

bool ReadFrameId(const QJsonValue& value, TFrameId& out) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The upper bound is 2^53−1, the largest value below which every integer is exactly
    // representable in a double.
    if (!(number >= 0 && number <= 9007199254740991.0) || std::floor(number) != number)
        return false;
    out = static_cast<TFrameId>(number);
    return true;
}

bool ReadText(const QJsonValue& value, std::size_t maxUnits, std::string& out) {
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // The limit counts UTF-16 code units of the QString, not UTF-8 bytes, so non-ASCII text can be
    // longer than the limit once in `out`.
    if (static_cast<std::size_t>(text.size()) > maxUnits)
        return false;
    out = text.toStdString();
    return true;
}

bool ReadTab(const QJsonValue& value, TChromeTabState& tab) {
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    const QJsonValue html = Member(object, "html");
    // All four fields are required, plus an "html" member that must be a real JSON boolean, not a
    // number or string.
    if (!ReadWhole(Member(object, "tab"), tab.tab) || !ReadWhole(Member(object, "window"), tab.window) ||
        !ReadText(Member(object, "url"), browsermsg::MaxUrl, tab.url) ||
        !ReadText(Member(object, "title"), browsermsg::MaxTitle, tab.title) || !html.isBool())
        return false;
    tab.html = html.toBool();
    return true;
}

bool ReadDoc(const QJsonValue& value, TChromeDocData& doc) {
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    std::string title;
    // On any failure `doc` may be left partly filled, so callers start from a fresh object.
    if (!ReadFrameId(Member(object, "frame"), doc.frame) ||
        !ReadText(Member(object, "url"), browsermsg::MaxUrl, doc.url) ||
        !ReadText(Member(object, "origin"), browsermsg::MaxOrigin, doc.origin) ||
        !ReadText(Member(object, "document"), browsermsg::MaxDocumentId, doc.documentId) ||
        !ReadText(Member(object, "title"), browsermsg::MaxTitle, title))
        return false;
    const QJsonValue forms = Member(object, "forms");
    const QJsonValue frames = Member(object, "frames");
    if (!forms.isArray() || !frames.isArray())
        return false;

    const QJsonArray formList = forms.toArray();
    // Forms are limited by count, and elements by their running total across all forms, so many
    // small forms cannot exceed the element limit either.
    if (static_cast<std::size_t>(formList.size()) > browsermsg::MaxForms)
        return false;
    std::size_t elementCount = 0;
    doc.forms.clear();
    doc.forms.reserve(static_cast<std::size_t>(formList.size()));
    for (const QJsonValue& formValue : formList) {
        if (!formValue.isObject())
            return false;
        const QJsonValue elements = formValue.toObject().value(QLatin1String("elements"));
        if (!elements.isArray())
            return false;
        const QJsonArray elementList = elements.toArray();
        elementCount += static_cast<std::size_t>(elementList.size());
        if (elementCount > browsermsg::MaxElements)
            return false;
        TChromeFormData form;
        form.elements.resize(static_cast<std::size_t>(elementList.size()));
        for (qsizetype i = 0; i < elementList.size(); ++i)
            if (!ReadElement(elementList.at(i), form.elements[static_cast<std::size_t>(i)]))
                return false;
        doc.forms.push_back(std::move(form));
    }

    // A frame listed twice, the top page or the document itself would make the walk go round in circles.
    doc.frames.clear();
    std::unordered_set<TFrameId> seen;
    for (const QJsonValue& frameValue : frames.toArray()) {
        TFrameId frame = 0;
        if (!ReadFrameId(frameValue, frame))
            return false;
        // A malformed ID fails the whole document, whereas a repeated, top-page or own ID is only
        // skipped. For example, [3, 0, 3, 9] with doc.frame 9 gives [3].
        if (frame != 0 && frame != doc.frame && seen.insert(frame).second)
            doc.frames.push_back(frame);
    }
    // The converted forms are made once here for get_URL and get_title; `url` stays UTF-8 for the
    // domain key.
    doc.pageUrl = ToPageText(doc.url);
    doc.pageTitle = ToPageText(title);
    return true;
}

bool ReadEvent(const QJsonObject& message, TChromeEvent& event) {
    const QString type = message.value(QLatin1String("type")).toString();
    // The event is reset first, so fields that a message kind does not set keep their defaults.
    event = TChromeEvent();
    if (type == QLatin1String("hello")) {
        event.kind = TChromeEventKind::Hello;
        std::int32_t version = 0;
        std::string agent;
        const QJsonValue tabs = Member(message, "tabs");
        const QJsonValue front = Member(message, "front");
        // The protocol version must match exactly.
        if (!ReadWhole(Member(message, "version"), version) || version != browsermsg::ProtocolVersion ||
            !ReadText(Member(message, "agent"), browsermsg::MaxAgent, agent) || !tabs.isArray())
            return false;
        // A front value of exactly -1 means no front tab and leaves `event.tab` at its default;
        // any other value must be a whole number.
        if (!(front.isDouble() && front.toDouble() == -1) && !ReadWhole(front, event.tab))
            return false;
        for (const QJsonValue& tabValue : tabs.toArray()) {
            TChromeTabState tab;
            if (!ReadTab(tabValue, tab))
                return false;
            event.tabs.push_back(std::move(tab));
        }
        return true;
    }
    if (type == QLatin1String("tabOpened") || type == QLatin1String("tabUpdated")) {
        event.kind = type == QLatin1String("tabOpened") ? TChromeEventKind::TabOpened : TChromeEventKind::TabUpdated;
        TChromeTabState tab;
        if (!ReadTab(Member(message, "tab"), tab))
            return false;
        event.tabs.push_back(std::move(tab));
        // The tab number is taken from the state that was just parsed.
        event.tab = event.tabs.front().tab;
        return true;
    }
    if (type == QLatin1String("tabClosed") || type == QLatin1String("focus")) {
        event.kind = type == QLatin1String("tabClosed") ? TChromeEventKind::TabClosed : TChromeEventKind::Focus;
        return ReadWhole(Member(message, "tab"), event.tab);
    }
    if (type == QLatin1String("beforeNavigate")) {
        event.kind = TChromeEventKind::BeforeNavigate;
        return ReadWhole(Member(message, "tab"), event.tab) && ReadFrameId(Member(message, "frame"), event.frame) &&
               ReadText(Member(message, "url"), browsermsg::MaxUrl, event.url);
    }
    if (type == QLatin1String("documentComplete")) {
        event.kind = TChromeEventKind::DocumentComplete;
        TChromeTabState tab;
        const QJsonValue late = Member(message, "late");
        if (!ReadTab(Member(message, "tab"), tab) || !ReadFrameId(Member(message, "frame"), event.frame) ||
            !ReadText(Member(message, "url"), browsermsg::MaxUrl, event.url) || !late.isBool())
            return false;
        event.late = late.toBool();
        event.tab = tab.tab;
        event.tabs.push_back(std::move(tab));
        return true;
    }
    return false;
}

// Single-line input kinds are reported as "text"; every other kind passes through unchanged.
std::string ScanType(std::string_view domType) {
    static constexpr std::string_view SingleLine[] = {"email", "tel", "url", "search", "number"};
    for (std::string_view type : SingleLine)
        if (domType == type)
            return "text";
    return std::string(domType);
}

// Conversion has three tiers: ASCII passes as is, then the whole text is converted at once, and
// only if that fails is each UTF-8 sequence converted separately, with '?' for any the code page
// refuses.
std::string ToPageText(std::string_view utf8) {
    // Every offered code page holds ASCII as itself.
    if (IsAscii(utf8))
        return std::string(utf8);
    const CodePage& codePage = CodePage::Current();
    if (std::optional<std::string> whole = codePage.FromUtf8(utf8))
        return *whole;
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto first = static_cast<unsigned char>(utf8[i]);
        // A sequence cut short at the end is clipped to the bytes left. For example, 0xE2 0x82 at
        // the end gives length min(3, 2) = 2 and is tried as one piece.
        const std::size_t length = std::min(SequenceLength(first), utf8.size() - i);
        if (first < 0x80) {
            out += utf8[i];
        } else if (std::optional<std::string> one = codePage.FromUtf8(utf8.substr(i, length))) {
            out += *one;
        } else {
            out += '?';
        }
        i += length;
    }
    return out;
}

// ASCII is returned unchanged; anything else is converted by the code page's replacing conversion,
// which does not fail.
std::string FromPageText(std::string_view bytes) {
    if (IsAscii(bytes))
        return std::string(bytes);
    return CodePage::Current().ToUtf8Replacing(bytes);
}

// Ordinary addresses are keyed by their URL. about:, data: and blob: addresses take the key of
// their origin, and give none when the origin is empty or opaque.
std::optional<std::string> DomainKeyOf(std::string_view url, std::string_view origin) {
    if (!HasNoSiteOfItsOwn(url))
        return ExtractDomain(url);
    if (origin.empty() || origin == "null")
        return std::nullopt;
    return ExtractDomain(origin);
}

// With no origin to fall back on, about:, data: and blob: addresses give no key.
std::optional<std::string> DomainKeyOfAddress(std::string_view url) {
    if (HasNoSiteOfItsOwn(url))
        return std::nullopt;
    return ExtractDomain(url);
}

} // namespace chromemsg
