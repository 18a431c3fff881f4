// The table decoder's own number reader, on std::from_chars (exact: the nearest double),
// behind this one function so that another reader can take its place.
#include "flysplit/read/table_number.hpp"

#include <charconv>

namespace flysplit {

bool read_table_number(std::string_view s, double& v) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty()) return false;
    // from_chars reads "NAN", "INF" and "-INF" in any case, as the loggers write them.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace flysplit
