// Calendar time of logger lines: hhmm 2400, leap years, the year roll, utc_offset and
// fractional seconds, against dates counted day by day here.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <random>
#include <string>

#include "flysplit/text/calendar.hpp"

using namespace flysplit;

namespace {

// Days from 1970-01-01 to 1 January of `year`, counted a year at a time by the leap rule.
std::int64_t naive_days_to_year(int year) {
    std::int64_t days = 0;
    for (int y = 1970; y < year; ++y) {
        days += ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 366 : 365;
    }
    for (int y = year; y < 1970; ++y) {
        days -= ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 366 : 365;
    }
    return days;
}

std::string iso(const Instant& t) {
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

struct CalendarCase {
    int year, day, hour, minute;
    double seconds;
    double offset_hours;
    const char* want;
};

}  // namespace

TEST(FlysplitCalendar, DaysFromCivilMatchesDayByDayCount) {
    for (int y : {1601, 1899, 1900, 1969, 1970, 1971, 1999, 2000, 2001, 2023, 2024, 2100, 2400}) {
        EXPECT_EQ(days_from_civil(y, 1, 1), naive_days_to_year(y)) << y;
    }
}

TEST(FlysplitCalendar, InstantsAsIsoText) {
    const CalendarCase cases[] = {
        // hhmm 2400 is the midnight that ends its day, across the year roll.
        {2024, 366, 24, 0, 0, 0, "2025-01-01T00:00:00Z"},
        {2025, 1, 0, 30, 0, 0, "2025-01-01T00:30:00Z"},
        {2024, 342, 24, 0, 0, 0, "2024-12-08T00:00:00Z"},
        // Leap years: 2024 and 2000 have 29 February, 2023 and 1900 do not.
        {2024, 60, 12, 0, 0, 0, "2024-02-29T12:00:00Z"},
        {2023, 60, 12, 0, 0, 0, "2023-03-01T12:00:00Z"},
        {2000, 60, 0, 0, 0, 0, "2000-02-29T00:00:00Z"},
        {1900, 60, 0, 0, 0, 0, "1900-03-01T00:00:00Z"},
        {2000, 366, 23, 59, 59, 0, "2000-12-31T23:59:59Z"},
        // utc_offset: the logger's clock runs ahead of UTC by that many hours.
        {2025, 1, 0, 30, 0, 1, "2024-12-31T23:30:00Z"},
        {2025, 1, 0, 30, 0, -5.5, "2025-01-01T06:00:00Z"},
        {2024, 366, 24, 0, 0, 24, "2024-12-31T00:00:00Z"},
        // Fractional seconds, as written, and only where there are some.
        {2009, 163, 18, 0, 0.5, 0, "2009-06-12T18:00:00.5Z"},
        {2009, 163, 18, 0, 58.75, 0, "2009-06-12T18:00:58.75Z"},
        {2009, 163, 18, 0, 5.678, 0, "2009-06-12T18:00:05.678Z"},
        {2009, 163, 18, 0, 0.1, 0, "2009-06-12T18:00:00.1Z"},
        {2009, 163, 23, 59, 59.999, -1, "2009-06-13T00:59:59.999Z"},
    };
    for (const CalendarCase& c : cases) {
        auto offset = static_cast<std::int64_t>(c.offset_hours * 3600);
        EXPECT_EQ(iso(calendar_instant(c.year, c.day, c.hour, c.minute, c.seconds, offset)), c.want)
            << c.year << " " << c.day << " " << c.hour << ":" << c.minute << " " << c.seconds;
    }
}

// The fraction of a time is the part after the point of the seconds' shortest fixed-point
// text (std::to_chars): checked on decimals of 1 to 9 fraction digits and on doubles of
// every fraction, with seconds from 0 to 60 and as counts since 1970.
TEST(FlysplitCalendar, FractionIsTheShortestTextOfTheSeconds) {
    auto want = [](double seconds) {
        char buf[64];
        const auto [end, ec] =
            std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
        const std::string text(buf, end);
        const std::size_t point = text.find('.');
        return point == std::string::npos ? std::string("Z") : text.substr(point) + "Z";
    };
    auto got = [](double seconds) {
        const std::string t = iso(Instant{0, seconds});
        return t.substr(t.find_last_of(':') + 3);
    };
    std::mt19937_64 rng(17);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 9);
        const double scale = std::pow(10.0, digits);
        const double whole = i % 3 == 2 ? 1.0e9 + static_cast<double>(rng() % 1000000000)
                                        : static_cast<double>(rng() % 61);
        const double decimal =
            whole + static_cast<double>(rng() % static_cast<std::uint64_t>(scale)) / scale;
        const double any = std::ldexp(static_cast<double>(rng() >> 11), -47);  // 0 to 64
        for (const double seconds : {decimal, any}) {
            ASSERT_EQ(got(seconds), want(seconds)) << std::setprecision(17) << seconds;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 400000);
}

TEST(FlysplitCalendar, OrderFollowsWholeThenFractionalSeconds) {
    Instant a = calendar_instant(2009, 163, 23, 59, 58.75, 0);
    Instant b = calendar_instant(2009, 163, 23, 59, 59.0, 0);
    Instant c = calendar_instant(2009, 164, 0, 0, 0.25, 0);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
}

TEST(FlysplitCalendar, DaysInYear) {
    const std::pair<int, int> cases[] = {{2023, 365}, {2024, 366}, {1900, 365}, {2000, 366}};
    for (auto [year, days] : cases) EXPECT_EQ(days_in_year(year), days) << year;
}
