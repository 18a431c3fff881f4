// The generators' timestamps: seconds since 1970-01-01 as the text loggers write,
// "2024-06-01 00:00:00", from the civil date of the day count (proleptic Gregorian).
#pragma once

#include <cstdio>
#include <string>

namespace benchgen {

inline std::string civil_time(long long t) {
    const long long days = t / 86400, secs = t % 86400;
    const long long z = days + 719468, era = z / 146097, doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long long y = yoe + era * 400 + (m <= 2);
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02lld:%02lld:%02lld", y, m, d,
                                secs / 3600, secs / 60 % 60, secs % 60);
    return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace benchgen
