// Fixed-length text fields: names and lines held blank-padded at a fixed length.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace recio {

// Length of `s` without its trailing blanks: trimmed_size("ab  ") == 2. Line buffers are
// mostly trailing blanks, so they are passed over eight at a time.
inline std::size_t trimmed_size(std::string_view s) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + n - 8, 8);
        if (word != kBlanks) break;
        n -= 8;
    }
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

// Bytes that a reader may load past the end of a text it was given as padded: values
// near the end are then read eight characters at a time like the others.
inline constexpr std::size_t kReadAhead = 16;

// A text whose memory goes on, readable, for at least kReadAhead bytes after its end.
struct PaddedText {
    std::string_view text;
};

// A text of fixed length, padded with blanks. A field made with room after it keeps
// that many more blanks behind its end, which no operation of the field touches.
//   TextField f(5); f.assign("ab");  f.view() == "ab   ", f.trimmed() == "ab"
//   f.assign("abcdefg");             f.view() == "abcde"
class TextField {
  public:
    struct RoomAfter {
        std::size_t bytes;
    };

    explicit TextField(std::size_t length) : chars_(length, ' '), length_(length) {}
    TextField(std::size_t length, std::string_view text) : TextField(length) { assign(text); }
    TextField(std::size_t length, RoomAfter room)
        : chars_(length + room.bytes, ' '), length_(length) {}

    // Copies `text` in from the left, cut at the field's length, padded with blanks.
    void assign(std::string_view text) {
        std::size_t n = text.size() < length_ ? text.size() : length_;
        chars_.replace(0, n, text.substr(0, n));
        chars_.replace(n, length_ - n, length_ - n, ' ');
    }
    std::string_view view() const { return std::string_view(chars_).substr(0, length_); }
    // The text without its trailing blanks.
    std::string_view trimmed() const { return view().substr(0, trimmed_length()); }
    // The whole field as a padded text: for a field made with kReadAhead room after it.
    PaddedText padded() const {
        assert(chars_.size() - length_ >= kReadAhead);
        return PaddedText{view()};
    }
    // Position (from 1) of the last non-blank character; 0 when all blanks.
    std::size_t trimmed_length() const { return trimmed_size(view()); }
    std::size_t size() const { return length_; }
    char* data() { return chars_.data(); }
    const char* data() const { return chars_.data(); }

  private:
    std::string chars_;
    std::size_t length_;
};

// `s` without leading and trailing blanks: trim_blanks("  a b ") == "a b".
inline std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// `s` with its control characters shown as escapes, so that it prints as one line:
// shown_escaped("a\rb") == "a\\rb", a NUL shows as "\\0", other controls as "\\x1b".
inline std::string shown_escaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out.push_back(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\0') {
            out += "\\0";
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xF]);
        }
    }
    return out;
}

}  // namespace recio
