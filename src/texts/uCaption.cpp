/*
 * Looks up interface texts in the language file and puts them onto forms and message boxes. Each
 * public lookup first builds the file path from the bound language name and checks that the file
 * exists. It then reads single keys through ProfileReadString with the current text as the
 * default, so a missing key gives back the existing text. ApplyLanguage walks a form's declared
 * components and picks caption, column, item or dialog texts by each component's declared kind.
 * LoadLanguageFont fills the global character set and face that ApplyLanguage hands to every form,
 * so forms translated before it runs get the initial 0 and empty face. MsgBox and MsgBoxFmt build
 * a MessageRequest and pass it to the message service.
 */
#include "uCaption.h"

#include "uCodePage.h"
#include "uMessageService.h"
#include "uProfile.h"
#include "uProgramHome.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

// Written only by LoadLanguageFont; the initial 0 is the number of the table's ANSI_CHARSET entry.
unsigned char LangCharset = 0;
std::string LangFontName;

namespace {

// Not owned: LanguageFilePath dereferences it on every call, so the string must outlive every
// lookup made while it is bound.
const std::string* boundLanguageName = nullptr;
// Called again by each MessageTitle, so the title follows whatever the provider answers at that
// moment.
std::function<std::string()> titleProvider;

constexpr std::string_view ApplicationTitle = "Vorkey";
constexpr std::string_view MessageBoxSection = "MsgBox";

struct CharsetName {
    std::string_view name;
    unsigned char number;
};

// Compared in this order; the numbers are those of the Windows character-set constants.
constexpr std::array<CharsetName, 18> Charsets{{
    {"ANSI_CHARSET", 0},
    {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},
    {"CHINESEBIG5_CHARSET", 136},
    {"DEFAULT_CHARSET", 1},
    {"EASTEUROPE_CHARSET", 238},
    {"GB2312_CHARSET", 134},
    {"GREEK_CHARSET", 161},
    {"HANGEUL_CHARSET", 129},
    {"HEBREW_CHARSET", 177},
    {"JOHAB_CHARSET", 130},
    {"MAC_CHARSET", 77},
    {"OEM_CHARSET", 255},
    {"RUSSIAN_CHARSET", 204},
    {"SHIFTJIS_CHARSET", 128},
    {"SYMBOL_CHARSET", 2},
    {"THAI_CHARSET", 222},
    {"TURKISH_CHARSET", 162},
}};

// Uppercases only a to z, so a character-set name from the file matches the table whatever its
// case, e.g. "hangeul_charset" becomes "HANGEUL_CHARSET"; every other byte passes unchanged.
std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The language file's path when the file exists.
bool ExistingLanguageFile(std::string& path) {
    // The path is filled in even when the file is missing; callers use it only after a true
    // result.
    path = LanguageFilePath();
    // The error_code overload keeps a filesystem failure from throwing; it then reports false,
    // which counts as no language file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string Key(std::string_view name, std::string_view suffix) {
    std::string key(name);
    key += suffix;
    return key;
}

// Component texts: the file's value, with the current text as default. A text is only written when
// the file gives a different one, so a missing key never touches the widget.
void ApplyCaption(const std::string& path, const std::string& section, const FormComponent& c) {
    // Writing only on a change leaves the widget untouched when the file repeats its text, so e.g.
    // a line edit's cursor is not moved back to the start.
    const std::string current = c.Caption();
    const std::string value = ProfileReadString(path, section, c.Name(), current);
    if (value != current)
        c.SetCaption(value);
}

void ApplyColumns(const std::string& path, const std::string& section, const FormComponent& c) {
    const int count = c.ColumnCount();
    for (int i = 0; i < count; ++i) {
        const std::string current = c.Column(i);
        // Keys number the columns from 1: index 2 of lvSites reads the key "lvSites~3".
        const std::string value = ProfileReadString(path, section, Key(c.Name(), "~" + std::to_string(i + 1)), current);
        if (value != current)
            c.SetColumn(i, value);
    }
}

void ApplyItems(const std::string& path, const std::string& section, const FormComponent& c) {
    const int count = c.ItemCount();
    for (int i = 0; i < count; ++i) {
        const std::string current = c.Item(i);
        // The same numbering as columns: for a radio group, "rgMode~1" is the first button inside
        // the group box.
        const std::string value = ProfileReadString(path, section, Key(c.Name(), "~" + std::to_string(i + 1)), current);
        if (value != current)
            c.SetItem(i, value);
    }
}

void ApplyComponent(const std::string& path, const std::string& section, const FormComponent& c) {
    // The choice goes by the declared kind string, not by the Qt class behind the component.
    const std::string& kind = c.Kind();
    if (kind == "TLabel" || kind == "TCheckBox" || kind == "TRadioButton" || kind == "TGroupBox" || kind == "TEdit" ||
        kind == "TMenuItem" || kind == "TButton" || kind == "TPanel" || kind == "TStaticText" || kind == "TBitBtn" ||
        kind == "TTabSheet") {
        ApplyCaption(path, section, c);
    } else if (kind == "TOpenDialog") {
        // A TOpenDialog declared with an object pointer instead of OpenDialogTexts has no dialog
        // and is passed over; otherwise title and filter are plain strings and are assigned
        // without a change check.
        if (OpenDialogTexts* dialog = c.Dialog()) {
            dialog->Title = ProfileReadString(path, section, Key(c.Name(), "~Title"), dialog->Title);
            dialog->Filter = ProfileReadString(path, section, Key(c.Name(), "~Filter"), dialog->Filter);
        }
    } else if (kind == "TListView") {
        ApplyColumns(path, section, c);
    } else if (kind == "TSpeedButton") {
        ApplyCaption(path, section, c);
        // The hint's default is the caption just set, not the old hint.
        c.SetHint(ProfileReadString(path, section, Key(c.Name(), "~hint"), c.Caption()));
    } else if (kind == "TComboBox") {
        ApplyItems(path, section, c);
    } else if (kind == "TRadioGroup") {
        // A radio group takes both its own caption (the group box title) and one key per button
        // inside it.
        ApplyCaption(path, section, c);
        ApplyItems(path, section, c);
    }
    // Any other kind keeps its texts.
}

// The captions of the message boxes' buttons: keys of the section "MsgBox~". Without a language file,
// or for a missing key, the box keeps its standard caption.
MessageButtons MessageButtonTexts() {
    MessageButtons buttons;
    std::string path;
    if (!ExistingLanguageFile(path))
        return buttons;
    // The section becomes "MsgBox~", the same "~" suffix that message sections carry in
    // GetMessageText.
    const std::string section = Key(MessageBoxSection, "~");
    // Missing keys read as the empty default given here.
    buttons.ok = ProfileReadString(path, section, "btnOkay", "");
    buttons.cancel = ProfileReadString(path, section, "btnCancel", "");
    buttons.yes = ProfileReadString(path, section, "btnYes", "");
    buttons.no = ProfileReadString(path, section, "btnNo", "");
    return buttons;
}

} // namespace

