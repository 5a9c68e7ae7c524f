// The shipped language files: every text the program looks up is there in every language, each
// format text holds the placeholders its caller fills, and the files read the same way the program
// reads them.
#include "uCodePage.h"
#include "uProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A value that no language file holds: a lookup that answers it found no key.
constexpr std::string_view kMissing = "\x01missing\x01";

// Message keys and other looked-up texts, by the form or class whose section (name + "~") holds them.
// `args` lists the placeholders a format text must hold, in argument order: "s" a text, "d" a number;
// empty for texts that are shown as they stand.
struct MessageKey {
    const char* owner;
    const char* key;
    const char* args;
};

const MessageKey kMessageKeys[] = {
    {"FVorkey", "msgErrorLoadIni", ""},
    {"FVorkey", "msgErrorExplorer", ""},
    {"FVorkey", "msgQtionDelSite", "s"}, // the site's URL
    {"FVorkey", "msgErrorFailSave", ""},
    {"FVorkey", "msgQtionDelUser", "ss"}, // user ID, display name
    {"FVorkey", "msgErrorFileChanged", ""},
    {"FVorkey", "msgErrorFileReadOnly", ""},
    {"FVorkey", "NoSiteInfo", ""},
    {"FVorkey", "ModeAutomatic", ""},
    {"FVorkey", "ModeManual", ""},
    {"FVorkey", "StatusBar~Hint", ""},
    {"FVorkey", "StatusBar~LockHint", ""},
    {"FVorkey", "StatusBar~ModeHint", ""},
    {"FVorkey", "pmnSiteInfo~Hint", ""},
    {"FVorkey", "BrowserConnected", ""},
    {"FVorkey", "BrowserNotConnected", ""},
    {"FVorkey", "msgErrorBadUrl", "s"}, // the address

    {"FPassword", "msgErrorPwd", ""},
    {"FPassword", "msgErrorWrongPwd", ""},

    {"fLock", "msgErrorPwd", ""},
    {"fLock", "msgErrorWrongPwd", ""},

    {"FStart", "msgErrorReadList", ""},
    {"FStart", "msgErrorId", ""},
    {"FStart", "msgErrorPwd", ""},
    {"FStart", "msgErrorNotExistId", ""},
    {"FStart", "msgErrorCantFindFile", "s"}, // the data file's path
    {"FStart", "msgErrorWrongPwd", ""},
    {"FStart", "msgErrorReadFile", ""},
    {"FStart", "StatusInfo", "ss"}, // user ID, display name
    {"FStart", "msgErrorFileChanged", ""},
    {"FStart", "msgErrorFileReadOnly", ""},
    {"FStart", "msgErrorFileBusy", ""},

    {"FNewUser", "msgErrorId", ""},
    {"FNewUser", "msgErrorName", ""},
    {"FNewUser", "msgErrorPwd", ""},
    {"FNewUser", "msgErrorDismatch", ""},
    {"FNewUser", "msgErrorExistId", ""},
    {"FNewUser", "msgQtionExistFile", "ss"}, // user ID, the data file's path
    {"FNewUser", "msgErrorToSave", ""},
    {"FNewUser", "msgInfoSuccess", ""},
    {"FNewUser", "statusInfo", "ss"}, // user ID, display name
    {"FNewUser", "msgErrorInvalidId", ""},

    {"TConfig", "msgErrorFailToLoad", ""},
    {"TConfig", "msgErrorFailToSave", ""},
    {"TConfig", "StatusInfo", "ss"}, // user ID, display name

    {"TRegistry", "msgErrorFailToSave", ""},

    {"FCngPwd", "msgErrorInputPwd", ""},
    {"FCngPwd", "msgErrorInputCng", ""},
    {"FCngPwd", "msgErrorInputRe", ""},
    {"FCngPwd", "msgErrorDismatching", ""},
    {"FCngPwd", "msgErrorWrongPwd", ""},
    {"FCngPwd", "msgErrorFailToSave", ""},
    {"FCngPwd", "msgInfoSuccess", ""},
    {"FCngPwd", "msgErrorFileChanged", ""},
    {"FCngPwd", "msgErrorFileReadOnly", ""},

    {"FList", "msgQtionDel", "s"},      // the row's URL
    {"FList", "msgQtionDelDupli", "d"}, // the number of selected rows
    {"FList", "msgErrorToSave", ""},
    {"FList", "msgErrorFileChanged", ""},
    {"FList", "msgErrorFileReadOnly", ""},

    {"FListItem", "formTitleAdd", ""},
    {"FListItem", "formTitleModi", ""},
    {"FListItem", "formTitleBrow", ""},
    {"FListItem", "msgErrorUrl", ""},
    {"FListItem", "msgErrorSiteExist", ""},
    {"FListItem", "msgQtionSiteExist", ""},
    {"FListItem", "msgErrorToSave", ""},
    {"FListItem", "msgErrorFileChanged", ""},
    {"FListItem", "msgErrorFileReadOnly", ""},

    {"FConfig", "msgErrorFailToCngFolder", ""},
    {"FConfig", "msgInfoSuccess", ""},
    {"FConfig", "StatusInfo", "ss"}, // user ID, display name
    {"FConfig", "SelectFolder", ""},
    {"FConfig", "eName~Hint", ""},
    {"FConfig", "cbAutoLogin~Hint", ""},
    {"FConfig", "rbAutoExitNot~Hint", ""},
    {"FConfig", "rbAutoExit~Hint", ""},
    {"FConfig", "seAutoExitTime~Hint", ""},
    {"FConfig", "eDefaultUrl~Hint", ""},
    {"FConfig", "cbLogin~Hint", ""},
    {"FConfig", "cbAutoFill~Hint", ""},
    {"FConfig", "cbStayOnTop~Hint", ""},
    {"FConfig", "cbAutoStart~Hint", ""},
    {"FConfig", "cbCreateBackUp~Hint", ""},
    {"FConfig", "btnOpenFolder~Hint", ""},

    {"FFileWiz", "lbStartIn", ""},
    {"FFileWiz", "lbStartOut", ""},
    {"FFileWiz", "lbStartAdd", ""},
    {"FFileWiz", "lbNotice", ""},
    {"FFileWiz", "lbOutPwdSet", ""},
    {"FFileWiz", "lbTitle", ""},
    {"FFileWiz", "lbDescription", ""},
    {"FFileWiz", "lbTitle_in", ""},
    {"FFileWiz", "lbDescription_in", ""},
    {"FFileWiz", "lbTitle_out", ""},
    {"FFileWiz", "lbDescription_out", ""},
    {"FFileWiz", "lbTitle_add", ""},
    {"FFileWiz", "lbDescription_add", ""},
    {"FFileWiz", "btnCancel_cng", ""},
    {"FFileWiz", "SelectFolder", ""},
    {"FFileWiz", "msgErrorInFile", ""},
    {"FFileWiz", "msgErrorInNotExist", ""},
    {"FFileWiz", "msgErrorInNoPwd", ""},
    {"FFileWiz", "msgErrorInWorngPwd", ""},
    {"FFileWiz", "msgErrorInDamageFile", ""},
    {"FFileWiz", "msgErrorOutFolder", ""},
    {"FFileWiz", "msgErrorOutDismatch", ""},
    {"FFileWiz", "msgInfoOutNopwd", ""},
    {"FFileWiz", "msgQtionOutNotExist", ""},
    {"FFileWiz", "msgQtionOutOverwrite", "s"}, // user ID
    {"FFileWiz", "msgErrorAddFile", ""},
    {"FFileWiz", "msgErrorAddNotExist", ""},
    {"FFileWiz", "msgErrorAddPwd", ""},
    {"FFileWiz", "msgErrorAddWrongPwd", ""},
    {"FFileWiz", "msgErrorAddDamageFile", ""},
    {"FFileWiz", "msgErrorOutOwnFile", ""},
    {"FFileWiz", "msgErrorOutWrite", ""},
    {"FFileWiz", "msgErrorOutMakeFolder", ""},
    {"FFileWiz", "msgErrorSourceBusy", ""},
    {"FFileWiz", "msgErrorToSave", ""},
    {"FFileWiz", "msgErrorFileChanged", ""},
    {"FFileWiz", "msgErrorFileReadOnly", ""},
    {"FFileWiz", "FileDialogTitle", ""},
    {"FFileWiz", "FileDialogFilter", ""},

    {"FFileWizCngName", "msgErrorExistSite", ""},
    {"FFileWizCngName", "msgErrorEmptyUrl", ""},

    // The captions of the message boxes' buttons.
    {"MsgBox", "btnOkay", ""},
    {"MsgBox", "btnCancel", ""},
    {"MsgBox", "btnYes", ""},
    {"MsgBox", "btnNo", ""},
};

