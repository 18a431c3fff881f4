// Value texts read as numbers, as loggers write them: an optional sign, digits with at most
// one point (and at least one digit), and an optional exponent after `e` or `E` with
// an optional sign. Nothing else is a number: `1d5`, `1.5-3`, `0-20`, `1*2` are not.
// Any digit count reads as the nearest double, subnormals included; a value too large for
// a double is no number either.
//   "12" -> 12 (integer)   "-.5" -> -0.5   "5." -> 5   "1.5E+03" -> 1500   "2e-324" -> 0
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "flysplit/text/digit_chunk.hpp"

namespace flysplit {

struct Number {
    enum class Form { empty, number, bad, too_large };
    Form form = Form::empty;
    bool integer = false;  // a sign and digits only
    double value = 0.0;
    // The value as written, ±digits × 10^exp10, when it has at most 15 significant digits
    // and is zero or a normal double: its shortest round-trip text then has these very
    // digits (no two decimals of 15 digits make the same double).
    bool decimal = false;
    bool negative = false;
    std::uint64_t digits = 0;
    int exp10 = 0;
    // Set when the text as it stands is that shortest text (`12.5`, `-0.004`, `0`): a writer
    // of text may copy `text`.
    bool as_written = false;
    // Set when that shortest text is the text as it stands with a `0` before its point
    // (`.5` -> `0.5`, `-.0048` -> `-0.0048`).
    bool zero_first = false;
    std::string_view text;
    // Set by read_number_text_at on a common value that goes to the tables only as text:
    // `value`, `decimal`, `digits` and `exp10` are not read (value is NaN) and `whole` holds
    // the value's integer part (up to seven digits); read_number(text) reads it all.
    bool pending = false;
    std::uint32_t whole = 0;