void BindLanguageName(const std::string* languageIniName) {
    boundLanguageName = languageIniName;
}

std::string LanguageFilePath() {
    // No separator is added after the folder, and an unbound name leaves just the folder path,
    // which is_regular_file rejects.
    std::string path = ProgramHome() + "Language/";
    if (boundLanguageName)
        path += *boundLanguageName;
    return path;
}

void LoadLanguageFont() {
    std::string path;
    if (!ExistingLanguageFile(path))
        return;
    // Fallback face for a file without a Font key: a built-in name converted to the current code
    // page, or empty if the code page cannot hold it; ApplyLanguage then skips the face.
    const std::string defaultFont = CodePage::Current().FromUtf8("굴림").value_or(std::string());
    // Without a CharSet key the name defaults to HANGEUL_CHARSET, so LangCharset becomes 129.
    const std::string charset = AsciiUpper(ProfileReadString(path, "Default", "CharSet", "HANGEUL_CHARSET"));
    LangFontName = ProfileReadString(path, "Default", "Font", defaultFont);
    // A linear search over the table; a name that matches no entry leaves LangCharset at its
    // earlier value.
    for (const CharsetName& entry : Charsets) {
        if (entry.name == charset) {
            LangCharset = entry.number;
            break;
        }
    }
}

void ApplyLanguage(FormTexts& form) {
    std::string path;
    if (!ExistingLanguageFile(path))
        return;
    // The character set is written even when it is still the initial 0.
    form.SetFontCharset(LangCharset);
    if (!LangFontName.empty())
        form.SetFontFace(LangFontName);

    // The form name serves as the section for title and component keys, without the "~" suffix of
    // message sections.
    const std::string& section = form.Name();
    const std::string caption = form.Caption();
    const std::string title = ProfileReadString(path, section, "Title", caption);
    if (title != caption)
        form.SetCaption(title);

    // Components are visited in declaration order; unnamed ones are skipped, since their key would
    // be empty.
    for (const FormComponent& c : form.Components())
        if (!c.Name().empty())
            ApplyComponent(path, section, c);
}

