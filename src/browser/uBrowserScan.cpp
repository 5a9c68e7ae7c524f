// The page scan of TFBrowser: login forms, ID and password fields, and what each mode does with them.
#include "uBrowser.h"

#include "uCodePage.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Only the letters A to Z change; every other character stays as it is, a double-byte character of
// the code page included (its second byte may look like a letter).
std::string LowerName(std::string text) {
    const CodePage& codePage = CodePage::Current();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (codePage.IsLeadByte(byte))
            ++i;
        else if (byte >= 'A' && byte <= 'Z')
            text[i] = static_cast<char>(byte - 'A' + 'a');
    }
    return text;
}

// Whether one of the words starts at a character of the text. The search steps over whole characters,
// so a word never begins on the second byte of a double-byte character (the words are ASCII, so one that
// begins on a character also ends on one).
template <std::size_t N> bool ContainsAny(const std::string& text, const std::array<std::string_view, N>& words) {
    const CodePage& codePage = CodePage::Current();
    for (std::size_t i = 0; i < text.size(); i += codePage.IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1) {
        const std::string_view rest = std::string_view(text).substr(i);
        if (std::any_of(words.begin(), words.end(), [rest](std::string_view word) { return rest.starts_with(word); }))
            return true;
    }
    return false;
}

constexpr std::array<std::string_view, 5> IdWords = {"id", "user", "log", "mail", "nick"};
constexpr std::array<std::string_view, 3> PasswordWords = {"pw", "pa", "pin"};

// Whether the element is of the type (compared exactly) and its lower-cased name holds one of the words.
template <std::size_t N>
std::optional<bool> FieldMatches(const std::shared_ptr<IHTMLInputElement>& element, std::string_view type,
                                 const std::array<std::string_view, N>& words) {
    std::string text;
    if (!element || !element->Type(text))
        return std::nullopt;
    if (text != type)
        return false;
    if (!element->Name(text))
        return std::nullopt;
    return ContainsAny(LowerName(std::move(text)), words);
}

// Brackets one document's scan; EndScan runs on every way out.
class ScanBracket {
public:
    explicit ScanBracket(const DocumentPtr& document) : document_(document), open_(document->BeginScan()) {}
    ~ScanBracket() {
        if (open_)
            document_->EndScan();
    }
    ScanBracket(const ScanBracket&) = delete;
    ScanBracket& operator=(const ScanBracket&) = delete;
    bool Open() const { return open_; }

private:
    DocumentPtr document_;
    bool open_;
};

} // namespace

void TFBrowser::ScanBrowser(const BrowserPtr& browser, TScanMode mode) {
    IdFound = false;
    PwdFound = false;
    // A fill writes nothing while the program is locked, nor for a site with neither ID nor password.
    const bool fillBarred = mode == smFill && (host_.Locked() || !SiteCanFill(host_.SiteId(), host_.SitePwd()));
    if (browser && !fillBarred) {
        if (mode != smFill)
            host_.SetFillEnabled(false);
        UnknownPtr object;
        if (browser->get_Document(object))
            ScanDocument(QueryAs<IHTMLDocument2>(object), mode);
    }
    UpdateFillButton();
}

bool TFBrowser::ScanDocument(const DocumentPtr& document, TScanMode mode) {
    if (!document)
        return true;
    ScanBracket bracket(document);
    if (!bracket.Open())
        return false;
    // A failure among the forms leaves the frames to be walked; a failure in the frames ends only this
    // document's frame walk. Neither makes the document one that could not be read.
    ScanForms(document, mode);
    ScanFrames(document, mode);
    return true;
}

void TFBrowser::ScanFrames(const DocumentPtr& document, TScanMode mode) {
    std::shared_ptr<IHTMLFramesCollection2> frames;
    std::int32_t count = 0;
    if (!document->get_frames(frames) || !frames || !frames->get_length(count))
        return;
    std::shared_ptr<IOleContainer> container = QueryAs<IOleContainer>(document);
    std::shared_ptr<IEnumUnknown> objects;
    if (!container || !container->EnumObjects(objects) || !objects)
        return;
    // One round per frame the document counts; an embedded object that is no browser uses one up too.
    for (std::int32_t round = 0; round < count; ++round) {
        UnknownPtr object;
        if (!objects->Next(object))
            return;
        BrowserPtr frame = QueryAs<IWebBrowser2>(object);
        if (!frame)
            continue;
        // A frame whose document cannot be read (no answer, not an HTML page, or no scan possible) ends
        // this document's frames, not the enclosing walk. A frame that shows nothing is passed over.
        UnknownPtr frameDocument;
        if (!frame->get_Document(frameDocument))
            return;
        if (!frameDocument)
            continue;
        DocumentPtr html = QueryAs<IHTMLDocument2>(frameDocument);
        if (!html || !ScanDocument(html, mode))
            return;
    }
}