// The forms that take their texts from the language file, each with the texts it shows: "Title" and
// the components that carry a caption, hint, column or item text. Components whose design text is
// empty (edits, panels) have keys in the files too but are not listed here.
struct FormKey {
    const char* form;
    const char* key;
};

const FormKey kFormKeys[] = {
    {"FVorkey", "Title"},
    {"FVorkey", "Label1"},
    {"FVorkey", "sbtnGo~hint"},
    {"FVorkey", "sBtnSelSite"},
    {"FVorkey", "sBtnReload~hint"},
    {"FVorkey", "lbId"},
    {"FVorkey", "lbPwd"},
    {"FVorkey", "btnFill"},
    {"FVorkey", "mnFile"},
    {"FVorkey", "mnAddSite"},
    {"FVorkey", "mnModiSite"},
    {"FVorkey", "mnDelSite"},
    {"FVorkey", "mnList"},
    {"FVorkey", "mnOtherUser"},
    {"FVorkey", "mnDelUser"},
    {"FVorkey", "mnExit"},
    {"FVorkey", "mnTool"},
    {"FVorkey", "mnFileWiz"},
    {"FVorkey", "mnPwdCng"},
    {"FVorkey", "mnConfig"},
    {"FVorkey", "mnHide"},
    {"FVorkey", "mmLock"},
    {"FVorkey", "mmRefresh"},
    {"FVorkey", "mnHelpTitle"},
    {"FVorkey", "mnHelp"},
    {"FVorkey", "mnInfo"},
    {"FVorkey", "mnHomePage"},
    {"FVorkey", "mnNotice"},
    {"FVorkey", "mnComment"},
    {"FVorkey", "mnAbout"},
    {"FVorkey", "pmnSiteInfo"},
    {"FVorkey", "pmnSiteAdd"},
    {"FVorkey", "pmnSiteModi"},
    {"FVorkey", "pmnSiteDel"},
    {"FVorkey", "pmnList"},
    {"FVorkey", "pmnExit"},
    {"FVorkey", "ToolButton1"},
    {"FVorkey", "ToolButton1~hint"},
    {"FVorkey", "ToolButton2"},
    {"FVorkey", "ToolButton2~hint"},
    {"FVorkey", "ToolButton3"},
    {"FVorkey", "ToolButton3~hint"},
    {"FVorkey", "ToolButton4"},
    {"FVorkey", "ToolButton4~hint"},

    {"FStart", "Title"},
    {"FStart", "lbTitle"},
    {"FStart", "lbId"},
    {"FStart", "lbPwd"},
    {"FStart", "cbAutoLogin"},
    {"FStart", "btnOkay"},
    {"FStart", "btnCancel"},
    {"FStart", "btnNewUser"},

    {"FNewUser", "Title"},
    {"FNewUser", "lbTitle"},
    {"FNewUser", "lbId"},
    {"FNewUser", "lbName"},
    {"FNewUser", "lbPwd"},
    {"FNewUser", "lbRe"},
    {"FNewUser", "btnOkay"},
    {"FNewUser", "btnCancel"},

    {"FCngPwd", "Title"},
    {"FCngPwd", "lbPwd"},
    {"FCngPwd", "lbCng"},
    {"FCngPwd", "lbRe"},
    {"FCngPwd", "btnOkay"},
    {"FCngPwd", "btnCancel"},

    {"FPassword", "Title"},
    {"FPassword", "lbTitle"},
    {"FPassword", "btnOkay"},
    {"FPassword", "btnCancel"},

    {"fLock", "Title"},
    {"fLock", "Label1"},
    {"fLock", "Label2"},
    {"fLock", "Label3"},
    {"fLock", "Label4"},
    {"fLock", "btnOkay"},
    {"fLock", "btnCancel"},

    {"FList", "Title"},
    {"FList", "btnAdd"},
    {"FList", "btnModi"},
    {"FList", "btnDel"},
    {"FList", "btnOkay"},
    {"FList", "ListView~1"},
    {"FList", "ListView~2"},
    {"FList", "lbId"},
    {"FList", "lbPwd"},
    {"FList", "cbMasking"},

    {"FListItem", "Title"},
    {"FListItem", "lbSite"},
    {"FListItem", "cbExtractUrl"},
    {"FListItem", "lbId"},
    {"FListItem", "lbPwd"},
    {"FListItem", "cbMasking"},
    {"FListItem", "lbDescription"},
    {"FListItem", "cbNoPopup"},
    {"FListItem", "btnOkay"},
    {"FListItem", "BtnCancel"},

    {"FConfig", "Title"},
    {"FConfig", "lbTitle"},
    {"FConfig", "gbSecurity"},
    {"FConfig", "cbAutoLogin"},
    {"FConfig", "rbAutoExitNot"},
    {"FConfig", "rbAutoExit"},
    {"FConfig", "lbAutoExit1"},
    {"FConfig", "lbAutoExit2"},
    {"FConfig", "gbBrowser"},
    {"FConfig", "rbManual"},
    {"FConfig", "rbAutomatic"},
    {"FConfig", "cbLogin"},
    {"FConfig", "cbAutoFill"},
    {"FConfig", "gbETC"},
    {"FConfig", "lbDefaultUrl"},
    {"FConfig", "cbStayOnTop"},
    {"FConfig", "cbAutoStart"},
    {"FConfig", "lbSaveFolder"},
    {"FConfig", "btnOpenFolder"},
    {"FConfig", "cbCreateBackup"},
    {"FConfig", "btnOkay"},
    {"FConfig", "btnCancel"},

    {"FFileWiz", "Title"},
    {"FFileWiz", "Label1"},
    {"FFileWiz", "rbInExec"},
    {"FFileWiz", "rbOutExec"},
    {"FFileWiz", "rbAddExec"},
    {"FFileWiz", "Label2"},
    {"FFileWiz", "Label3"},
    {"FFileWiz", "Label4"},
    {"FFileWiz", "btnSelFolder"},
    {"FFileWiz", "Label5"},
    {"FFileWiz", "Label6"},
    {"FFileWiz", "Label7"},
    {"FFileWiz", "Label8"},
    {"FFileWiz", "Label9"},
    {"FFileWiz", "btnBefore"},
    {"FFileWiz", "btnNext"},
    {"FFileWiz", "btnCancel"},

    {"FFileWizDupli", "Title"},
    {"FFileWizDupli", "lbTitle1"},
    {"FFileWizDupli", "lbTitle2"},
    {"FFileWizDupli", "GroupBoxOld"},
    {"FFileWizDupli", "lbOldId"},
    {"FFileWizDupli", "lbOldPwd"},
    {"FFileWizDupli", "lbOldDescription"},
    {"FFileWizDupli", "GroupBoxNew"},
    {"FFileWizDupli", "lbNewId"},
    {"FFileWizDupli", "lbNewPwd"},
    {"FFileWizDupli", "lbNewDescription"},
    {"FFileWizDupli", "cbAll"},
    {"FFileWizDupli", "btnPass"},
    {"FFileWizDupli", "btnOverwrite"},
    {"FFileWizDupli", "btnRename"},

    {"FFileWizCngName", "Title"},
    {"FFileWizCngName", "lbTitle"},
    {"FFileWizCngName", "btnOkay"},
    {"FFileWizCngName", "btnCancel"},

    {"FAbout", "Title"},
    {"FAbout", "lbNotice"},
    {"FAbout", "btnOkay"},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One line of a language file as written: its section, key and value; or a line that is none of
// section header, entry, comment or blank.
struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

struct ParsedFile {
    std::vector<std::string> sections; // in file order, as written
    std::vector<Entry> entries;        // in file order
    std::vector<std::string> strayLines;
};

ParsedFile Parse(std::string_view bytes) {
    ParsedFile file;
    std::string section;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = Trim(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = std::string(Trim(line.substr(1, line.size() - 2)));
            file.sections.push_back(section);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || section.empty()) {
            file.strayLines.emplace_back(line);
            continue;
        }
        file.entries.push_back(
            {section, std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
    }
    return file;
}

// The placeholders of a format text in order, one letter each ("ss", "d"); a "%" followed by anything
// but "s" or "d" shows as "?".
std::string Placeholders(std::string_view text) {
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        found += (next == 's' || next == 'd') ? next : '?';
        ++i;
    }
    return found;
}

struct LanguageCase {
    const char* file;
    const char* charset;
    const char* fontUtf8;
    bool ascii; // written in ASCII only; otherwise code page 949 bytes
};

void PrintTo(const LanguageCase& language, std::ostream* out) {
    *out << language.file;
}

std::string PathOf(const LanguageCase& language) {
    return std::string(VORKEY_RESOURCES_DIR) + "/Language/" + language.file;
}

const CodePage& Korean() {
    static const CodePage codePage = *CodePage::Open("949");
    return codePage;
}

// The text as a reader sees it, in UTF-8.
std::string AsUtf8(const LanguageCase& language, const std::string& bytes) {
    if (language.ascii)
        return bytes;
    return Korean().ToUtf8(bytes).value_or("<not code page 949>");
}

class LanguageFileTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(CodePage::Open("949").has_value());
        path_ = PathOf(GetParam());
        bytes_ = ReadBytes(path_);
        ASSERT_FALSE(bytes_.empty()) << "cannot read " << path_;
        parsed_ = Parse(bytes_);
    }

    std::string Read(const std::string& section, const std::string& key) const {
        return ProfileReadString(path_, section, key, kMissing);
    }

    std::string path_;
    std::string bytes_;
    ParsedFile parsed_;
};

