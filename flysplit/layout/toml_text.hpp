// Pieces of TOML text for layouts written back (--infer, --show-layout).
#pragma once

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "flysplit/text/printable_text.hpp"

namespace flysplit {

// A TOML basic string: control characters (an attribute's text may hold line ends)
// escaped, and bytes that are no UTF-8 as U+FFFD, since a TOML file is UTF-8 throughout.
inline std::string toml_string(std::string_view text) {
    const std::string s = valid_utf8(text);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        } else if (c == '\n') {
            out += "\\n";
            continue;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// A key as TOML reads it back: bare when it is letters, digits, '_' and '-', else quoted.
inline std::string toml_key(std::string_view s) {
    bool bare = !s.empty();
    for (char c : s) {
        bare = bare && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-');
    }
    return bare ? std::string(s) : toml_string(s);
}

// The shortest text that reads back as `v`.
inline std::string toml_number(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

}  // namespace flysplit
