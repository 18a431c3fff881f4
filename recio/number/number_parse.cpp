// Reading integers and reals from free-field value texts and from Iw / Fw.d fields.
//
// A real is the decimal number formed by its first 20 significant digits, converted to
// the nearest double. Short mantissas with small exponents are converted exactly with
// one floating multiplication or division (both operands exact, so the result is
// correctly rounded); everything else is rewritten as a normalised digit string and
// converted by std::from_chars.
#include "recio/number/number_parse.hpp"

#include <array>
#include <bit>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "recio/number/number_parse_padded.hpp"

namespace recio {

namespace {

using detail::digits_value;
using detail::ends_value;
using detail::leading_digits;

// Significant digits of a real mantissa that count.
constexpr int kMaxSignificant = 20;

// Exact powers of ten in a double.
constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Exponent digits stop accumulating here; any nonzero value with such an exponent is
// far out of range, and the cap keeps the exponent arithmetic from overflowing.
constexpr std::int64_t kExponentCap = 1000000000;

inline bool is_digit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

inline bool is_exponent_letter(char c) {
    const char lower = static_cast<char>(c | 0x20);
    return lower == 'e' || lower == 'd' || lower == 'q';
}

// Reads the run of up to 8 digits at q, which has 8 bytes to read, into `value`
// (eight characters tested and converted at once); returns how many there were.
inline int eight_digits(const char* q, std::uint64_t& value) {
    std::uint64_t chunk;
    std::memcpy(&chunk, q, 8);
    const int n = leading_digits(chunk);
    if (n == 0) return 0;
    value = digits_value(chunk, n);
    return n;
}

constexpr std::uint64_t kPow10Int[9] = {1,      10,      100,      1000,     10000,
                                        100000, 1000000, 10000000, 100000000};

// Adds the digits at q to `mantissa` until a non-digit or 19 digits in all; moves q
// past them and counts them in `digits`.
inline void take_digits(const char*& q, const char* end, std::uint64_t& mantissa, int& digits) {
    while (end - q >= 8 && digits <= 11) {
        std::uint64_t v = 0;
        const int n = eight_digits(q, v);
        mantissa = mantissa * kPow10Int[n] + v;
        q += n;
        digits += n;
        if (n < 8) return;
    }
    while (q != end && is_digit(*q) && digits < 19) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
        ++digits;
    }
}

// Optional sign, then digits only. Digit strings of any length are handled: the
// magnitude saturates well above the 4-byte range.
ParseStatus parse_integer_text(const char* p, const char* end, std::int32_t& out) {
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) return ParseStatus::invalid;
    std::uint64_t magnitude = 0;
    for (; p != end; ++p) {
        if (!is_digit(*p)) return ParseStatus::invalid;
        if (magnitude <= (std::uint64_t{1} << 32)) magnitude = magnitude * 10 + (*p - '0');
    }
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit) return ParseStatus::range;
    out =
        negative ? static_cast<std::int32_t>(0 - magnitude) : static_cast<std::int32_t>(magnitude);
    return ParseStatus::ok;
}

// Checks a converted nonzero magnitude against the normal range of a double.
inline ParseStatus finish(double magnitude, bool negative, double& out) {
    if (!(magnitude >= DBL_MIN && magnitude <= DBL_MAX)) return ParseStatus::range;
    out = negative ? -magnitude : magnitude;
    return ParseStatus::ok;
}