    bool is_number() const { return form == Form::number; }
};

Number read_number(std::string_view text);

namespace number_detail {

inline constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t kPow10Int[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// Room for the common value read eight characters at a time: a '-', up to seven integer
// digits, the point, up to seven fraction digits, and the character after them.
inline constexpr std::ptrdiff_t kChunkRoom = 17;

// Whether a fixed-point text (no '+', no exponent) of a nonzero value stands as its
// shortest text: no leading zeros but a lone one before the point, no trailing zeros of a
// fraction, a point only before digits, and no scientific form shorter.
bool fixed_as_written_long(const char* int_begin, int int_digits, int frac_digits, bool has_point);
inline bool fixed_as_written(const char* int_begin, int int_digits, int frac_digits,
                             bool has_point) {
    if (int_digits == 0) return false;  // ".5"
    if (int_begin[0] == '0' && int_digits > 1) return false;
    if (has_point && (frac_digits == 0 || int_begin[int_digits + frac_digits] == '0')) {
        return false;  // "5." or "1.50" (the point sits at int_begin[int_digits])
    }
    const int length = int_digits + (has_point ? 1 + frac_digits : 0);
    // No scientific text is shorter than "1e+00"; past that, zeros decide.
    return length <= 5 || fixed_as_written_long(int_begin, int_digits, frac_digits, has_point);
}
// Whether a plain text (no '+', no exponent) of digits from `int_begin`, `zero` when they
// are all 0, stands as its shortest text.
inline bool plain_as_written(const char* int_begin, int int_digits, int frac_digits, bool point,
                             bool zero) {
    return zero ? !point && int_digits == 1  // "0", "-0"
                : fixed_as_written(int_begin, int_digits, frac_digits, point);
}
// Any text, a character at a time.
const char* read_number_general(const char* p, const char* end, Number& n);

// What a plain text [p, stop) gives, its digits from int_begin (`zero`: all of them 0): its
// form, sign and kind, and whether it is its own shortest text (or is, with a 0 before its
// point).
inline void set_text_parts(Number& n, const char* p, const char* stop, const char* int_begin,
                           int int_digits, int frac_digits, bool point, bool zero) {
    n.form = Number::Form::number;
    n.integer = !point;
    n.negative = *p == '-';
    n.as_written = plain_as_written(int_begin, int_digits, frac_digits, point, zero);
    // ".5" and "-.0048", not ".50" nor ".0001" (whose shortest text is "1e-04"): a fraction
    // with at most two leading zeros is shorter in fixed notation.
    n.zero_first = int_digits == 0 && !zero && stop[-1] != '0' &&
                   !(int_begin[1] == '0' && int_begin[2] == '0' && int_begin[3] == '0');
    n.text = {p, static_cast<std::size_t>(stop - p)};
}

// The common value (a '-' or none, up to seven digits, a point and up to seven more, no
// exponent) read in two chunks of eight characters when there is room for them; every other
// text by the general reading. Without `value_wanted` the number is left pending (see
// Number::pending): its fraction digits are only counted.
[[gnu::always_inline]] inline const char* read_chunked(const char* p, const char* end, Number& n,
                                                       const char* readable_end,
                                                       bool value_wanted) {
    if (readable_end - p < kChunkRoom) return read_number_general(p, end, n);
    const bool negative = *p == '-';
    const char* const int_begin = p + (negative ? 1 : 0);
    const DigitChunk whole = digit_chunk(int_begin);
    if (whole.count == 8) return read_number_general(p, end, n);
    const char* q = int_begin + whole.count;
    const bool point = *q == '.';
    DigitChunk fraction;
    if (point) {
        fraction = digit_chunk(q + 1);
        q += 1 + fraction.count;
    }
    if (fraction.count == 8 || whole.count + fraction.count == 0 || *q == 'e' || *q == 'E') {
        return read_number_general(p, end, n);
    }
    bool zero = false;
    if (value_wanted) {
        // The usual value has at most eight digits: one ladder reads them all.
        const std::uint64_t m = whole.count + fraction.count <= 8
                                    ? joined_value(whole, fraction)
                                    : whole.value() * kPow10Int[fraction.count] + fraction.value();
        zero = m == 0;
        // Exact operands (m < 2^53), so one correctly rounded division; none for an integer
        // (IDs, words).
        double v = static_cast<double>(static_cast<std::int64_t>(m));
        if (fraction.count != 0) v /= kPow10[fraction.count];
        // The sign by its bit, not a branch: signs in a column of small values come at random.
        n.value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) |
                                        (static_cast<std::uint64_t>(negative) << 63));
        n.decimal = true;  // at most 14 digits
        n.digits = m;
        n.exp10 = zero ? 0 : -fraction.count;
        n.pending = false;
    } else {
        const std::uint64_t whole_value = whole.value();
        zero = whole_value == 0 && !fraction.any_nonzero();
        n.value = std::numeric_limits<double>::quiet_NaN();
        n.decimal = false;
        n.digits = 0;
        n.exp10 = 0;
        n.pending = true;
        n.whole = static_cast<std::uint32_t>(whole_value);
    }
    set_text_parts(n, p, q, int_begin, whole.count, fraction.count, point, zero);
    return q;
}

}  // namespace number_detail

// Reads the number that starts at `p` (before `end`) and returns where its text stops: at
// the first character that no number may hold there. The caller decides whether the value
// text ends there; when it does not, the value is no number. `readable_end`, when given,
// may lie past `end`: the characters between may be read and are none that a number may
// hold. The common value is read eight characters at a time where there is room for it.
inline const char* read_number_at(const char* p, const char* end, Number& n,
                                  const char* readable_end = nullptr) {
    return number_detail::read_chunked(p, end, n, readable_end != nullptr ? readable_end : end,
                                       true);
}

// read_number_at for a value that goes to the tables only as its text: a common value is
// left pending (Number::pending).
inline const char* read_number_text_at(const char* p, const char* end, Number& n,
                                       const char* readable_end) {
    return number_detail::read_chunked(p, end, n, readable_end, false);
}

// Writes the text of a number marked zero_first at `out` (room for kZeroFirstRoom characters)
// and returns its end.
inline constexpr std::size_t kZeroFirstRoom = 16;
inline char* write_zero_first(char* out, const Number& n) {
    const std::size_t sign = n.negative ? 1 : 0;
    out[0] = '-';
    out[sign] = '0';
    // The text's characters from its point on; the reader had room for 16 past its start.
    std::memcpy(out + sign + 1, n.text.data() + sign, kZeroFirstRoom - 2);
    return out + n.text.size() + 1;
}

// The number as a 4-byte integer: an integer text within range.
bool as_int32(const Number& n, std::int32_t& out);

}  // namespace flysplit
