// What the banner client asks of the system: the moment now, whether there is a network connection,
// and the character set and language it reports to the banner server.
#pragma once

#include <QLocale>

#include <cstdint>
#include <string_view>

// Days since 30 December 1899 in local time, the fraction the time of day: the moment of a contact as
// the registry value Request keeps it.
double BannerNow();

// Whether the system has a network connection. Where Qt's network information has a backend, only a
// system that it reports as disconnected is offline: a local or site network may hold the banner
// server, and a backend that cannot tell (unknown) is no reason to stay away. Without a backend the
// system counts as online.
bool BannerOnline();

// The Windows character set of a code page's interface font: 129 (Hangeul) for 949, 128 for 932,
// 134 for 936, 136 for 950, 222 for 874, 238 for 1250, 204 for 1251, 0 (ANSI) for 1252, 161 for 1253,
// 162 for 1254, 177 for 1255, 178 for 1256, 186 for 1257, 163 for 1258; 1 (the default set) for any
// other. `codePage` is the code page's number or name ("949", "CP949").
std::uint8_t BannerCharset(std::string_view codePage);

// The Windows language identifier of a locale (0x0412 Korean, 0x0409 English (United States), ...):
// the language's primary identifier with the sublanguage of the locale's territory where Windows has
// one, else its default sublanguage; 0x0409 for the C locale and for languages without an identifier.
std::uint16_t BannerLanguageId(const QLocale& locale);