bool TFBrowser::ScanForms(const DocumentPtr& document, TScanMode mode) {
    std::shared_ptr<IHTMLElementCollection> forms;
    std::int32_t formCount = 0;
    if (!document->get_forms(forms) || !forms || !forms->get_length(formCount))
        return false;
    for (std::int32_t c = 0; c < formCount; ++c) {
        UnknownPtr object;
        if (!document->get_forms(forms) || !forms || !forms->item(c, object))
            return false;
        std::shared_ptr<IHTMLFormElement> form = QueryAs<IHTMLFormElement>(object);
        if (!form)
            continue;
        std::optional<bool> login = IsLoginForm(form);
        if (!login)
            return false;
        if (!*login)
            continue;
        std::int32_t length = 0;
        if (!form->Length(length))
            return false;
        for (std::int32_t i = 0; i < length; ++i) {
            UnknownPtr item;
            if (!form->Item(i, item))
                return false;
            std::shared_ptr<IHTMLInputElement> element = QueryAs<IHTMLInputElement>(item);
            if (!element)
                continue;
            // AutoFill turns a detect scan of a stored site's page into a fill, for the rest of this
            // document. Without a stored site, or one with neither ID nor password, there is nothing to
            // fill in: the page is left alone. While the program is locked it is only detected.
            if (mode == smDetect && AutoFillNow())
                mode = smFill;
            if (!ApplyMode(element, mode))
                return false;
        }
    }
    return true;
}

namespace {

// One field of a kind (ID or password) in the scan's mode: detect notes it, fill writes the site's
// text into it, capture reads what was typed. False when the browser failed.
bool ApplyToField(IHTMLInputElement& element, TScanMode mode, bool& found, const std::string& siteText,
                  std::string& captured) {
    switch (mode) {
    case smDetect:
        found = true;
        return true;
    case smFill:
        return element.SetValue(siteText);
    case smCapture: {
        std::string value;
        if (!element.Value(value))
            return false;
        captured = value;
        return true;
    }
    }
    return true;
}

} // namespace

bool TFBrowser::ApplyMode(const std::shared_ptr<IHTMLInputElement>& element, TScanMode mode) {
    std::optional<bool> isId = IsIdField(element);
    if (!isId)
        return false;
    if (*isId && !ApplyToField(*element, mode, IdFound, host_.SiteId(), CapturedId))
        return false;
    std::optional<bool> isPassword = IsPasswordField(element);
    if (!isPassword)
        return false;
    if (*isPassword && !ApplyToField(*element, mode, PwdFound, host_.SitePwd(), CapturedPwd))
        return false;
    return true;
}

std::optional<bool> TFBrowser::IsLoginForm(const std::shared_ptr<IHTMLFormElement>& form) {
    std::shared_ptr<IHTMLElementCollection> elements;
    if (!form || !form->Elements(elements))
        return std::nullopt;
    if (!elements)
        return false;
    std::int32_t length = 0;
    if (!elements->get_length(length))
        return std::nullopt;
    int textFields = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        UnknownPtr item;
        if (!elements->item(i, item))
            return std::nullopt;
        std::shared_ptr<IHTMLInputElement> element = QueryAs<IHTMLInputElement>(item);
        if (!element)
            continue;
        std::string type;
        if (!element->Type(type))
            return std::nullopt;
        if (type == "text" && ++textFields > 2)
            return false;
    }
    return true;
}

std::optional<bool> TFBrowser::IsIdField(const std::shared_ptr<IHTMLInputElement>& element) {
    return FieldMatches(element, "text", IdWords);
}

std::optional<bool> TFBrowser::IsPasswordField(const std::shared_ptr<IHTMLInputElement>& element) {
    return FieldMatches(element, "password", PasswordWords);
}

bool TFBrowser::AutoFillNow() const {
    return host_.Settings().AutoFill && host_.SiteFound() && !host_.Locked() &&
           SiteCanFill(host_.SiteId(), host_.SitePwd());
}

void TFBrowser::UpdateFillButton() {
    if (!host_.SiteFound() || !IdFound || !PwdFound || !SiteCanFill(host_.SiteId(), host_.SitePwd()))
        return;
    host_.SetFillEnabled(true);
    if (!host_.SiteNoPopup())
        host_.PopUpForFill();
}
