/*
 * Checks the pure banner rules one function at a time: conversions between broken-down local
 * times, DOS date-time stamps and day counts since 30 December 1899, the byte form of the stored
 * request time, when a contact is due, and how the stored banner number advances. Tests that read
 * the local clock run in the BannerLocalTime fixture, which switches TZ to a POSIX zone and
 * restores the caller's zone in TearDown. Table-driven cases stream their input into each failure
 * message so a mismatch names its row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "uBannerRules.h"

using namespace banner;

namespace {

// The year is stored from 1900 and the month from 0, so Tm(2024, 2, 29, ...) gives tm_year 124 and
// tm_mon 1; tm_isdst of -1 leaves daylight saving to be decided instead of forcing it on or off.
std::tm Tm(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return local;
}

// The date sits in the high 16 bits and the time in the low 16 (FAT layout): 0x585D is year 44
// after 1980, month 2, day 29, and 0x6DAF is hour 13, minute 45 and 15 two-second units, so
// 13:45:31 and 13:45:30 share one stamp. Impossible dates give 0 instead of being rolled into a
// valid one.
TEST(BannerRules, DosDateTimeOfABrokenDownLocalTime) {
    const struct {
        std::tm local;
        std::uint32_t stamp;
    } cases[] = {
        {Tm(1980, 1, 1, 0, 0, 0), 0x00210000},     // the first moment a stamp can hold
        {Tm(1980, 1, 1, 0, 0, 1), 0x00210000},     // an odd second is taken down
        {Tm(2024, 2, 29, 13, 45, 31), 0x585D6DAF}, // a leap day
        {Tm(2024, 2, 29, 13, 45, 30), 0x585D6DAF},
        {Tm(2107, 12, 31, 23, 59, 59), 0xFF9FBF7D}, // the last
        {Tm(1979, 12, 31, 23, 59, 58), 0},          // before 1980
        {Tm(2108, 1, 1, 0, 0, 0), 0},               // after 2107
        {Tm(2023, 2, 29, 12, 0, 0), 0},             // no such day
        {Tm(2024, 13, 1, 12, 0, 0), 0},
        {Tm(2024, 1, 1, 24, 0, 0), 0},
    };
    for (const auto& c : cases) {
        char when[40];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &c.local);
        EXPECT_EQ(DosDateTimeFromTm(c.local), c.stamp) << when;
    }
}

// Decoding yields the even second, so 0xFF9FBF7D comes back as 23:59:58; encoding the decoded time
// again must reproduce the stamp, which ties both directions together.
TEST(BannerRules, BrokenDownLocalTimeOfADosDateTime) {
    const struct {
        std::uint32_t stamp;
        std::tm local;
    } cases[] = {
        {0x00210000, Tm(1980, 1, 1, 0, 0, 0)},
        {0x585D6DAF, Tm(2024, 2, 29, 13, 45, 30)},
        {0xFF9FBF7D, Tm(2107, 12, 31, 23, 59, 58)},
    };
    for (const auto& c : cases) {
        const std::optional<std::tm> local = TmFromDosDateTime(c.stamp);
        ASSERT_TRUE(local) << std::hex << c.stamp;
        EXPECT_EQ(local->tm_year, c.local.tm_year);
        EXPECT_EQ(local->tm_mon, c.local.tm_mon);
        EXPECT_EQ(local->tm_mday, c.local.tm_mday);
        EXPECT_EQ(local->tm_hour, c.local.tm_hour);
        EXPECT_EQ(local->tm_min, c.local.tm_min);
        EXPECT_EQ(local->tm_sec, c.local.tm_sec);
        EXPECT_EQ(DosDateTimeFromTm(*local), c.stamp);
    }
    // Stamps from the network may be anything: fields out of range give no time at all.
    for (const std::uint32_t stamp :
         {0x00000000u, 0x00200000u /* day 0 */, 0x01A10000u /* month 13 */, 0x025E0000u /* 30 February 1981 */,
          0x0021C000u /* hour 24 */, 0x00210780u /* minute 60 */, 0x0021001Eu /* second 60 */})
        EXPECT_FALSE(TmFromDosDateTime(stamp)) << std::hex << stamp;
}

