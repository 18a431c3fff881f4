// The common value (a sign, up to 19 digits with at most one point, no exponent) is read in
// one pass that also finds its end (eight characters at a time where it can, in the
// header); its double comes from one exact multiplication or division (correctly rounded).
// Every other text takes the general scan: the significant digits (exact up to 19) and the
// decimal exponent, then std::from_chars, which rounds any digit count correctly.
#include "flysplit/text/number_text.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "flysplit/text/decimal_text.hpp"

namespace flysplit {

namespace {

using number_detail::kPow10;
constexpr int kExactDigits = 19;  // digits held exactly in 64 bits
// Below this a mantissa has at most 15 significant digits, which every normal double
// keeps apart.
constexpr std::uint64_t kDecimalLimit = 1000000000000000;
// Exponent digits stop adding up here: far out of range either way, and no overflow.
constexpr std::int64_t kExponentCap = 100000000;

bool is_digit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// What the general scan of a text found.
struct Scan {
    bool negative = false;
    bool integer = true;
    int significant = 0;         // significant digits (leading zeros left out)
    std::uint64_t mantissa = 0;  // the first kExactDigits of them
    std::int64_t exp10 = 0;      // value = mantissa x 10^exp10 (up to the dropped digits)
};

// Digits at p: adds them to the scan; `fraction` digits lower the exponent. Returns the
// count of digits.
int take_digits(const char*& p, const char* end, Scan& s, bool fraction) {
    const char* start = p;
    for (; p != end && is_digit(*p); ++p) {
        const auto d = static_cast<unsigned>(*p - '0');
        if (s.significant == 0 && d == 0) {
            if (fraction) --s.exp10;
            continue;
        }
        if (s.significant < kExactDigits) {
            s.mantissa = s.mantissa * 10 + d;
            if (fraction) --s.exp10;
        } else if (!fraction) {
            ++s.exp10;  // a dropped digit keeps its place value
        }
        ++s.significant;
    }
    return static_cast<int>(p - start);
}

// [e|E][sign]digits at p (at the letter), added to the scan's exponent. False when there
// are no digits; p stops where the exponent's text does.
bool take_exponent(const char*& p, const char* end, Scan& s) {
    ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || !is_digit(*p)) return false;
    std::int64_t e = 0;
    for (; p != end && is_digit(*p); ++p) {
        if (e < kExponentCap) e = e * 10 + (*p - '0');
    }
    s.exp10 += negative ? -e : e;
    return true;
}

// The grammar of a number from p; false when no number starts there. p stops where the
// number's text does.
bool scan(const char*& p, const char* end, Scan& s) {
    if (p != end && (*p == '+' || *p == '-')) s.negative = *p++ == '-';
    int digits = take_digits(p, end, s, false);
    if (p != end && *p == '.') {
        ++p;
        s.integer = false;
        digits += take_digits(p, end, s, true);
    }
    if (digits == 0) return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        s.integer = false;
        return take_exponent(p, end, s);
    }
    return true;
}

// The nearest double of a scanned text [start, stop); false when it is too large.
bool convert(const char* start, const char* stop, const Scan& s, double& out) {
    if (s.mantissa == 0) {
        out = s.negative ? -0.0 : 0.0;
        return true;
    }
    if (s.significant <= kExactDigits && s.mantissa <= (std::uint64_t{1} << 53) && s.exp10 >= -22 &&
        s.exp10 <= 22) {
        const auto m = static_cast<double>(s.mantissa);
        const double v = s.exp10 < 0 ? m / kPow10[-s.exp10] : m * kPow10[s.exp10];
        out = s.negative ? -v : v;
        return true;
    }
    if (*start == '+') ++start;  // from_chars takes no '+'
    if (std::from_chars(start, stop, out).ec == std::errc()) return true;
    // Out of range: below the smallest subnormal the nearest double is a zero.
    const std::int64_t lead = s.exp10 + std::min(s.significant, kExactDigits) - 1;
    if (lead >= 0) return false;
    out = s.negative ? -0.0 : 0.0;
    return true;
}

const char* read_general(const char* start, const char* end, Number& n) {
    Scan s;
    const char* p = start;
    if (!scan(p, end, s)) {
        n.form = Number::Form::bad;
        return p;
    }
    if (!convert(start, p, s, n.value)) {
        n.form = Number::Form::too_large;
        return p;
    }
    n.form = Number::Form::number;
    n.integer = s.integer;
    n.negative = s.negative;
    n.text = {start, static_cast<std::size_t>(p - start)};
    const bool zero = s.mantissa == 0;
    n.decimal = zero || (s.significant <= 15 && std::fabs(n.value) >= DBL_MIN);
    if (n.decimal && !zero && std::fabs(n.value) >= 9007199254740992.0) {
        // Past 2^53 the fixed notation writes the double's exact digits, not these.
        n.decimal = decimal_is_scientific(s.mantissa, static_cast<int>(s.exp10));
    }
    if (n.decimal) {
        n.digits = s.mantissa;
        n.exp10 = zero ? 0 : static_cast<int>(s.exp10);
    }
    return p;
}

