/*
 * Converts between time_t, struct tm, DOS date-times and day counts from 30 December 1899 held as
 * doubles, and decides when the banner server is due another contact and which banner comes next.
 * Conversions through local time use localtime_r and mktime, so they follow the process's time
 * zone; a request time is kept as the 8 raw bytes of such a double, and ContactDue compares two of
 * them.
 */
#include "uBannerRules.h"

#include <bit>
#include <cmath>

namespace banner {

namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; both callers check it before the table is indexed.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar (month 1 to 12).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // Counts January and February with the previous year, so a leap day falls at the end of a
    // counted year.
    year -= month <= 2;
    // Rounds toward negative infinity for negative years, so yearOfEra stays within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 Gregorian years; the final subtraction makes 1 January
    // 1970 come out as 0.
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

std::uint32_t DosDateTimeFromTm(const std::tm& local) {
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    // The year limits match the 7 bits the year gets, 1980 + 127 = 2107; any date outside gives 0.
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || local.tm_mday < 1 ||
        local.tm_mday > DaysInMonth(year, month) || local.tm_hour < 0 || local.tm_hour > 23 || local.tm_min < 0 ||
        local.tm_min > 59 || local.tm_sec < 0 || local.tm_sec > 59)
        return 0;
    // Example: 15 March 2024 10:30:45 gives date (44 << 9) | (3 << 5) | 15 = 22639 and time (10 <<
    // 11) | (30 << 5) | 22 = 21462; seconds are stored halved, so an odd second is lost.
    const std::uint32_t date = static_cast<std::uint32_t>(year - 1980) << 9 | static_cast<std::uint32_t>(month) << 5 |
                               static_cast<std::uint32_t>(local.tm_mday);
    const std::uint32_t time = static_cast<std::uint32_t>(local.tm_hour) << 11 |
                               static_cast<std::uint32_t>(local.tm_min) << 5 |
                               static_cast<std::uint32_t>(local.tm_sec / 2);
    return date << 16 | time;
}

std::optional<std::tm> TmFromDosDateTime(std::uint32_t stamp) {
    // The 7 year bits always give 1980 to 2107, so only the other fields need checking.
    const int year = 1980 + static_cast<int>(stamp >> 25);
    const int month = static_cast<int>(stamp >> 21 & 0x0F);
    const int day = static_cast<int>(stamp >> 16 & 0x1F);
    const int hour = static_cast<int>(stamp >> 11 & 0x1F);
    const int minute = static_cast<int>(stamp >> 5 & 0x3F);
    const int second = static_cast<int>(stamp & 0x1F) * 2;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving time applies to that date.
    local.tm_isdst = -1;
    return local;
}

std::uint32_t DosDateTimeFromTime(std::time_t time) {
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr)
        return 0;
    return DosDateTimeFromTm(local);
}

std::optional<std::time_t> TimeFromDosDateTime(std::uint32_t stamp) {
    std::optional<std::tm> local = TmFromDosDateTime(stamp);
    if (!local)
        return std::nullopt;
    const std::time_t time = std::mktime(&*local);
    // mktime answers -1 for a local time it cannot represent.
    if (time == static_cast<std::time_t>(-1))
        return std::nullopt;
    return time;
}

double DateTimeFromTm(const std::tm& local) {
    // Example: 31 December 1899 at 12:00 gives 1 day plus 43200 / 86400, which is 1.5.
    const std::int64_t days =
        DaysFromCivil(static_cast<std::int64_t>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday) -
        DaysFromCivil(1899, 12, 30);
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return static_cast<double>(days) + seconds / 86400.0;
}

double DateTimeFromTime(std::time_t time) {
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr)
        return 0;
    return DateTimeFromTm(local);
}

std::string RequestBytes(double request) {
    // Stores the double's bit pattern low byte first; RequestFromBytes rebuilds it in the same
    // order.
    const auto bits = std::bit_cast<std::uint64_t>(request);
    std::string bytes;
    for (int shift = 0; shift < 64; shift += 8)
        bytes += static_cast<char>(bits >> shift & 0xFF);
    return bytes;
}

double RequestFromBytes(std::string_view bytes) {
    // A value of any other size reads as 0.
    if (bytes.size() != 8)
        return 0;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | static_cast<unsigned char>(bytes[i]);
    return std::bit_cast<double>(bits);
}

bool ContactDue(double lastRequest, double now) {
    // Bytes that decode to NaN or infinity make contact due at once.
    if (!std::isfinite(lastRequest))
        return true;
    // The absolute difference also makes contact due when the clock has been set back far enough
    // before lastRequest.
    return std::fabs(now - lastRequest) > ContactInterval;
}

int NextBannerNumber(std::int32_t storedAdid) {
    // The sign of % follows storedAdid, so -1 % 3 is -1; adding 3 gives 2 and banner 3, while 4
    // gives 1 and banner 2.
    int rest = storedAdid % 3;
    if (rest < 0)
        rest += 3;
    return rest + 1;
}

} // namespace banner
