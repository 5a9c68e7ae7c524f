/*
 * Maps a character-set number from the language file to a Qt language code and keeps at most one
 * Qt translator installed for it, owned by a static pointer.
 */
#include "uQtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>

const char* QtLanguageOfCharset(unsigned char charset) {
    switch (charset) {
    case 129: // HANGEUL
    case 130: // JOHAB
        return "ko";
    case 128: // SHIFTJIS
        return "ja";
    case 134: // GB2312
        return "zh_CN";
    case 136: // CHINESEBIG5
        return "zh_TW";
    case 161: // GREEK
        return "el";
    case 162: // TURKISH
        return "tr";
    case 177: // HEBREW
        return "he";
    case 178: // ARABIC
        return "ar";
    case 204: // RUSSIAN
        return "ru";
    case 222: // THAI
        return "th";
    default: // ANSI, EASTEUROPE, BALTIC and the rest: English, or more than one language
        return nullptr;
    }
}

bool FollowQtTranslation(unsigned char charset) {
    // Kept across calls so that the previous translator is removed before a new one is tried;
    // after a failed call, none is installed.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const char* language = QtLanguageOfCharset(charset);
    if (!language)
        return false;
    auto translator = std::make_unique<QTranslator>();
    // Loads files such as qtbase_ja from Qt's translation folder; a failed load leaves Qt's
    // English texts.
    if (!translator->load(QStringLiteral("qtbase_") + QString::fromLatin1(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = std::move(translator);
    return true;
}