// The double of a plain text [start, stop) of `digits` digits (at most 19), m their value,
// `frac_digits` of them after the point.
double plain_value(const char* start, const char* stop, std::uint64_t m, int digits,
                   int frac_digits, bool negative) {
    if (m <= (std::uint64_t{1} << 53)) {
        const double v = static_cast<double>(m) / kPow10[frac_digits];
        return negative ? -v : v;
    }
    Scan s;
    s.negative = negative;
    s.significant = digits;
    s.mantissa = m;
    s.exp10 = -frac_digits;
    double v = 0.0;
    convert(start, stop, s, v);
    return v;
}

// The digits of a plain text (a sign, digits with at most one point, no exponent) after its
// sign, as far as they go.
struct Plain {
    std::uint64_t m = 0;  // the digits' value (exact up to 19 digits)
    int int_digits = 0;
    int frac_digits = 0;
    bool has_point = false;
    const char* stop = nullptr;  // where the digits end
};

// The digits at p, one at a time, added to m. Returns where they stop.
const char* scalar_digits(const char* p, const char* end, std::uint64_t& m) {
    while (p != end && is_digit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    return p;
}

Plain plain_by_characters(const char* p, const char* end) {
    Plain d;
    const char* const int_begin = p;
    p = scalar_digits(p, end, d.m);
    d.int_digits = static_cast<int>(p - int_begin);
    d.has_point = p != end && *p == '.';
    if (d.has_point) {
        const char* const frac_begin = ++p;
        p = scalar_digits(p, end, d.m);
        d.frac_digits = static_cast<int>(p - frac_begin);
    }
    d.stop = p;
    return d;
}

// Sets `n` from a plain text [start, d.stop) of 1 to 19 digits, whose digits begin at
// `int_begin`.
void set_plain(Number& n, const char* start, const char* int_begin, const Plain& d) {
    const bool negative = *start == '-';
    const bool plus = *start == '+';
    n.form = Number::Form::number;
    n.integer = !d.has_point;
    n.negative = negative;
    n.text = {start, static_cast<std::size_t>(d.stop - start)};
    n.value =
        plain_value(start, d.stop, d.m, d.int_digits + d.frac_digits, d.frac_digits, negative);
    n.decimal = d.m < kDecimalLimit;
    n.digits = n.decimal ? d.m : 0;
    n.exp10 = n.decimal && d.m != 0 ? -d.frac_digits : 0;
    n.zero_first = false;
    n.pending = false;
    n.as_written = n.decimal && !plus &&
                   number_detail::plain_as_written(int_begin, d.int_digits, d.frac_digits,
                                                   d.has_point, d.m == 0);
}

}  // namespace

namespace number_detail {

// A text of more than five characters that passed fixed_as_written's first checks.
bool fixed_as_written_long(const char* int_begin, int int_digits, int frac_digits, bool has_point) {
    const int length = int_digits + (has_point ? 1 + frac_digits : 0);
    int zeros = 0;  // leading zero digits, the point passed over
    while (int_begin[zeros + (zeros >= int_digits ? 1 : 0)] == '0') ++zeros;
    int trailing = 0;
    if (!has_point) {
        while (int_begin[int_digits - 1 - trailing] == '0') ++trailing;
    }
    const int significant = int_digits + frac_digits - zeros - trailing;
    return length <= significant + (significant > 1 ? 1 : 0) + 4;
}

// A plain value a character at a time, and every other text by the general scan.
const char* read_number_general(const char* p, const char* end, Number& n) {
    const char* const start = p;
    p += p != end && (*p == '-' || *p == '+') ? 1 : 0;
    const Plain d = plain_by_characters(p, end);
    const int digits = d.int_digits + d.frac_digits;
    if (digits == 0 || digits > kExactDigits ||
        (d.stop != end && (*d.stop == 'e' || *d.stop == 'E'))) {
        n = Number{};
        return read_general(start, end, n);
    }
    set_plain(n, start, p, d);
    return d.stop;
}

}  // namespace number_detail

Number read_number(std::string_view text) {
    Number n;
    if (text.empty()) return n;
    const char* end = text.data() + text.size();
    if (read_number_at(text.data(), end, n) != end) {
        n = Number{};
        n.form = Number::Form::bad;
    }
    return n;
}

bool as_int32(const Number& n, std::int32_t& out) {
    if (!n.is_number() || !n.integer || !(n.value >= -2147483648.0 && n.value <= 2147483647.0)) {
        return false;
    }
    out = static_cast<std::int32_t>(n.value);
    return true;
}

}  // namespace flysplit
