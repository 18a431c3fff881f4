// UTF-8 as readers of the outputs require it: text that is none has each byte that starts
// no valid sequence replaced by U+FFFD, the rest kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace flysplit {

// The length of the UTF-8 sequence at the start of `s` (not empty), or 0 when it is none:
// a lone continuation byte, a sequence cut short, an overlong form, a UTF-16 surrogate or a
// code point past U+10FFFF. ASCII is 1.
inline std::size_t utf8_length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = c < 0xc2 ? 0 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : c < 0xf5 ? 4 : 0;
    if (n == 0 || s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0) != 0x80) return 0;
    }
    if ((c == 0xe0 && b(1) < 0xa0) || (c == 0xed && b(1) >= 0xa0) || (c == 0xf0 && b(1) < 0x90) ||
        (c == 0xf4 && b(1) >= 0x90)) {
        return 0;
    }
    return n;
}

// True when `s` is UTF-8 throughout.
inline bool is_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// `s` with each byte that starts no UTF-8 sequence as U+FFFD:
// "ok\xffx" -> "ok\xef\xbf\xbdx", "\xc3" -> "\xef\xbf\xbd", "\xc3\xa9" stays.
inline std::string to_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s.substr(i));
        if (n == 0) {
            out += "\xef\xbf\xbd";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace flysplit