TEST_P(LanguageFileTest, EveryMessageKeyResolvesToAText) {
    for (const MessageKey& entry : kMessageKeys) {
        const std::string section = std::string(entry.owner) + "~";
        const std::string value = Read(section, entry.key);
        SCOPED_TRACE(section + " / " + entry.key);
        EXPECT_NE(value, kMissing);
        EXPECT_FALSE(value.empty());
        EXPECT_NE(value, "Not Found!");
        EXPECT_NE(value, "Error!");
    }
}

TEST_P(LanguageFileTest, EveryFormTitleAndComponentTextResolves) {
    for (const FormKey& entry : kFormKeys) {
        const std::string value = Read(entry.form, entry.key);
        SCOPED_TRACE(std::string(entry.form) + " / " + entry.key);
        EXPECT_NE(value, kMissing);
        EXPECT_FALSE(value.empty());
    }
}

// A format text is filled in order from a list the caller fixes; a missing, extra, swapped or unknown
// placeholder would show the wrong thing or nothing. Texts that are shown as they stand hold no "%".
TEST_P(LanguageFileTest, FormatTextsHoldExactlyTheirPlaceholdersInOrder) {
    for (const MessageKey& entry : kMessageKeys) {
        const std::string section = std::string(entry.owner) + "~";
        const std::string text = AsUtf8(GetParam(), Read(section, entry.key));
        EXPECT_EQ(Placeholders(text), entry.args) << section << " / " << entry.key << ": " << text;
    }
}

