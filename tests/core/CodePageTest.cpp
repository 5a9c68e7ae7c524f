#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "uCodePage.h"

namespace {

TEST(CodePage, KoreanConvertsBothWays) {
    const CodePage cp = *CodePage::Open("949");
    EXPECT_EQ(cp.ToUtf8("\xc7\xd1\xb1\xdb abc"), "한글 abc");
    EXPECT_EQ(cp.FromUtf8("한글 abc"), "\xc7\xd1\xb1\xdb abc");
    EXPECT_EQ(cp.FromUtf8("\xf0\x9f\x98\x80"), std::nullopt) << "characters code page 949 cannot hold are refused";
    EXPECT_EQ(cp.FromUtf8("\xff"), std::nullopt) << "invalid UTF-8";
    EXPECT_EQ(cp.ToUtf8("\xff"), std::nullopt);
}

struct EscapeCase {
    const char* label;
    std::string_view bytes;
    std::string_view escaped; // ToUtf8Escaped
    std::string_view marked;  // ToUtf8Marked
};

TEST(CodePage, EscapesBytesThatDoNotConvert) {
    const CodePage cp = *CodePage::Open("949");
    const EscapeCase cases[] = {
        {"bytes between characters",
         "a\xff"
         "b\xc7\xd1"
         "c\x80",
         "a\\xFFb한c\\x80",
         "a\uFFFD"
         "FFb한c\uFFFD"
         "80"},
        {"a lone lead byte at the end", "\xc7", "\\xC7",
         "\uFFFD"
         "C7"},
        {"empty", "", "", ""},
        // iconv refuses A2 E8 only after reading both bytes: the bytes are shown, never read past or dropped.
        {"a refused pair at the end", "\xa2\xe8", "\\xA2\\xE8",
         "\uFFFD"
         "A2\uFFFD"
         "E8"},
        {"a refused pair in the middle",
         "x\xa2\xe8"
         "A\xc7\xd1",
         "x\\xA2\\xE8A한",
         "x\uFFFD"
         "A2\uFFFD"
         "E8A한"},
        {"a lead byte before a byte that is no trail byte", "\xc7\n", "\\xC7\n",
         "\uFFFD"
         "C7\n"},
        // A literal backslash is escaped too, so a byte that does not convert and the text "\xB0" differ.
        {"a literal escape", "\\xB0", "\\\\xB0", "\\xB0"},
        {"a byte that does not convert", "\xb0", "\\xB0",
         "\uFFFD"
         "B0"},
        {"a backslash as the second byte of a character", "\x81\x5c", "\\x81\\\\",
         "\uFFFD"
         "81\\"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(cp.ToUtf8Escaped(c.bytes), c.escaped) << c.label;
        EXPECT_EQ(cp.ToUtf8Marked(c.bytes), c.marked) << c.label;
    }
    // In code page 932 a backslash byte may be the second byte of a character: it is part of the character.
    const CodePage japanese = *CodePage::Open("932");
    EXPECT_EQ(japanese.ToUtf8Escaped("\x83\x5c"), "ソ");
    // Code page 932 holds some characters twice; the second spelling converts back to the first, so the
    // escaped form keeps its bytes and a widget shows the character.
    ASSERT_EQ(japanese.FromUtf8("\xe7\xba\x8a"), "\xfa\x5c");
    EXPECT_EQ(japanese.ToUtf8Escaped("\xed\x40"), "\\xED\\x40");
    EXPECT_EQ(japanese.ToUtf8Marked("\xed\x40"), "\xe7\xba\x8a");
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The bytes that an escaped text stands for: "\\" a backslash, "\xNN" a byte, any other run of text
// converted by the code page. nullopt when a run does not convert or an escape is malformed.
std::optional<std::string> Unescape(const CodePage& cp, std::string_view escaped) {
    std::string bytes, run;
    const auto flush = [&] {
        std::optional<std::string> converted = cp.FromUtf8(run);
        run.clear();
        if (converted)
            bytes += *converted;
        return converted.has_value();
    };
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            run += escaped[i];
            continue;
        }
        if (!flush())
            return std::nullopt;
        if (escaped.substr(i, 2) == "\\\\") {
            bytes += '\\';
            i += 1;
        } else if (escaped.substr(i, 2) == "\\x" && i + 4 <= escaped.size() && IsHex(escaped[i + 2]) &&
                   IsHex(escaped[i + 3])) {
            bytes += static_cast<char>(std::stoi(std::string(escaped.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    if (!flush())
        return std::nullopt;
    return bytes;
}

// The number of bytes that a widget's text stands for: U+FFFD and two hex digits are one byte, every
// other character as many bytes as the code page gives it.
std::optional<std::size_t> MarkedLength(const CodePage& cp, std::string_view marked) {
    constexpr std::string_view Mark = "\xEF\xBF\xBD";
    std::size_t length = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t mark = marked.find(Mark, start);
        const std::optional<std::string> run = cp.FromUtf8(marked.substr(start, mark - start));
        if (!run)
            return std::nullopt;
        length += run->size();
        if (mark == std::string_view::npos)
            return length;
        length += 1;
        start = mark + Mark.size() + 2;
    }
}

// Every two-byte pair of every offered code page, at the end of a text and between other characters:
// nothing is read outside the text (the sanitizers build checks), and the escaped text reads back to
// exactly the bytes it was made from.
class EveryPair : public ::testing::TestWithParam<std::string_view> {};

// Where two texts first differ, for a message that stays short.
std::string FirstDifference(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "texts differ at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size());
}

TEST_P(EveryPair, ReadsBackToTheSameBytes) {
    const std::optional<CodePage> cp = CodePage::Open(GetParam());
    ASSERT_TRUE(cp.has_value()) << GetParam();

    // At the end: each pair is a text of its own, in a buffer of exactly two bytes.
    std::string allBytes, allEscaped, leadPairsShownAsText, leadPairsShown;
    std::vector<char> pair(2);
    int markedDiffers = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            pair[0] = static_cast<char>(first);
            pair[1] = static_cast<char>(second);
            const std::string_view bytes(pair.data(), pair.size());
            const std::string escaped = cp->ToUtf8Escaped(bytes);
            allBytes += bytes;
            allEscaped += escaped;
            if (cp->IsLeadByte(static_cast<unsigned char>(first)) && escaped.find('\\') == std::string::npos) {
                leadPairsShownAsText += bytes;
                leadPairsShown += escaped;
            }
            if (MarkedLength(*cp, cp->ToUtf8Marked(bytes)) != 2u && ++markedDiffers <= 5) {
                ADD_FAILURE() << "a widget's text of " << first << " " << second << " stands for other bytes";
            }
        }
    }
    const std::optional<std::string> back = Unescape(*cp, allEscaped);
    ASSERT_TRUE(back.has_value());
    if (*back != allBytes) {
        for (std::size_t i = 0; i < allBytes.size(); i += 2) {
            const std::string_view bytes = std::string_view(allBytes).substr(i, 2);
            ASSERT_EQ(Unescape(*cp, cp->ToUtf8Escaped(bytes)), std::string(bytes))
                << "pair " << int(static_cast<unsigned char>(bytes[0])) << " "
                << int(static_cast<unsigned char>(bytes[1]));
        }
    }
    // What is shown as a character is what iconv makes of that character.
    const std::optional<std::string> converted = cp->ToUtf8(leadPairsShownAsText);
    ASSERT_TRUE(converted.has_value());
    EXPECT_TRUE(*converted == leadPairsShown) << FirstDifference(*converted, leadPairsShown);
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string escaped = cp->ToUtf8Escaped(byte);
        if (!cp->IsLeadByte(static_cast<unsigned char>(b)) && escaped.find('\\') == std::string::npos) {
            EXPECT_EQ(cp->ToUtf8(byte), escaped) << "byte " << b;
        }
    }

    // Between other characters: each pair follows a blank and is followed by one, which no code page
    // takes as the second byte of a character, so every pair starts a character.
    for (int first = 0; first < 256; ++first) {
        std::string text;
        for (int second = 0; second < 256; ++second)
            text += {' ', static_cast<char>(first), static_cast<char>(second)};
        text += ' ';
        const std::vector<char> exact(text.begin(), text.end());
        const std::string_view view(exact.data(), exact.size());
        const std::optional<std::string> read = Unescape(*cp, cp->ToUtf8Escaped(view));
        ASSERT_TRUE(read == text) << "pairs starting with " << first;
        ASSERT_EQ(MarkedLength(*cp, cp->ToUtf8Marked(view)), text.size()) << "pairs starting with " << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Offered, EveryPair,
                         ::testing::ValuesIn(CodePage::Offered().begin(), CodePage::Offered().end()),
                         [](const auto& info) { return "CP" + std::string(info.param); });

TEST(CodePage, OffersTheWindowsAnsiCodePages) {
    for (std::string_view name : {"949", "CP949", "cp1252", "874", "1258"})
        EXPECT_TRUE(CodePage::Open(name).has_value()) << name;
    EXPECT_EQ(CodePage::Open("cp949")->Name(), "CP949");
    for (std::string_view name : {"no-such-code-page", "bogus", "", "CP", "65001", "UTF-8", "EUC-KR", "949 ", "1259"})
        EXPECT_FALSE(CodePage::Open(name).has_value()) << name;
}

TEST(CodePage, EnvironmentProblemNamesARefusedSetting) {
    const char* old = std::getenv("VORKEY_CODEPAGE");
    const std::string saved = old ? old : "";
    struct Case {
        const char* value; // nullptr: unset
        bool refused;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"949", false}, Case{"cp1252", false},
                          Case{"bogus", true}, Case{"UTF-8", true}}) {
        if (c.value)
            ::setenv("VORKEY_CODEPAGE", c.value, 1);
        else
            ::unsetenv("VORKEY_CODEPAGE");
        const std::string problem = CodePage::EnvironmentProblem();
        EXPECT_EQ(!problem.empty(), c.refused) << (c.value ? c.value : "unset");
        if (c.refused) {
            EXPECT_NE(problem.find(std::string("VORKEY_CODEPAGE=") + c.value), std::string::npos) << problem;
            EXPECT_NE(problem.find("949"), std::string::npos) << problem;
        }
    }
    ::setenv("VORKEY_CODEPAGE", "\x1b[31m", 1);
    EXPECT_EQ(CodePage::EnvironmentProblem().find('\x1b'), std::string::npos) << "the value is shown escaped";
    if (old)
        ::setenv("VORKEY_CODEPAGE", saved.c_str(), 1);
    else
        ::unsetenv("VORKEY_CODEPAGE");
}

TEST(CodePage, ReplacesBytesThatDoNotConvert) {
    const CodePage cp = *CodePage::Open("949");
    EXPECT_EQ(cp.ToUtf8Replacing("a\xffz\xc7\xd1-\xa2\xe8!"), "a\uFFFDz한-\uFFFD\uFFFD!");
    EXPECT_EQ(cp.ToUtf8Replacing("\xc7"), "\uFFFD") << "a lone lead byte at the end";
    EXPECT_EQ(cp.ToUtf8Replacing("\xc7\xd1"), "한");
    EXPECT_EQ(cp.ToUtf8Replacing("\\x41"), "\\x41") << "a backslash stays itself";
    EXPECT_EQ(cp.ToUtf8Replacing(""), "");
}

TEST(CodePage, LeadBytesComeFromTheCodePage) {
    const CodePage korean = *CodePage::Open("949");
    EXPECT_FALSE(korean.IsLeadByte('A'));
    EXPECT_FALSE(korean.IsLeadByte(0x80));
    EXPECT_TRUE(korean.IsLeadByte(0x81));
    EXPECT_TRUE(korean.IsLeadByte(0xB0));
    EXPECT_TRUE(korean.IsLeadByte(0xFE));
    EXPECT_FALSE(korean.IsLeadByte(0xFF));
    EXPECT_TRUE(korean.IsLeadByte(0xC9)) << "rows of user-defined characters lead too";
    const CodePage japanese = *CodePage::Open("932");
    EXPECT_TRUE(japanese.IsLeadByte(0x81));
    EXPECT_FALSE(japanese.IsLeadByte(0xA5)) << "half-width katakana is one byte";
    const CodePage latin = *CodePage::Open("1252");
    for (int b = 0; b < 256; ++b)
        EXPECT_FALSE(latin.IsLeadByte(static_cast<unsigned char>(b)));
    EXPECT_TRUE(korean.EndsWithLeadByte("a\xb0"));
    EXPECT_FALSE(korean.EndsWithLeadByte("\xb0\xb0"));
    EXPECT_TRUE(korean.EndsWithLeadByte("\xb0\xb0\xb0"));
}

} // namespace
