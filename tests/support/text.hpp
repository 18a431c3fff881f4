// Test support: building expected fixed-column text by hand.
#pragma once

#include <string>

namespace testsupport {

// `s` padded with blanks on the right to `n` characters: left("ab", 4) == "ab  ".
inline std::string left(const std::string& s, std::size_t n) {
    return s.size() >= n ? s : s + std::string(n - s.size(), ' ');
}

// `s` right-justified in `n` characters: right("ab", 4) == "  ab".
inline std::string right(const std::string& s, std::size_t n) {
    return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

// A free-field integer: right-justified in 12 columns.
inline std::string i12(long v) {
    return right(std::to_string(v), 12);
}

}  // namespace testsupport
