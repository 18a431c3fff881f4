// Calendar time of logger lines: year, day of year, hour, minute and seconds to an instant
// in UTC, and its ISO 8601 text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flysplit {

// An instant: whole seconds since 1970-01-01T00:00:00Z, and the logged seconds field,
// whose fraction (as written, shortest form) is the instant's fraction.
struct Instant {
    std::int64_t whole = 0;
    double seconds = 0.0;

    double fraction() const;
    friend bool operator<(const Instant& a, const Instant& b) {
        return a.whole != b.whole ? a.whole < b.whole : a.fraction() < b.fraction();
    }
};

bool is_leap_year(int year);
int days_in_year(int year);

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar (month and
// day from 1).  days_from_civil(1970, 1, 1) == 0, days_from_civil(2000, 3, 1) == 11017
std::int64_t days_from_civil(std::int64_t year, int month, int day);

// The instant `seconds` after hour:minute of day `day_number` (days since 1970-01-01),
// less `offset_seconds`.
Instant instant_at(std::int64_t day_number, int hour, int minute, double seconds,
                   std::int64_t offset_seconds);

// Day `day_of_year` (1 = 1 January) of `year` at hour:minute and `seconds` (0 <= seconds),
// less `offset_seconds`. The hour may be 24: hhmm 2400 is the midnight that ends the day.
//   (2024, 366, 24, 0, 0.0, 0) -> 2025-01-01T00:00:00Z
Instant calendar_instant(int year, int day_of_year, int hour, int minute, double seconds,
                         std::int64_t offset_seconds);

// The instant of a count of seconds since 1970 (a time column's cell), its fraction to the
// microsecond.  instant_of_seconds(1339073100.5) -> 2012-06-07T12:45:00.5Z
Instant instant_of_seconds(double seconds_since_1970);

// ISO 8601 UTC text, "2025-01-01T00:30:00Z", with the fraction only when there is one
// ("2025-01-01T00:30:05.25Z"). Writes at most kIsoMax characters; returns how many.
inline constexpr std::size_t kIsoMax = 64;
std::size_t format_iso(const Instant& t, char* out);

// format_iso, with the date's text kept from one call to the next: rows come in runs of
// one day, and the date is most of the work.
class IsoFormatter {
  public:
    std::size_t format(const Instant& t, char* out);

  private:
    std::int64_t day_ = 0;
    std::size_t date_size_ = 0;  // 0: no date kept yet
    char date_[kIsoMax];         // "2025-01-01T"
};

}  // namespace flysplit
