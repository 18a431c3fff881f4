// Test support for runs on flights: the value texts of CR10 lines and of data records, and
// a station file for flysplit.
#pragma once

#include <string>

#include "support/text.hpp"

namespace testsupport {

// The measured values `from` to 16 of a CR10 line, each after a comma:
// measured(15) == ",15,16".
inline std::string measured(int from = 1) {
    std::string s;
    for (int j = from; j <= 16; ++j) s += "," + std::to_string(j);
    return s;
}

// The F10.2 columns of the whole values from*times to to*times:
// whole_values(1, 2) == "      1.00      2.00".
inline std::string whole_values(int from, int to, int times = 1) {
    std::string s;
    for (int j = from; j <= to; ++j) s += right(std::to_string(j * times) + ".00", 10);
    return s;
}

// A station's layout and lines for flysplit: ID 101 (year, day, hhmm, two values) a minute
// apart, and, when `with_id7`, a line of ID 7 (two values) after every tenth.
inline const char* const kStationLayout =
    "[101]\nvalues = 5\ntime = { year = 1, day = 2, hhmm = 3 }\n";
inline std::string station_lines(int n, bool with_id7) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        const int minute = i % 1440;
        s += "101,2024," + std::to_string(1 + i / 1440) + "," +
             std::to_string(minute / 60 * 100 + minute % 60) + "," + std::to_string(i) + ".25,-" +
             std::to_string(i % 7) + "\n";
        if (with_id7 && i % 10 == 0) s += "7," + std::to_string(i) + ",1.5\n";
    }
    return s;
}

}  // namespace testsupport
