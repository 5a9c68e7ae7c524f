// The banner client's small rules, as pure functions: DOS date-time stamps of the picture files, the
// moment of the last contact (the registry value Request) with the rule of at most one contact per
// 0.2 day, and the rotation of the banner number.
//
// Rules every caller relies on:
// - A DOS date-time is 32 bits: the date in the high word ((year - 1980) << 9 | month << 5 | day), the
//   time in the low word (hour << 11 | minute << 5 | second / 2). It holds even seconds only (an odd
//   second is taken down to the even one before it) and the years 1980 to 2107; a moment outside them
//   gives 0, the stamp of a file never found. Picture files get their stamp from their modification
//   time in local time and are set back from it in local time.
// - Request is 8 bytes, a little-endian IEEE double: days since 30 December 1899 in local time, the
//   fraction the time of day. Anything stored that is not 8 bytes reads as 0.
// - Nothing here reads a clock: callers pass the moment.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace banner {

// Broken-down local time (tm_year from 1900, tm_mon from 0, as std::tm keeps them) to a DOS date-time;
// 0 outside 1980..2107 or when a field is out of range. Only the fields named above are read.
std::uint32_t DosDateTimeFromTm(const std::tm& local);
// The broken-down local time of a stamp (tm_isdst -1, tm_wday and tm_yday 0); nullopt when a field is
// out of range (month 0 or above 12, a day the month does not have, hour 24 and above, minute 60 and
// above, second 60 and above).
std::optional<std::tm> TmFromDosDateTime(std::uint32_t stamp);
// The same for a moment (a file's modification time), in the local time zone.
std::uint32_t DosDateTimeFromTime(std::time_t time);
std::optional<std::time_t> TimeFromDosDateTime(std::uint32_t stamp);

// Days since 30 December 1899, the fraction the time of day, of a broken-down local time and of a
// moment in the local time zone. (Moments before 30 December 1899, which no clock gives, count their
// time of day forwards like any other.)
double DateTimeFromTm(const std::tm& local);
double DateTimeFromTime(std::time_t time);
// Request's stored bytes and back (0 unless exactly 8 bytes).
std::string RequestBytes(double request);
double RequestFromBytes(std::string_view bytes);

// The shortest time between two contacts, in days (4 hours 48 minutes).
inline constexpr double ContactInterval = 0.2;
// Whether to contact the server: the last contact and now differ by more than ContactInterval, either
// way (a clock set back counts as well). A last contact that is not a finite number (a damaged value)
// is due too, so that a damaged value never stops contact for good.
bool ContactDue(double lastRequest, double now);

// The banner to show at this start after the one stored in ADID (3 when absent): ADID mod 3 + 1, so
// 3 gives 1, 1 gives 2 and 2 gives 3. Any stored number, also one outside 1 to 3, gives 1 to 3.
int NextBannerNumber(std::int32_t storedAdid);

} // namespace banner