// The message sections hold the looked-up keys and nothing else, and every section is one that the
// program reads: a misspelt section or key would never be found.
TEST_P(LanguageFileTest, HoldsOnlySectionsAndMessageKeysThatTheProgramReads) {
    std::set<std::string> known = {"default"};
    std::set<std::pair<std::string, std::string>> messageKeys;
    for (const FormKey& entry : kFormKeys)
        known.insert(Lower(entry.form));
    for (const MessageKey& entry : kMessageKeys) {
        known.insert(Lower(std::string(entry.owner) + "~"));
        messageKeys.insert({Lower(std::string(entry.owner) + "~"), Lower(entry.key)});
    }
    for (const std::string& section : parsed_.sections)
        EXPECT_TRUE(known.count(Lower(section))) << section;
    for (const Entry& entry : parsed_.entries) {
        if (entry.section.back() != '~')
            continue;
        EXPECT_TRUE(messageKeys.count({Lower(entry.section), Lower(entry.key)})) << entry.section << " / " << entry.key;
    }
}

// Every line is a section, an entry, a comment or blank; no section or key is written twice (the
// second would never be read); every value is read back whole and exactly as written; component
// texts hold no "|" (only message texts turn it into a line break) and message texts use it only
// between two lines.
TEST_P(LanguageFileTest, IsWellFormedAndReadsBackAsWritten) {
    EXPECT_TRUE(parsed_.strayLines.empty()) << parsed_.strayLines.front();
    EXPECT_FALSE(bytes_.starts_with("\xEF\xBB\xBF")) << "byte-order mark";

    std::set<std::string> sections;
    for (const std::string& section : parsed_.sections)
        EXPECT_TRUE(sections.insert(Lower(section)).second) << "section twice: " << section;

    std::set<std::pair<std::string, std::string>> keys;
    for (const Entry& entry : parsed_.entries) {
        SCOPED_TRACE(entry.section + " / " + entry.key);
        EXPECT_TRUE(keys.insert({Lower(entry.section), Lower(entry.key)}).second) << "key twice";
        EXPECT_LE(entry.value.size(), ProfileValueLimit);
        EXPECT_EQ(Read(entry.section, entry.key), entry.value);
        if (entry.section.back() == '~') {
            EXPECT_FALSE(entry.value.starts_with('|') || entry.value.ends_with('|') ||
                         entry.value.find("||") != std::string::npos)
                << entry.value;
        } else {
            EXPECT_EQ(entry.value.find('|'), std::string::npos) << entry.value;
        }
    }
}

