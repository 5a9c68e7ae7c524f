// What the client reports of the system: the character set of the code page and the language of the
// locale.
#include "uBannerSystem.h"

#include <gtest/gtest.h>

TEST(BannerSystem, TheCharacterSetFollowsTheCodePage) {
    struct Case {
        const char* codePage;
        int charset;
    };
    // A code page may be bare or prefixed with CP in either case, so "949" and "CP949" agree; both
    // the empty string and "65001" give 1.
    const Case cases[] = {{"949", 129},  {"CP949", 129}, {"cp932", 128}, {"936", 134},  {"950", 136}, {"874", 222},
                          {"1250", 238}, {"1251", 204},  {"1252", 0},    {"1258", 163}, {"", 1},      {"65001", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(BannerCharset(c.codePage), c.charset) << c.codePage;
}

TEST(BannerSystem, TheLanguageIdentifierFollowsTheLocale) {
    struct Case {
        const char* locale;
        int id;
    };
    // The region changes the identifier as well as the language (en_US against en_GB), and "C"
    // counts as en_US.
    const Case cases[] = {{"ko_KR", 0x0412}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"ja_JP", 0x0411},
                          {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"de_DE", 0x0407}, {"de_AT", 0x0C07},
                          {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"C", 0x0409}};
    for (const Case& c : cases)
        EXPECT_EQ(BannerLanguageId(QLocale(QString::fromLatin1(c.locale))), c.id) << c.locale;
}
