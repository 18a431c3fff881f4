/*
 * Checks and repairs byte strings as UTF-8. utf8_length measures one well-formed sequence at the
 * start of a string, and both is_utf8 and replaced step through a string by those lengths.
 * valid_utf8 and printable_text both go through replaced; printable_text also turns ASCII control
 * characters into U+FFFD. has_control and metadata_text only test single bytes.
 */
#include "flysplit/text/printable_text.hpp"

namespace flysplit {

namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// `s` with each byte that starts no UTF-8 sequence, and each control character when
// `controls` is set, as U+FFFD.
std::string replaced(std::string_view s, bool controls) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (controls && is_control(c)) {
                out += kReplacement;
            } else {
                out += s[i];
            }
            ++i;
            continue;
        }
        // An invalid lead byte costs one replacement and advances only one byte, so the next byte
        // is tried afresh: "\xe2\x82A" gives two U+FFFD, then "A".
        const std::size_t n = utf8_length(s.substr(i));
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace

std::size_t utf8_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned c = b(0);
    if (c < 0x80) return 1;
    // Lead bytes 0x80–0xC1 (continuation bytes and the overlong leads 0xC0, 0xC1) and 0xF5 upward
    // give 0; 0xE2, for example, gives 3.
    std::size_t n = c < 0xc2 ? 0 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : c < 0xf5 ? 4 : 0;
    // A sequence cut short by the end of the string counts as invalid, not as a shorter sequence.
    if (n == 0 || s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0) != 0x80) return 0;
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
    if ((c == 0xe0 && b(1) < 0xa0) || (c == 0xed && b(1) >= 0xa0) || (c == 0xf0 && b(1) < 0x90) ||
        (c == 0xf4 && b(1) >= 0x90)) {
        return 0;
    }
    return n;
}

bool has_control(std::string_view s) {
    for (char c : s) {
        if (is_control(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

bool is_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool metadata_text(std::string_view s) {
    for (char c : s) {
        // Tab and newline pass; every other byte below 0x20, and 0x7F, fails.
        if (c != '\t' && c != '\n' && is_control(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string valid_utf8(std::string_view s) {
    return replaced(s, false);
}

std::string printable_text(std::string_view s) {
    return replaced(s, true);
}

}  // namespace flysplit