// Runs a test in a fixed time zone (POSIX rules, so no zone database is needed), and restores the
// caller's afterwards.
class BannerLocalTime : public ::testing::Test {
protected:
    // tzset makes the C library read TZ again; without it, later tests would keep converting in
    // this test's zone.
    void TearDown() override {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    void Zone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    // This is read when the fixture is built, before any Zone call, so it holds the process's own
    // zone; nullopt means TZ was unset, and TearDown then unsets it instead of setting it empty.
    std::optional<std::string> saved_ =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(BannerLocalTime, FileTimesAreStampedInLocalTime) {
    // 2024-02-29 04:45:31 UTC.
    const std::time_t moment = 1709181931;
    // POSIX offsets count westward: "KST-9" is nine hours ahead of UTC and "EST5" five hours
    // behind, so in EST5 the stamp falls on the previous day.
    const struct {
        const char* zone;
        std::uint32_t stamp;
    } cases[] = {
        {"UTC0", 0x585D25AF},  // 04:45:30
        {"KST-9", 0x585D6DAF}, // 13:45:30
        {"EST5", 0x585CBDAF},  // 28 February 23:45:30
    };
    for (const auto& c : cases) {
        Zone(c.zone);
        EXPECT_EQ(DosDateTimeFromTime(moment), c.stamp) << c.zone;
        // Set back, a file gets the even second before its time.
        EXPECT_EQ(TimeFromDosDateTime(c.stamp), std::optional<std::time_t>(moment - 1)) << c.zone;
    }
    Zone("UTC0");
    EXPECT_EQ(DosDateTimeFromTime(315532800), 0x00210000u); // 1980-01-01 00:00:00
    EXPECT_EQ(DosDateTimeFromTime(315532799), 0u);          // a second earlier
    EXPECT_EQ(TimeFromDosDateTime(0x00210000), std::optional<std::time_t>(315532800));
    EXPECT_FALSE(TimeFromDosDateTime(0x01A10000));
}

// Whole days count from midnight 30 December 1899, and the time of day is the fraction (18:00 is
// 0.75). 1 March 1900 is 2 + 31 + 28 = 61 days on, so 1900 gets no 29 February.
TEST_F(BannerLocalTime, RequestCountsLocalDaysSince30December1899) {
    const struct {
        std::tm local;
        double days;
    } cases[] = {
        {Tm(1899, 12, 30, 0, 0, 0), 0},      {Tm(1899, 12, 31, 12, 0, 0), 1.5},     {Tm(1900, 3, 1, 0, 0, 0), 61},
        {Tm(1980, 1, 1, 6, 0, 0), 29221.25}, {Tm(2024, 2, 29, 18, 0, 0), 45351.75},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DateTimeFromTm(c.local), c.days) << c.days;
    // In UTC+9 the moment falls on 29 February 2024 (day 45351), and 13:45:31 is 49531 of 86400
    // seconds.
    Zone("KST-9");
    // 2024-02-29 04:45:31 UTC is 13:45:31 in Seoul.
    EXPECT_DOUBLE_EQ(DateTimeFromTime(1709181931), 45351 + (13 * 3600 + 45 * 60 + 31) / 86400.0);
}

// 1.0 is 0x3FF0000000000000 written least significant byte first, so it ends in f0 3f; round trips
// must be exact.
TEST(BannerRules, RequestIsStoredAsALittleEndianDouble) {
    EXPECT_EQ(RequestBytes(1.0), std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8));
    EXPECT_EQ(RequestBytes(0.0), std::string(8, '\0'));
    for (const double request : {0.0, 1.5, 45351.572581018518, -2.25})
        EXPECT_EQ(RequestFromBytes(RequestBytes(request)), request);
    // A value of another length (a hand-edited registry) reads as no contact yet.
    for (const std::string& bytes : {std::string(), std::string(7, '\x40'), std::string(9, '\x40')})
        EXPECT_EQ(RequestFromBytes(bytes), 0.0) << bytes.size();
}

// A fifth of a day is 4:48:00. A time 4:47:59 from now in either direction is not due, and 4:48:01
// is. Zero, non-finite values and a time far ahead all make a contact due.
TEST(BannerRules, ContactAtMostOncePerFifthOfADay) {
    const double now = DateTimeFromTm(Tm(2024, 2, 29, 12, 0, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double last;
        bool due;
    } cases[] = {
        {"never contacted", 0, true},
        {"just now", now, false},
        {"4:47:59 ago", DateTimeFromTm(Tm(2024, 2, 29, 7, 12, 1)), false},
        {"4:48:01 ago", DateTimeFromTm(Tm(2024, 2, 29, 7, 11, 59)), true},
        {"yesterday", now - 1, true},
        {"4:47:59 ahead (clock set back)", DateTimeFromTm(Tm(2024, 2, 29, 16, 47, 59)), false},
        {"4:48:01 ahead (clock set back)", DateTimeFromTm(Tm(2024, 2, 29, 16, 48, 1)), true},
        {"a year ahead", now + 365, true},
        {"damaged: not a number", nan, true},
        {"damaged: infinite", inf, true},
        {"damaged: minus infinite", -inf, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContactDue(c.last, now), c.due) << c.what;
}

// Every case fits next = (stored mod 3, taken as 0 to 2) + 1: -5 leaves 1 and gives 2, -1 leaves 2
// and gives 3. Any stored value therefore lands in 1..3.
TEST(BannerRules, BannerNumbersRotateAndStayInRange) {
    const struct {
        std::int32_t stored;
        int next;
    } cases[] = {
        {3, 1},       {1, 2},       {2, 3},                    // the rotation
        {0, 1},       {4, 2},       {-5, 2}, {-1, 3}, {-3, 1}, // hand-edited values
        {INT_MAX, 2}, {INT_MIN, 2},                            // 2147483647 = 3 * 715827882 + 1; -2147483648 mod 3 = 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextBannerNumber(c.stored), c.next) << c.stored;
}

} // namespace
