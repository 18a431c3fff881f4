// One pass over the text gathers the significant digits (exact up to 19) and the decimal
// exponent; short values with small exponents are converted with one exact multiplication
// or division (correctly rounded), everything else by std::from_chars, which rounds any
// digit count correctly.
#include "flysplit/read/number_text.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace flysplit {

namespace {

constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactDigits = 19;    // digits held exactly in 64 bits
constexpr int kDecimalDigits = 15;  // digits that every normal double keeps apart
// Exponent digits stop adding up here: far out of range either way, and no overflow.
constexpr std::int64_t kExponentCap = 100000000;

bool is_digit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// What the scan of a text found.
struct Scan {
    bool negative = false;
    bool integer = true;
    int significant = 0;                   // significant digits (leading zeros left out)
    std::uint64_t mantissa = 0;            // the first kExactDigits of them
    std::int64_t exp10 = 0;                // value = mantissa x 10^exp10 (up to the dropped digits)
    const char* unsigned_start = nullptr;  // the text after a '+' (from_chars takes no '+')
};

// Digits at p: adds them to the scan; `fraction` digits lower the exponent. Returns the
// count of digits.
int take_digits(const char*& p, const char* end, Scan& s, bool fraction) {
    const char* start = p;
    for (; p != end && is_digit(*p); ++p) {
        const unsigned d = static_cast<unsigned>(*p - '0');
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

// [e|E][sign]digits at p, added to the scan's exponent. False when malformed.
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

// The grammar of a number; false when the text is none.
bool scan(std::string_view text, Scan& s) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p != end && (*p == '+' || *p == '-')) s.negative = *p++ == '-';
    s.unsigned_start = text.data() + (text.front() == '+' ? 1 : 0);
    int digits = take_digits(p, end, s, false);
    if (p != end && *p == '.') {
        ++p;
        s.integer = false;
        digits += take_digits(p, end, s, true);
    }
    if (digits == 0) return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        s.integer = false;
        if (!take_exponent(p, end, s)) return false;
    }
    return p == end;
}

// The nearest double of a scanned text; false when it is too large for a double.
bool convert(std::string_view text, const Scan& s, double& out) {
    if (s.mantissa == 0) {
        out = s.negative ? -0.0 : 0.0;
        return true;
    }
    if (s.significant <= kExactDigits && s.mantissa <= (std::uint64_t{1} << 53) && s.exp10 >= -22 &&
        s.exp10 <= 22) {
        const double m = static_cast<double>(s.mantissa);
        const double v = s.exp10 < 0 ? m / kPow10[-s.exp10] : m * kPow10[s.exp10];
        out = s.negative ? -v : v;
        return true;
    }
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(s.unsigned_start, end, out);
    if (r.ec == std::errc()) return true;
    // Out of range: below the smallest subnormal the nearest double is a zero.
    const std::int64_t lead = s.exp10 + std::min(s.significant, kExactDigits) - 1;
    if (lead >= 0) return false;
    out = s.negative ? -0.0 : 0.0;
    return true;
}

}  // namespace

Number read_number(std::string_view text) {
    Number n;
    if (text.empty()) return n;
    Scan s;
    if (!scan(text, s)) {
        n.form = Number::Form::bad;
        return n;
    }
    if (!convert(text, s, n.value)) {
        n.form = Number::Form::too_large;
        return n;
    }
    n.form = Number::Form::number;
    n.integer = s.integer;
    n.negative = s.negative;
    const bool zero = s.mantissa == 0 && s.significant == 0;
    n.decimal = zero || (s.significant <= kDecimalDigits && std::fabs(n.value) >= DBL_MIN);
    if (n.decimal) {
        n.digits = s.mantissa;
        n.exp10 = zero ? 0 : static_cast<int>(s.exp10);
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
