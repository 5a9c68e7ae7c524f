/*
 * Checks the profile-file layer at two levels: text functions that read and edit a string in
 * memory, and path functions that apply them to a file on disk. The text tests are tables of
 * cases, each run through one function and labelled with its `what`, so a failure names its case.
 * Every accepted write is read back, so it is shown to survive the reading rules, and every
 * refused write must leave the text as it was. The file tests share a fixture that gives each test
 * a fresh temporary folder.
 */
#include "PlatformTestEnv.h"
#include "uProfile.h"
#include "uProfileText.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One lookup. `expected` is nullopt when the key must count as absent, which is not the same as an
// empty string: the "empty value is present" case expects "".
struct ReadCase {
    const char* what;
    std::string text;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

TEST(ProfileText, ReadsWithTheWindowsRules) {
    // The table pins the reading rules. Section and key names compare without case and without
    // surrounding blanks, and the first match of a name wins for both. Lines that start with ;
    // after blanks are skipped, and so are lines without =. A line splits at its first =. Keys
    // above any section belong to none, and bytes above 0x7F are compared and returned as they
    // are.
    const ReadCase cases[] = {
        {"names ignore case", "[Sec]\nKey=Value\n", "sEC", "KEY", "Value"},
        {"blanks around names and value", "[Sec]\n  Key \t=   two words \t\n", "Sec", "Key", "two words"},
        {"CR LF line ends", "[Sec]\r\nKey=v\r\nOther=w\r\n", "Sec", "Key", "v"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Sec]\nKey=v\n", "Sec", "Key", "v"},
        {"comment lines", "[Sec]\n;Key=hidden\n  ; Key=hidden too\nKey=shown\n", "Sec", "Key", "shown"},
        {"lines without =", "[Sec]\nKey\nKey=v\n", "Sec", "Key", "v"},
        {"= inside the value", "[Sec]\nKey=a=b\n", "Sec", "Key", "a=b"},
        {"empty value is present", "[Sec]\nKey=\n", "Sec", "Key", ""},
        {"first key of that name", "[Sec]\nKey=1\nKEY=2\n", "Sec", "Key", "1"},
        {"first section of that name", "[Sec]\nA=1\n[sec]\nA=2\nB=3\n", "Sec", "A", "1"},
        {"key of another section", "[A]\nKey=1\n[B]\nOther=2\n", "B", "Key", std::nullopt},
        {"keys before any section", "Key=1\n[Sec]\n", "Sec", "Key", std::nullopt},
        {"blanks inside the brackets", "[ Sec ]\nKey=1\n", "Sec", "Key", "1"},
        {"no final line break", "[Sec]\nKey=last", "Sec", "Key", "last"},
        {"code-page bytes as they are", "[\xB1\xE8]\nKey=\xC7\xD1 \xB1\xDB\n", "\xB1\xE8", "Key", "\xC7\xD1 \xB1\xDB"},
        {"missing section", "[Sec]\nKey=1\n", "Nope", "Key", std::nullopt},
    };
    // EXPECT_EQ keeps going after a failure, so one run reports every failing case, each with its
    // label.
    for (const ReadCase& c : cases)
        EXPECT_EQ(ProfileTextRead(c.text, c.section, c.key), c.expected) << c.what;
}

// `before` is the starting text and `after` the exact bytes expected once the key is set to
// `value`.
struct WriteCase {
    const char* what;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

TEST(ProfileText, WritesOneLineAndKeepsTheRest) {
    // A present key has only its value replaced, and the key keeps its own spelling. A new key
    // goes right after the section's last entry, so a blank line before the next section stays
    // after it. A new section is appended at the end. A missing final break is added before
    // anything is appended, and CR LF text gets CR LF on its new lines.
    const WriteCase cases[] = {
        {"new file", "", "S", "K", "v", "[S]\nK=v\n"},
        {"replace in place, keep the key's spelling", "[S]\nName=old\nX=1\n", "s", "NAME", "new",
         "[S]\nName=new\nX=1\n"},
        {"new key behind the section's last entry", "[S]\nA=1\n\n[T]\nA=1\n", "S", "B", "2",
         "[S]\nA=1\nB=2\n\n[T]\nA=1\n"},
        {"new key into an empty section", "[S]\n[T]\nK=1\n", "S", "K", "v", "[S]\nK=v\n[T]\nK=1\n"},
        {"new key behind a last line without break", "[S]\nA=1", "S", "B", "2", "[S]\nA=1\nB=2\n"},
        {"new section at the end", "[S]\nA=1\n", "T", "K", "v", "[S]\nA=1\n[T]\nK=v\n"},
        {"new section behind a last line without break", "x=1", "S", "K", "v", "x=1\n[S]\nK=v\n"},
        {"CR LF kept and used for new lines", "[S]\r\nA=1\r\n", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF", "S", "K", "v", "\xEF\xBB\xBF[S]\nK=v\n"},
        {"value with blanks inside", "[S]\nK=1\n", "S", "K", "a b", "[S]\nK=a b\n"},
    };
    for (const WriteCase& c : cases) {
        std::string text = c.before;
        EXPECT_TRUE(ProfileTextWrite(text, c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
        // Reading back proves the round trip, e.g. "a b" comes back whole despite its inner blank.
        EXPECT_EQ(ProfileTextRead(text, c.section, c.key), c.value) << c.what;
    }
}

// Refused are values or names with LF or CR, keys with = or starting with ; or [, empty names, and
// names with outer blanks. Reading trims blanks, so " S" or "K " could never be found again as
// written.
TEST(ProfileText, RefusesWhatWouldNotReadBack) {
    // A line break in a value would start a new line that could forge keys or sections.
    const std::string original = "[S]\nK=1\n";
    const struct {
        std::string section, key, value;
    } refused[] = {
        {"S", "K", "a\n[Admin]\nx=1"},
        {"S", "K", "a\rb"},
        {"S", "a=b", "v"},
        {"S", ";K", "v"},
        {"S", "[K", "v"},
        {"", "K", "v"},
        {"S", "", "v"},
        {" S", "K", "v"},
        {"S\nT", "K", "v"},
        {"S", "K ", "v"},
    };
    // A fresh copy for each case, so a refused write that still changed the text shows in the
    // compare with `original`.
    for (const auto& r : refused) {
        std::string text = original;
        EXPECT_FALSE(ProfileTextWrite(text, r.section, r.key, r.value)) << r.section << "/" << r.key;
        EXPECT_EQ(text, original);
    }
}

// Sections come in file order, one per name regardless of case, with the first spelling kept:
// [ZETA] adds nothing after [zeta]. The commented header and the empty [] are skipped. A header on
// the last line without a break still counts.
TEST(ProfileText, SectionNamesInFileOrderOnce) {
    EXPECT_EQ(ProfileTextSections("\xEF\xBB\xBF[zeta]\r\nA=1\r\n[alpha]\n;[hidden]\n[ZETA]\n[]\n[mid]"),
              (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_TRUE(ProfileTextSections("").empty());
}

// Each section of the name goes, with its header, its entries and its comment and blank lines up
// to the next header: both [A] and [a] go. The "; head" comment above any section stays. A second
// erase finds nothing, returns false and leaves the text.
TEST(ProfileText, EraseRemovesEverySectionOfThatName) {
    std::string text = "; head\n[A]\nK=1\n; a's note\n\n[B]\nK=2\n[a]\nK=3\n";
    EXPECT_TRUE(ProfileTextEraseSection(text, "a"));
    EXPECT_EQ(text, "; head\n[B]\nK=2\n");
    EXPECT_FALSE(ProfileTextEraseSection(text, "A"));
    EXPECT_EQ(text, "; head\n[B]\nK=2\n");
}

// The matched line goes with its CR LF, and the same key in [B] stays. A repeat returns false
// because nothing matches.
TEST(ProfileText, DeleteKeyRemovesItsLineOnly) {
    std::string text = "[A]\r\nK=1\r\nL=2\r\n[B]\r\nK=3\r\n";
    EXPECT_TRUE(ProfileTextDeleteKey(text, "a", "k"));
    EXPECT_EQ(text, "[A]\r\nL=2\r\n[B]\r\nK=3\r\n");
    EXPECT_FALSE(ProfileTextDeleteKey(text, "A", "K"));
}

// Each test gets a new temporary folder and the path of a profile file in it that does not exist
// yet.
class ProfileFile : public ::testing::Test {
protected:
    TempFolder temp;
    std::string path = temp.File("Vorkey.ini");
};

// A missing file reads as empty: each read returns the caller's default.
TEST_F(ProfileFile, MissingFileGivesDefaults) {
    EXPECT_EQ(ProfileReadString(path, "S", "K", "fallback"), "fallback");
    EXPECT_EQ(ProfileReadInt(path, "S", "K", 60), 60);
    EXPECT_TRUE(ProfileSectionNames(path).empty());
    // A folder is not a profile file.
    EXPECT_EQ(ProfileReadString(temp.Folder(), "S", "K", "fallback"), "fallback");
}

// A 3000-byte value is cut to 2047 bytes.
TEST_F(ProfileFile, ReadsAtMost2047BytesWithoutSplittingACharacter) {
    WriteBytes(path, "[S]\nLatin=" + std::string(3000, 'a') + "\nKorean=" + std::string(3000, '\xB0') + "\n");
    EXPECT_EQ(ProfileReadString(path, "S", "Latin", ""), std::string(2047, 'a'));
    // 0xB0 is a lead byte in code page 949: 2047 bytes would end in half a character.
    EXPECT_EQ(ProfileReadString(path, "S", "Korean", "").size(), 2046u);
}

// Integers come from the value's leading digits with an optional sign: "12abc" gives 12, and "abc"
// gives 0. An empty value gives the default 5, like a missing key. Out-of-range values clamp:
// 99999999999 becomes INT_MAX, and its negative becomes INT_MIN. Section "s" finds [S].
TEST_F(ProfileFile, ReadsIntegersLikeTheSystem) {
    WriteBytes(path, "[S]\nA=42\nB=-7\nC=12abc\nD=abc\nE=\nF=99999999999\nG=+3\nH=-99999999999\n");
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"A", 42},      {"B", -7}, {"C", 12},      {"D", 0},      {"E", 5},
                 {"F", INT_MAX}, {"G", 3},  {"Missing", 5}, {"H", INT_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(ProfileReadInt(path, "s", c.key, 5), c.expected) << c.key;
}

// Three writes into a CR LF file with a byte-order mark. AutoExit is replaced in place, keeping
// its spelling. SaveFolder lands after the section's last entry, before the blank line. A new
// section is appended. The comments, the blanks around "Name = " and the mark are untouched.
TEST_F(ProfileFile, WriteKeepsEveryOtherByteAndReadsAnew) {
    const std::string original = "\xEF\xBB\xBF; Vorkey settings\r\n[Alice]\r\nName = Alice A\r\n  ; note\r\n"
                                 "AutoExit=0\r\n\r\n[Bob]\r\nName=Bob\r\n";
    WriteBytes(path, original);
    ASSERT_TRUE(ProfileWriteString(path, "alice", "autoexit", "1"));
    ASSERT_TRUE(ProfileWriteString(path, "Alice", "SaveFolder", "/home/a/"));
    ASSERT_TRUE(ProfileWriteString(path, "Carol", "Name", "\xC7\xD1"));
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF; Vorkey settings\r\n[Alice]\r\nName = Alice A\r\n  ; note\r\n"
                               "AutoExit=1\r\nSaveFolder=/home/a/\r\n\r\n[Bob]\r\nName=Bob\r\n"
                               "[Carol]\r\nName=\xC7\xD1\r\n");
    EXPECT_EQ(ProfileSectionNames(path), (std::vector<std::string>{"Alice", "Bob", "Carol"}));

    // Nothing is cached: a change made behind our back is seen by the next read.
    WriteBytes(path, "[Alice]\nAutoExit=7\n");
    EXPECT_EQ(ProfileReadInt(path, "Alice", "AutoExit", 0), 7);
}

// A new file gets mode 0600, and a later write keeps the mode it finds (0644 here). The entry
// count of one shows no other file is left in the folder.
TEST_F(ProfileFile, WriteReplacesTheFileAtomicallyAndKeepsItsMode) {
    ASSERT_TRUE(ProfileWriteString(path, "S", "K", "v"));
    EXPECT_EQ(FileMode(path), 0600u);
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(ProfileWriteString(path, "S", "K", "w"));
    EXPECT_EQ(FileMode(path), 0644u);
    EXPECT_EQ(ProfileReadString(path, "S", "K", ""), "w");
    // Only the file itself is left in the folder: no temporary files.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(temp.Folder()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// A refused value and a path with a missing folder both return false, and the existing file keeps
// its bytes.
TEST_F(ProfileFile, FailedWritesChangeNothing) {
    WriteBytes(path, "[S]\nK=1\n");
    EXPECT_FALSE(ProfileWriteString(path, "S", "K", "two\nlines"));
    EXPECT_FALSE(ProfileWriteString(temp.File("no/such/folder/x.ini"), "S", "K", "v"));
    EXPECT_EQ(ReadBytes(path), "[S]\nK=1\n");
}

// Erasing a missing section, or a section of a missing file, still returns true, and the missing
// file is not created.
TEST_F(ProfileFile, EraseAndDeleteKey) {
    WriteBytes(path, "[A]\nK=1\nL=2\n[B]\nK=2\n");
    EXPECT_TRUE(ProfileDeleteKey(path, "A", "L"));
    EXPECT_TRUE(ProfileEraseSection(path, "b"));
    EXPECT_EQ(ReadBytes(path), "[A]\nK=1\n");
    EXPECT_TRUE(ProfileEraseSection(path, "Missing"));
    EXPECT_TRUE(ProfileEraseSection(temp.File("missing.ini"), "A"));
    EXPECT_FALSE(std::filesystem::exists(temp.File("missing.ini")));
}

} // namespace
