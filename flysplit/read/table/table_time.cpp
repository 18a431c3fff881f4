/*
 * Reads a table time by fixed positions, checks that it names a real date and clock time, and
 * builds the instant from the year's day number.
 */
#include "flysplit/read/table/table_time.hpp"

#include <charconv>

namespace flysplit {

namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& v) {
    if (at + n > s.size()) return false;
    v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

int days_in_month(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m is 1 to 12 here: parse_table_time checks the month before calling.
    return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

}  // namespace

bool parse_table_time(std::string_view s, std::int64_t offset_seconds, Instant& t) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    // The size test comes first, so the reads at positions 4 to 18 stay inside `s`.
    if (s.size() < 19 || !digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) ||
        s[7] != '-' || !digits(s, 8, 2, d) || (s[10] != ' ' && s[10] != 'T') ||
        !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
        !digits(s, 17, 2, sec)) {
        return false;
    }
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h > 23 || mi > 59 ||
        sec > 59) {
        return false;
    }
    double seconds = sec;
    if (s.size() > 19) {
        // The fraction: a point and at least one digit, nothing after them.
        if (s[19] != '.' || s.size() == 20) return false;
        for (std::size_t i = 20; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
        }
        // Read from position 17, the seconds and the fraction together: "00.05" gives 0.05.
        auto [end, ec] = std::from_chars(s.data() + 17, s.data() + s.size(), seconds);
        if (ec != std::errc() || end != s.data() + s.size()) return false;
    }
    // Days counted from 1: 2012-03-01 is 31 + 29 = 60 days after 2012-01-01, so day 61.
    const int day_of_year =
        static_cast<int>(days_from_civil(y, mo, d) - days_from_civil(y, 1, 1)) + 1;
    t = calendar_instant(y, day_of_year, h, mi, seconds, offset_seconds);
    return true;
}

}  // namespace flysplit
