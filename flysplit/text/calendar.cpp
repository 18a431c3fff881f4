// Calendar arithmetic on day counts (days since 1970-01-01), proleptic Gregorian.
#include "flysplit/text/calendar.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace flysplit {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The date of a day count: the inverse of days_from_civil (eras of 400 years).
void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

char* two_digits(char* p, int v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
    return p;
}

}  // namespace

double Instant::fraction() const {
    return seconds - std::floor(seconds);
}

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_year(int year) {
    return is_leap_year(year) ? 366 : 365;
}

std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Instant calendar_instant(int year, int day_of_year, int hour, int minute, double seconds,
                         std::int64_t offset_seconds) {
    return instant_at(days_from_civil(year, 1, 1) + day_of_year - 1, hour, minute, seconds,
                      offset_seconds);
}

Instant instant_at(std::int64_t days, int hour, int minute, double seconds,
                   std::int64_t offset_seconds) {
    Instant t;
    t.seconds = seconds;
    t.whole = days * kSecondsPerDay + hour * std::int64_t{3600} + minute * std::int64_t{60} +
              static_cast<std::int64_t>(std::floor(seconds)) - offset_seconds;
    return t;
}

Instant instant_of_seconds(double s) {
    Instant t;
    double whole = std::floor(s);
    double micros = std::round((s - whole) * 1e6);
    if (micros >= 1e6) {
        whole += 1;
        micros = 0;
    }
    t.whole = static_cast<std::int64_t>(whole);
    t.seconds = micros / 1e6;
    return t;
}

namespace {

// Whole days since 1970-01-01 of an instant, and its seconds into that day.
std::int64_t day_of(const Instant& t, std::int64_t& secs) {
    const std::int64_t days = t.whole >= 0 ? t.whole / kSecondsPerDay
                                           : -((-t.whole + kSecondsPerDay - 1) / kSecondsPerDay);
    secs = t.whole - days * kSecondsPerDay;
    return days;
}

// "2025-01-01T" for a day count.
char* write_date(std::int64_t days, char* p) {
    std::int64_t y = 0;
    int m = 0, d = 0;
    civil_from_days(days, y, m, d);
    if (y >= 0 && y < 10000) {
        p = two_digits(p, static_cast<int>(y / 100));
        p = two_digits(p, static_cast<int>(y % 100));
    } else {
        p = std::to_chars(p, p + 24, y).ptr;
    }
    *p++ = '-';
    p = two_digits(p, m);
    *p++ = '-';
    p = two_digits(p, d);
    *p++ = 'T';
    return p;
}

// The digits after the point of the shortest fixed-point text of `seconds` (which has a
// fraction), from the point on. Up to six of them are found directly: the first count k of
// decimals at which round(seconds * 10^k) / 10^k reads back as `seconds` gives them, for no
// two decimals of at most 15 digits read as the same double (a match with a trailing zero
// would be no first match: that case, and any other, is left to std::to_chars).
char* write_fraction(double seconds, char* p) {
    double scale = 1.0;
    for (int k = 1; k <= 6; ++k) {
        scale *= 10.0;
        const double scaled = std::nearbyint(seconds * scale);
        if (!(scaled < 1e15)) break;
        if (scaled / scale != seconds) continue;
        const auto digits = static_cast<std::uint64_t>(scaled);
        if (digits % 10 == 0) break;
        *p++ = '.';
        std::uint64_t fraction = digits % static_cast<std::uint64_t>(scale);
        for (int i = k - 1; i >= 0; --i, fraction /= 10)
            p[i] = static_cast<char>('0' + fraction % 10);
        return p + k;
    }
    char buf[kIsoMax];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
    const char* point =
        ec == std::errc() ? static_cast<const char*>(std::memchr(buf, '.', end - buf)) : nullptr;
    if (point != nullptr && end - point <= 24) {
        std::memcpy(p, point, static_cast<std::size_t>(end - point));
        p += end - point;
    }
    return p;
}

// "00:30:05.25Z": the time of day from its seconds, the fraction from the instant (as the
// seconds field was written: the digits after the point of its shortest fixed-point text).
char* write_time_of_day(std::int64_t secs, const Instant& t, char* p) {
    p = two_digits(p, static_cast<int>(secs / 3600));
    *p++ = ':';
    p = two_digits(p, static_cast<int>(secs / 60 % 60));
    *p++ = ':';
    p = two_digits(p, static_cast<int>(secs % 60));
    if (t.fraction() > 0.0) p = write_fraction(t.seconds, p);
    *p++ = 'Z';
    return p;
}

}  // namespace

std::size_t format_iso(const Instant& t, char* out) {
    std::int64_t secs = 0;
    const std::int64_t days = day_of(t, secs);
    return static_cast<std::size_t>(write_time_of_day(secs, t, write_date(days, out)) - out);
}

std::size_t IsoFormatter::format(const Instant& t, char* out) {
    std::int64_t secs = 0;
    const std::int64_t days = day_of(t, secs);
    if (date_size_ == 0 || days != day_) {
        day_ = days;
        date_size_ = static_cast<std::size_t>(write_date(days, date_) - date_);
    }
    std::memcpy(out, date_, date_size_);
    return static_cast<std::size_t>(write_time_of_day(secs, t, out + date_size_) - out);
}

}  // namespace flysplit