TEST_P(LanguageFileTest, DefaultSectionNamesTheCharacterSetAndFont) {
    EXPECT_EQ(Read("Default", "CharSet"), GetParam().charset);
    EXPECT_EQ(AsUtf8(GetParam(), Read("Default", "Font")), GetParam().fontUtf8);
}

// The Korean file is code page 949 throughout (not UTF-8, which would show as garbage); the English
// one is plain ASCII, so it reads the same under any code page.
TEST_P(LanguageFileTest, BytesSuitTheCodePage) {
    if (GetParam().ascii) {
        const auto high = std::find_if(bytes_.begin(), bytes_.end(), [](unsigned char c) { return c >= 0x80; });
        EXPECT_EQ(high, bytes_.end()) << "non-ASCII byte at offset " << (high - bytes_.begin());
    } else {
        EXPECT_TRUE(Korean().ToUtf8(bytes_).has_value()) << Korean().ToUtf8Escaped(bytes_);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFileTest,
                         ::testing::Values(LanguageCase{"Korean.ini", "HANGEUL_CHARSET", "굴림", false},
                                           LanguageCase{"English.ini", "ANSI_CHARSET", "Sans", true}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
                         });

// A translator who adds, drops or renames a key in one language leaves the other incomplete; both
// files list the same sections and keys in the same order.
TEST(LanguageFiles, AllLanguagesHaveTheSameSectionsAndKeys) {
    const ParsedFile korean = Parse(ReadBytes(PathOf({"Korean.ini", "", "", false})));
    const ParsedFile english = Parse(ReadBytes(PathOf({"English.ini", "", "", true})));
    ASSERT_FALSE(korean.entries.empty());

    const auto names = [](const ParsedFile& file) {
        std::vector<std::string> out;
        for (const std::string& section : file.sections)
            out.push_back("[" + Lower(section) + "]");
        for (const Entry& entry : file.entries)
            out.push_back(Lower(entry.section) + " / " + Lower(entry.key));
        return out;
    };
    const std::vector<std::string> k = names(korean);
    const std::vector<std::string> e = names(english);
    const auto [ki, ei] = std::mismatch(k.begin(), k.end(), e.begin(), e.end());
    EXPECT_TRUE(ki == k.end() && ei == e.end())
        << "Korean.ini: " << (ki == k.end() ? "<end>" : *ki) << ", English.ini: " << (ei == e.end() ? "<end>" : *ei);
}

} // namespace