// General conversion: mantissa text [m, m_end) (digits and at most one point, already
// checked), scaled by 10^exponent and, when it has no point, by 10^-implied.
[[gnu::noinline]] ParseStatus convert_general(const char* m, const char* m_end,
                                              std::int64_t exponent, int implied, bool negative,
                                              double& out) {
    // text[0, kept) holds the significant digits that count; value = those * 10^scale.
    char text[kMaxSignificant + 16];
    int kept = 0;
    std::int64_t scale = 0;
    bool after_point = false;
    bool has_point = false;
    for (; m != m_end; ++m) {
        const char c = *m;
        if (c == '.') {
            after_point = has_point = true;
        } else if (kept == 0 && c == '0') {
            if (after_point) --scale;  // leading zero: not significant
        } else if (kept < kMaxSignificant) {
            text[kept++] = c;
            if (after_point) --scale;
        } else if (!after_point) {
            ++scale;  // dropped digit keeps its place value
        }
    }
    if (kept == 0) {
        out = negative ? -0.0 : 0.0;
        return ParseStatus::ok;
    }
    scale += exponent;
    if (!has_point) scale -= implied;
    // The leading digit stands for 10^lead. DBL_MAX < 1e309 and DBL_MIN > 1e-308, so
    // past these bounds the value is out of range whatever its digits.
    const std::int64_t lead = scale + kept - 1;
    if (lead > 309 || lead < -309) return ParseStatus::range;

    char* p = text + kept;
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, scale).ptr;
    double magnitude = 0.0;
    const auto res = std::from_chars(text, p, magnitude, std::chars_format::scientific);
    if (res.ec != std::errc()) return ParseStatus::range;
    return finish(magnitude, negative, out);
}

// The mantissa of a real text: [sign] digits [. digits], read as far as it goes.
struct Mantissa {
    bool negative = false;
    std::uint64_t value = 0;      // its digits as one integer, exact up to 19 digits
    std::size_t digits = 0;       // digits read, leading zeros included
    std::int64_t scale = 0;       // value * 10^scale is the mantissa (with implied decimals)
    const char* begin = nullptr;  // the digits and point, without the sign
    const char* end = nullptr;
};

// Step 1: the sign, digits and point at p. `implied` decimals apply when there is no
// point.   "-12.5e3" -> {negative, 125, 3 digits, scale -1}, end at the 'e'
Mantissa read_mantissa(const char* p, const char* end, int implied) {
    Mantissa m;
    if (p != end && (*p == '+' || *p == '-')) {
        m.negative = *p == '-';
        ++p;
    }
    m.begin = p;
    for (; p != end && is_digit(*p); ++p) m.value = m.value * 10 + static_cast<unsigned>(*p - '0');
    m.digits = static_cast<std::size_t>(p - m.begin);
    m.scale = -implied;
    if (p != end && *p == '.') {
        const char* const frac_begin = ++p;
        for (; p != end && is_digit(*p); ++p) {
            m.value = m.value * 10 + static_cast<unsigned>(*p - '0');
        }
        const auto frac = static_cast<std::size_t>(p - frac_begin);
        m.digits += frac;
        m.scale = -static_cast<std::int64_t>(frac);
    }
    m.end = p;
    return m;
}

// Step 2: the exponent that makes up the rest of the text [p, end): nothing, or an
// exponent letter or a sign, then a signed integer.   "e+03" -> 3   "-1" -> -1
ParseStatus read_exponent(const char* p, const char* end, std::int64_t& exponent) {
    exponent = 0;
    if (p == end) return ParseStatus::ok;
    if (is_exponent_letter(*p)) {
        ++p;
    } else if (*p != '+' && *p != '-') {
        return ParseStatus::invalid;
    }
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) return ParseStatus::invalid;
    for (; p != end; ++p) {
        if (!is_digit(*p)) return ParseStatus::invalid;
        if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
    return ParseStatus::ok;
}

// Step 3: the nearest double. Up to 19 digits (leading zeros included) the mantissa is
// exact in 64 bits, and with a small scale one exact multiplication or division gives
// the correctly rounded result; everything else takes the general conversion.
ParseStatus convert(const Mantissa& m, std::int64_t exponent, int implied, double& out) {
    if (m.digits <= 19) {
        if (m.value == 0) {
            out = m.negative ? -0.0 : 0.0;
            return ParseStatus::ok;
        }
        const std::int64_t scale = m.scale + exponent;
        if (m.value <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            double value = static_cast<double>(m.value);
            value = scale < 0 ? value / kPow10[-scale] : value * kPow10[scale];
            out = m.negative ? -value : value;
            return ParseStatus::ok;
        }
    }
    return convert_general(m.begin, m.end, exponent, implied, m.negative, out);
}

