#include <gtest/gtest.h>

#include "uCodePage.h"
#include "uTextFit.h"

namespace {

// Every byte is 10 pixels wide, "." only 2, so the ellipsis is narrow as in a proportional font.
int Measure(std::string_view text) {
    int width = 0;
    for (char c : text)
        width += c == '.' ? 2 : 10;
    return width;
}

const CodePage& Korean() {
    static const CodePage cp = *CodePage::Open("949");
    return cp;
}

TEST(TextFit, ByteCutting) {
    EXPECT_EQ(LeftOf("abcdef", 3), "abc");
    EXPECT_EQ(LeftOf("abc", 10), "abc");
    EXPECT_EQ(LeftOf("abc", 0), "");
    EXPECT_EQ(LeftOf("abc", -1), "");
    EXPECT_EQ(DropLeft("abcdef", 2), "cdef");
    EXPECT_EQ(DropLeft("abc", 5), "");
    EXPECT_EQ(DropLeft("abc", 0), "abc");
    EXPECT_EQ(DropRight("abcdef", 2), "abcd");
    EXPECT_EQ(DropRight("abc", 3), "");
    EXPECT_EQ(DropRight("abc", 4), "");
    EXPECT_EQ(DropRight("abc", 0), "abc");
}

TEST(TextFit, FitToWidth) {
    EXPECT_EQ(FitToWidth("abcde", Measure, 50, Korean()), "abcde") << "a text that fits stays without ...";
    EXPECT_EQ(FitToWidth("", Measure, 0, Korean()), "");
    // 10 bytes in 60 pixels: 4 bytes dropped to fit, 3 more for the ellipsis.
    EXPECT_EQ(FitToWidth("abcdefghij", Measure, 60, Korean()), "abc...");
    EXPECT_EQ(FitToWidth("abcdefghij", Measure, 15, Korean()), "...");
}

TEST(TextFit, FitToWidthNeverLeavesHalfAKoreanCharacter) {
    // "ab" then three two-byte characters: cutting 5 bytes would leave a lone lead byte.
    const std::string text = "ab\xb0\xa1\xb0\xa1\xb0\xa1";
    EXPECT_EQ(FitToWidth(text, Measure, 60, Korean()), "ab...");
    // A trail byte that lies in the lead range is told apart by reading from the start.
    EXPECT_EQ(FitToWidth("\xb0\xb0xyzwvu", Measure, 50, Korean()), "\xb0\xb0...");
    const CodePage latin = *CodePage::Open("1252");
    EXPECT_EQ(FitToWidth(text, Measure, 60, latin), "ab\xb0...") << "no lead bytes in 1252";
}

TEST(TextFit, PadToWidth) {
    EXPECT_EQ(PadToWidth("ab", Measure, 55, ' '), "ab   ");
    EXPECT_EQ(PadToWidth("ab", Measure, 50, ' '), "ab   ");
    EXPECT_EQ(PadToWidth("abcdef", Measure, 30, ' '), "abcdef") << "a wider text comes back unchanged";
    EXPECT_EQ(PadToWidth("ab", [](std::string_view) { return 0; }, 50, ' '), "ab") << "a zero-width fill ends";
}

} // namespace
