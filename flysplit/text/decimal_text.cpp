/*
 * Writes a decimal given as a sign, integer digits and a power of ten, in fixed or scientific
 * notation, whichever is shorter. form_of strips trailing zeros, counts the digits, places the
 * point and compares the two lengths. write_decimal then hands the result to scientific or fixed,
 * which write the digits in groups through digits_before. Zero is handled before form_of, since
 * stripping zeros needs a nonzero digit.
 */
#include "flysplit/text/decimal_text.hpp"

#include <cstdlib>
#include <cstring>

namespace flysplit {

namespace {

// Every power of ten from 10^0 to 10^19 that a 64-bit unsigned value holds.
constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// Compares against rising powers: 999 gives 3 and 1000 gives 4; the count stops at 20.
int digit_count(std::uint64_t v) {
    int n = 1;
    while (n < 20 && v >= kPow10[n]) ++n;
    return n;
}

// Exactly `count` digits of v (zero-padded) ending at `end`, two at a time.
void digits_before(char* end, std::uint64_t v, int count) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // Digits are written right to left, two per table copy, taking v's low pair each time.
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, kPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    // An odd count leaves one leading digit, written last.
    if (count == 1) *--end = static_cast<char>('0' + v % 10);
}

// `len` digits in scientific notation, the first standing for 10^lead.
char* scientific(char* p, std::uint64_t digits, int len, int lead) {
    // For digits 12345 with len 5, a scale of 10^4 gives the first digit 1 and 2345 after the
    // point.
    const std::uint64_t scale = kPow10[len - 1];
    *p++ = static_cast<char>('0' + digits / scale);
    if (len > 1) {
        *p++ = '.';
        digits_before(p + len - 1, digits % scale, len - 1);
        p += len - 1;
    }
    *p++ = 'e';
    *p++ = lead < 0 ? '-' : '+';
    const int e = std::abs(lead);
    // Exponents below 100 take two digits, larger ones three: lead 5 gives e+05, lead -120 gives
    // e-120.
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
    return p;
}

// `len` digits in fixed notation, `point` of them before the decimal point (0 or less for
// values below 1).
char* fixed(char* p, std::uint64_t digits, int len, int point) {
    // For values below 1, digits 48 with len 2 and point -2 give "0.", two zeros, then "48":
    // 0.0048.
    if (point <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-point));
        p += -point;
        digits_before(p + len, digits, len);
        return p + len;
    }
    // For an integer with trailing zeros, digits 12 with len 2 and point 4 give "1200".
    if (len <= point) {
        digits_before(p + len, digits, len);
        std::memset(p + len, '0', static_cast<std::size_t>(point - len));
        return p + point;
    }
    // Otherwise the point splits the digits: 12345 with point 3 gives "123.45".
    const std::uint64_t scale = kPow10[len - point];
    digits_before(p + point, digits / scale, point);
    p += point;
    *p++ = '.';
    digits_before(p + (len - point), digits % scale, len - point);
    return p + (len - point);
}

}  // namespace

namespace {

// The significant digits without trailing zeros, their count, and where the point stands.
struct Form {
    std::uint64_t digits;
    int len;
    int point;  // digits before the decimal point (0 or less for values below 1)
    bool scientific;
};

Form form_of(std::uint64_t digits, int exp10) {
    while (digits % 10 == 0) {
        digits /= 10;
        ++exp10;
    }
    const int len = digit_count(digits);
    const int point = len + exp10;
    const int lead = point - 1;  // exponent of the first digit
    // Lengths without the sign: fixed "123.45", "0.0012", "1200"; scientific "1.2345e+02".
    const int fixed_len = point > 0 ? (len > point ? len + 1 : point) : 2 - point + len;
    const int sci_len = len + (len > 1 ? 1 : 0) + 2 + (std::abs(lead) >= 100 ? 3 : 2);
    // The comparison is strict, so a tie goes to fixed notation.
    return {digits, len, point, sci_len < fixed_len};
}

}  // namespace

bool decimal_is_scientific(std::uint64_t digits, int exp10) {
    // Zero is never scientific, matching the plain "0" that write_decimal writes.
    return digits != 0 && form_of(digits, exp10).scientific;
}

char* write_decimal(char* out, bool negative, std::uint64_t digits, int exp10) {
    char* p = out;
    if (negative) *p++ = '-';
    // The sign is already written, so negative zero is "-0".
    if (digits == 0) {
        *p++ = '0';
        return p;
    }
    const Form f = form_of(digits, exp10);
    // For digits 1 with exp10 20, the point is 21 and the lead is 20; "1e+20" is shorter than 21
    // fixed digits.
    return f.scientific ? scientific(p, f.digits, f.len, f.point - 1)
                        : fixed(p, f.digits, f.len, f.point);
}

}  // namespace flysplit