void ApplyCaptionAndHint(FormTexts& form, std::string_view name) {
    const FormComponent* c = form.Find(name);
    std::string path;
    // Unlike ApplyLanguage, the component's kind is not consulted, so any declared component takes
    // a caption and a hint.
    if (c == nullptr || c->Name().empty() || !ExistingLanguageFile(path))
        return;
    ApplyCaption(path, form.Name(), *c);
    const std::string hint = c->Hint();
    // Here the hint defaults to the old hint, whereas a TSpeedButton in ApplyComponent defaults it
    // to the new caption.
    const std::string value = ProfileReadString(path, form.Name(), Key(c->Name(), "~hint"), hint);
    if (value != hint)
        c->SetHint(value);
}

std::string GetMessageText(std::string_view section, std::string_view key) {
    std::string path;
    if (!ExistingLanguageFile(path))
        return "Error!";
    // The "Not Found!" default also passes through BreakMessageLines; it holds no "|", so it comes
    // back unchanged.
    return BreakMessageLines(ProfileReadString(path, Key(section, "~"), key, "Not Found!"));
}

std::string GetMessageTextOr(std::string_view section, std::string_view key, std::string_view designed) {
    std::string path;
    if (!ExistingLanguageFile(path))
        return BreakMessageLines(designed);
    return BreakMessageLines(ProfileReadString(path, Key(section, "~"), key, designed));
}

void SetMessageTitleProvider(std::function<std::string()> provider) {
    titleProvider = std::move(provider);
}

std::string MessageTitle() {
    // An empty std::function tests false, so a provider set to an empty function also falls back
    // to the application title.
    return titleProvider ? titleProvider() : std::string(ApplicationTitle);
}

int MsgBox(std::string_view section, std::string_view key, int flags) {
    MessageRequest request;
    request.section = std::string(section);
    request.key = std::string(key);
    // The text lookup and MessageButtonTexts each check for the language file, so every box reads
    // the file at least twice.
    request.text = GetMessageText(section, key);
    request.title = MessageTitle();
    request.flags = flags;
    request.buttons = MessageButtonTexts();
    return Messages().Show(request);
}

int MsgBoxFmt(std::string_view section, std::string_view key, const std::vector<MsgArg>& args, int flags) {
    MessageRequest request;
    request.section = std::string(section);
    request.key = std::string(key);
    // Lines are broken before formatting, so the format's own "|" becomes CR LF while a "|" inside
    // an argument stays as it is.
    request.text = FormatMessageText(GetMessageText(section, key), args);
    request.title = MessageTitle();
    request.flags = flags;
    request.buttons = MessageButtonTexts();
    return Messages().Show(request);
}
