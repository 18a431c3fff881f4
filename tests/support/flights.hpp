// Test support for splitter runs: the value texts of CR10 lines and of data records.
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

}  // namespace testsupport