// A real in text without blanks: [sign] mantissa [exponent]. `implied` decimals apply
// when the mantissa has no point.
ParseStatus parse_real_text(const char* p, const char* end, int implied, double& out) {
    const Mantissa m = read_mantissa(p, end, implied);
    if (m.digits == 0) return ParseStatus::invalid;
    std::int64_t exponent = 0;
    if (read_exponent(m.end, end, exponent) != ParseStatus::ok) return ParseStatus::invalid;
    return convert(m, exponent, implied, out);
}

// The field without its blanks, copied into `small`, or into `large` when the field is
// longer than `small`.
template <std::size_t N>
std::string_view without_blanks(std::string_view field, char (&small)[N], std::string& large) {
    char* dst = small;
    if (field.size() > N) {
        large.resize(field.size());
        dst = large.data();
    }
    char* const begin = dst;
    for (const char c : field) {
        if (c != ' ') *dst++ = c;
    }
    return {begin, static_cast<std::size_t>(dst - begin)};
}

}  // namespace

const char* free_value_end(const char* p, const char* end) {
    assert(p <= end);
    while (p != end && !ends_value(*p)) ++p;
    return p;
}

// The common texts (a sign, up to 19 digits with at most one point) are read in the
// same pass that finds their end; every other text is found first and read whole.
Parsed<std::int32_t> parse_free_integer_at(const char* p, const char* end) {
    assert(p <= end);
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    const char* const digits = q;
    std::uint64_t magnitude = 0;
    while (q != end && is_digit(*q) && q - digits < 10) magnitude = magnitude * 10 + (*q++ - '0');
    Parsed<std::int32_t> r;
    if (q != digits && (q == end || ends_value(*q))) {
        const std::uint64_t limit =
            negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
        r.end = q;
        if (magnitude > limit) {
            r.status = ParseStatus::range;
            return r;
        }
        r.value = negative ? static_cast<std::int32_t>(0 - magnitude)
                           : static_cast<std::int32_t>(magnitude);
        return r;
    }
    r.end = free_value_end(q, end);
    r.status = parse_integer_text(p, r.end, r.value);
    return r;
}

Parsed<double> parse_free_real_at(const char* p, const char* end) {
    assert(p <= end);
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    take_digits(q, end, mantissa, digits);
    int scale = 0;
    if (q != end && *q == '.') {
        ++q;
        const int before = digits;
        take_digits(q, end, mantissa, digits);
        scale = before - digits;
    }
    Parsed<double> r;
    if (digits > 0 && (q == end || ends_value(*q)) && mantissa <= (std::uint64_t{1} << 53)) {
        r.end = q;
        const double value = static_cast<double>(mantissa) / kPow10[-scale];
        r.value = negative ? -value : value;
        return r;
    }
    r.end = free_value_end(q, end);
    r.status = parse_real_text(p, r.end, 0, r.value);
    return r;
}

// One load of the eight characters after the sign: digits, at most one point, more
// digits, and the character after them ending the value. The point is taken out and the
// digits on both sides of it packed into one word, converted at once; the mantissa has at
// most eight digits, so dividing by 10^decimals rounds once, as parse_free_real_at does.
ParseStatus parse_free_integer(std::string_view text, std::int32_t& out) {
    return parse_integer_text(text.data(), text.data() + text.size(), out);
}

ParseStatus parse_free_real(std::string_view text, double& out) {
    return parse_real_text(text.data(), text.data() + text.size(), 0, out);
}

ParseStatus parse_field_integer(std::string_view field, std::int32_t& out) {
    char small[128];
    std::string large;
    const std::string_view text = without_blanks(field, small, large);
    if (text.empty()) {
        out = 0;
        return ParseStatus::ok;
    }
    return parse_integer_text(text.data(), text.data() + text.size(), out);
}

ParseStatus parse_field_real(std::string_view field, int d, double& out) {
    assert(d >= 0);
    char small[128];
    std::string large;
    const std::string_view text = without_blanks(field, small, large);
    if (text.empty()) {
        out = 0.0;
        return ParseStatus::ok;
    }
    return parse_real_text(text.data(), text.data() + text.size(), d, out);
}

}  // namespace recio
