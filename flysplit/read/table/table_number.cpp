// The number reader of the mixed-array decoding (read_number), with the words that table
// files write for not-a-number and the infinities.
#include "flysplit/read/table/table_number.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include "flysplit/text/number_text.hpp"

namespace flysplit {

namespace {

// Only `s` is upper-cased, so `upper` must be written in capitals.
bool is_word(std::string_view s, std::string_view upper) {
    return s.size() == upper.size() &&
           std::equal(s.begin(), s.end(), upper.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

}  // namespace

// Blanks are trimmed and read_number is tried first; only when it fails are the words checked,
// after one optional sign: "-inf" gives minus infinity, "Infinity" plus infinity, and "-nan" a
// quiet NaN with the sign dropped. Any other text returns false and leaves `v` as it was.
bool read_table_number(std::string_view s, double& v) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    const Number n = read_number(s);
    if (n.is_number()) {
        v = n.value;
        return true;
    }
    const bool minus = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (is_word(s, "NAN")) {
        v = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (is_word(s, "INF") || is_word(s, "INFINITY")) {
        v = minus ? -std::numeric_limits<double>::infinity()
                  : std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

}  // namespace flysplit
