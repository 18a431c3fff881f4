/*
 * Writes JSON text in order into a string. append_json_string quotes and escapes text byte by
 * byte. JsonText keeps one flag, need_comma_, which each value, key and bracket sets or clears, so
 * separate() puts a comma only between siblings. Escaping <, > and & and the two line separators
 * keeps the text inert inside an HTML script element.
 */
#include "flysplit/write/look/look_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "flysplit/text/printable_text.hpp"

namespace flysplit {

namespace {

void append_u_escape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xf];
}

// U+2028 and U+2029 end lines in older script parsers: escaped as well.
bool is_line_separator(std::string_view seq) {
    return seq.size() == 3 && seq[0] == '\xe2' && seq[1] == '\x80' &&
           (seq[2] == '\xa8' || seq[2] == '\xa9');
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_length(s.substr(i));
            // A length of 0 means no valid sequence starts here: one U+FFFD is written and only
            // this one byte is skipped.
            if (n == 0) {
                append_u_escape(out, 0xfffd);
                ++i;
            } else if (is_line_separator(s.substr(i, n))) {
                // The third byte tells the two apart: A8 is U+2028 and A9 is U+2029.
                append_u_escape(out, s[i + 2] == '\xa8' ? 0x2028 : 0x2029);
                i += n;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
            append_u_escape(out, c);
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

void JsonText::separate() {
    // open_object, key("a"), integer(1), key("b") writes {"a":1,"b": because opening and key clear
    // the flag and a value sets it.
    if (need_comma_) *out_ += ',';
    need_comma_ = true;
}

JsonText& JsonText::open_object() {
    separate();
    *out_ += '{';
    need_comma_ = false;
    return *this;
}

JsonText& JsonText::close_object() {
    *out_ += '}';
    need_comma_ = true;
    return *this;
}

JsonText& JsonText::open_array() {
    separate();
    *out_ += '[';
    need_comma_ = false;
    return *this;
}

JsonText& JsonText::close_array() {
    *out_ += ']';
    need_comma_ = true;
    return *this;
}

JsonText& JsonText::key(std::string_view k) {
    separate();
    append_json_string(*out_, k);
    *out_ += ':';
    need_comma_ = false;
    return *this;
}

JsonText& JsonText::string(std::string_view s) {
    separate();
    append_json_string(*out_, s);
    return *this;
}

JsonText& JsonText::number(double v, int digits) {
    // JSON has no NaN or infinity, so such values are written as null.
    if (!std::isfinite(v)) return null();
    separate();
    char buf[40];
    // At 17 or more digits, the shortest form that reads back to the same double is used. Fewer
    // digits round to that many significant digits: 3.14159 at 3 gives 3.14.
    const auto r =
        digits >= 17 ? std::to_chars(buf, buf + sizeof buf, v)
                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    out_->append(buf, r.ptr);
    return *this;
}

JsonText& JsonText::integer(long long v) {
    separate();
    *out_ += std::to_string(v);
    return *this;
}

JsonText& JsonText::null() {
    separate();
    *out_ += "null";
    return *this;
}

}  // namespace flysplit
