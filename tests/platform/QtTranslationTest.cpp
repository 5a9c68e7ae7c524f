/*
 * Checks that Qt's own texts follow a character-set number. QtLanguageOfCharset maps a number to a
 * Qt language name or null. FollowQtTranslation installs that language's translation in place of
 * any earlier one, or drops the translation when the number has none.
 */
#include "uQtTranslation.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// 129 and 130 both map to "ko". Numbers without a single language give null.
TEST(QtTranslation, CharacterSetsOfOneLanguageNameIt) {
    const struct {
        unsigned char charset;
        const char* language;
    } cases[] = {{129, "ko"}, {130, "ko"},   {128, "ja"},    {134, "zh_CN"}, {136, "zh_TW"},
                 {204, "ru"}, {0, nullptr}, {1, nullptr}, {238, nullptr}, {186, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.charset));
        const char* language = QtLanguageOfCharset(c.charset);
        if (c.language == nullptr)
            EXPECT_EQ(language, nullptr);
        else
            EXPECT_STREQ(language, c.language);
    }
}

// Qt's own text of a text box's context menu, as a user sees it.
QString CopyText() {
    return QCoreApplication::translate("QLineEdit", "&Copy");
}

TEST(QtTranslation, KoreanIsInstalledAndAnEnglishFileTakesItAwayAgain) {
    // Fails early if a translation is already installed, so the later compares mean something.
    ASSERT_EQ(CopyText(), QStringLiteral("&Copy"));
    ASSERT_TRUE(FollowQtTranslation(129)) << "Qt's Korean translation (qt6-translations-l10n) is missing";
    const QString korean = CopyText();
    EXPECT_NE(korean, QStringLiteral("&Copy"));
    EXPECT_TRUE(korean.contains(QChar(0xBCF5))) << korean.toStdString(); // 복 of 복사
    // Another language replaces it; English leaves Qt's own texts.
    ASSERT_TRUE(FollowQtTranslation(128));
    EXPECT_NE(CopyText(), korean);
    // Charset 0 has no language: the call returns false, and Qt's English text is back.
    EXPECT_FALSE(FollowQtTranslation(0));
    EXPECT_EQ(CopyText(), QStringLiteral("&Copy"));
}

} // namespace
