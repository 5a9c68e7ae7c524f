/*
 * Answers the banner client's questions about the system. It gives the current moment in the form
 * the registry value Request keeps. It asks Qt's network information whether the system is
 * disconnected. It also turns a code page and a QLocale into the Windows character set and
 * language identifier sent in the status report. The functions are independent and keep no state
 * of their own; only BannerOnline loads Qt's shared network information backend, on its first
 * call.
 */
#include "uBannerSystem.h"

#include "uBannerRules.h"

#include <QNetworkInformation>

#include <cctype>
#include <ctime>
#include <string>

double BannerNow() {
    // std::time gives the current moment, and DateTimeFromTime converts it in the local time zone,
    // so the result compares directly with a stored Request.
    return banner::DateTimeFromTime(std::time(nullptr));
}

bool BannerOnline() {
    // A backend is loaded only while no instance exists. If none offering reachability can be
    // loaded, the answer is online, so a missing backend never blocks contact.
    if (QNetworkInformation::instance() == nullptr &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation* info = QNetworkInformation::instance();
    // Only Disconnected means offline; every other reachability, unknown included, counts as
    // online.
    return info == nullptr || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

std::uint8_t BannerCharset(std::string_view codePage) {
    // Only the digits are kept, so "CP949" and "949" both become "949". Also "windows-1252" gives
    // "1252", which maps to 0.
    std::string digits;
    for (const char c : codePage)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    struct Entry {
        const char* codePage;
        std::uint8_t charset;
    };
    static constexpr Entry Table[] = {{"874", 222},  {"932", 128},  {"936", 134},  {"949", 129},  {"950", 136},
                                      {"1250", 238}, {"1251", 204}, {"1252", 0},   {"1253", 161}, {"1254", 162},
                                      {"1255", 177}, {"1256", 178}, {"1257", 186}, {"1258", 163}};
    // The match is on the whole digit string. "ISO-8859-1" gives "885891" and an empty name gives
    // "", and neither matches, so both get 1.
    for (const Entry& entry : Table)
        if (digits == entry.codePage)
            return entry.charset;
    return 1;
}

std::uint16_t BannerLanguageId(const QLocale& locale) {
    constexpr std::uint16_t EnglishUnitedStates = 0x0409;
    // The C locale is checked before any table, because its language has no identifier of its own.
    if (locale.language() == QLocale::C)
        return EnglishUnitedStates;
    // Locales whose sublanguage is not the language's default one.
    struct Exact {
        QLocale::Language language;
        QLocale::Territory territory;
        std::uint16_t id;
    };
    // These pairs are checked before the primary table. English in the United Kingdom therefore
    // gets 0x0809 rather than the 0x0409 that the English primary entry would give.
    static constexpr Exact Exacts[] = {
        {QLocale::English, QLocale::UnitedKingdom, 0x0809}, {QLocale::English, QLocale::Australia, 0x0C09},
        {QLocale::English, QLocale::Canada, 0x1009},        {QLocale::Chinese, QLocale::China, 0x0804},
        {QLocale::Chinese, QLocale::HongKong, 0x0C04},      {QLocale::Chinese, QLocale::Singapore, 0x1004},
        {QLocale::Portuguese, QLocale::Portugal, 0x0816},   {QLocale::French, QLocale::Canada, 0x0C0C},
        {QLocale::German, QLocale::Austria, 0x0C07},        {QLocale::German, QLocale::Switzerland, 0x0807},
        {QLocale::Spanish, QLocale::Mexico, 0x080A},
    };
    for (const Exact& exact : Exacts)
        if (locale.language() == exact.language && locale.territory() == exact.territory)
            return exact.id;
    // The primary language identifiers, with the default sublanguage (1) above them.
    struct Primary {
        QLocale::Language language;
        std::uint16_t id;
    };
    static constexpr Primary Primaries[] = {
        {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},
        {QLocale::Catalan, 0x03},    {QLocale::Chinese, 0x04},
        {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
        {QLocale::German, 0x07},     {QLocale::Greek, 0x08},
        {QLocale::English, 0x09},    {QLocale::Spanish, 0x0A},
        {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},
        {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},
        {QLocale::Icelandic, 0x0F},  {QLocale::Italian, 0x10},
        {QLocale::Japanese, 0x11},   {QLocale::Korean, 0x12},
        {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14},
        {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16},
        {QLocale::Romanian, 0x18},   {QLocale::Russian, 0x19},
        {QLocale::Croatian, 0x1A},   {QLocale::Slovak, 0x1B},
        {QLocale::Albanian, 0x1C},   {QLocale::Swedish, 0x1D},
        {QLocale::Thai, 0x1E},       {QLocale::Turkish, 0x1F},
        {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},
        {QLocale::Slovenian, 0x24},  {QLocale::Estonian, 0x25},
        {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27},
        {QLocale::Vietnamese, 0x2A},
    };
    for (const Primary& primary : Primaries)
        if (locale.language() == primary.language)
            return static_cast<std::uint16_t>(0x0400 | primary.id);
    // Any language in neither table falls back to English (United States).
    return EnglishUnitedStates;
}
