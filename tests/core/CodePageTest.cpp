#include <gtest/gtest.h>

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

TEST(CodePage, EscapesBytesThatDoNotConvert) {
    const CodePage cp = *CodePage::Open("949");
    EXPECT_EQ(cp.ToUtf8Escaped("a\xff" "b\xc7\xd1" "c\x80"), "a\\xFFb한c\\x80");
    EXPECT_EQ(cp.ToUtf8Escaped("\xc7"), "\\xC7") << "a lone lead byte at the end";
    EXPECT_EQ(cp.ToUtf8Escaped("c\xa2\xe8!"), "c\\xA2\\xE8!") << "a pair the code page does not define";
    EXPECT_EQ(cp.ToUtf8Escaped(""), "");
}

TEST(CodePage, ReplacesBytesThatDoNotConvert) {
    const CodePage cp = *CodePage::Open("949");
    EXPECT_EQ(cp.ToUtf8Replacing("a\xffz\xc7\xd1-\xa2\xe8!"), "a\uFFFDz한-\uFFFD\uFFFD!");
    EXPECT_EQ(cp.ToUtf8Replacing("\xc7"), "\uFFFD") << "a lone lead byte at the end";
    EXPECT_EQ(cp.ToUtf8Replacing("\xc7\xd1"), "한");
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
    EXPECT_FALSE(CodePage::Open("no-such-code-page").has_value());
}

} // namespace
