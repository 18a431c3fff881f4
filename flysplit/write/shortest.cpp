#include "flysplit/write/shortest.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace flysplit {

namespace {

constexpr double kScale = 1e6;  // decimals the fast path looks for
constexpr int kDecimals = 6;

// Decimal digits of n (n > 0) at `out`, two at a time; returns the count.
int digits_of(std::uint64_t n, char* out) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char buf[20];
    char* end = buf + sizeof buf;
    char* p = end;
    while (n >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * n, 2);
    } else {
        *--p = static_cast<char>('0' + n);
    }
    const int k = static_cast<int>(end - p);
    std::memcpy(out, p, static_cast<std::size_t>(k));
    return k;
}

}  // namespace

char* write_shortest(double v, char* out) {
    // A value below 1e9 with at most six decimals is n / 1e6 for a whole n of at most 15
    // digits; when that quotient (correctly rounded) is v, n's digits are v's shortest
    // digits, since no two decimals of 15 significant digits make the same double.
    const double scaled = v * kScale;
    if (!(std::fabs(v) < 1e9) || v == 0.0) return std::to_chars(out, out + 32, v).ptr;
    const auto n = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    if (static_cast<double>(n) / kScale != v) return std::to_chars(out, out + 32, v).ptr;

    // The significant digits, and how many digits stand before the decimal point (0 or
    // less for values below 1).
    std::uint64_t mag = static_cast<std::uint64_t>(n < 0 ? -n : n);
    int zeros = 0;
    while (mag % 10 == 0) {
        mag /= 10;
        ++zeros;
    }
    char d[20];
    const int len = digits_of(mag, d);
    const int point = len + zeros - kDecimals;
    const int exp10 = point - 1;  // exponent of the first digit
    // Lengths without the sign: fixed "123.45", "0.0012"; scientific "1.2345e+02".
    const int fixed_len = point > 0 ? (len > point ? len + 1 : point) : 2 - point + len;
    const int exp_digits = std::abs(exp10) >= 100 ? 3 : 2;
    const int sci_len = len + (len > 1 ? 1 : 0) + 2 + exp_digits;
    char* p = out;
    if (n < 0) *p++ = '-';
    if (sci_len < fixed_len) {
        *p++ = d[0];
        if (len > 1) {
            *p++ = '.';
            std::memcpy(p, d + 1, static_cast<std::size_t>(len - 1));
            p += len - 1;
        }
        *p++ = 'e';
        *p++ = exp10 < 0 ? '-' : '+';
        int e = std::abs(exp10);
        if (exp_digits == 3) *p++ = static_cast<char>('0' + e / 100);
        *p++ = static_cast<char>('0' + e / 10 % 10);
        *p++ = static_cast<char>('0' + e % 10);
        return p;
    }
    if (point <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-point));
        p += -point;
        std::memcpy(p, d, static_cast<std::size_t>(len));
        return p + len;
    }
    const int whole = point;
    if (len <= whole) {
        std::memcpy(p, d, static_cast<std::size_t>(len));
        std::memset(p + len, '0', static_cast<std::size_t>(whole - len));
        return p + whole;
    }
    std::memcpy(p, d, static_cast<std::size_t>(whole));
    p += whole;
    *p++ = '.';
    std::memcpy(p, d + whole, static_cast<std::size_t>(len - whole));
    return p + (len - whole);
}

}  // namespace flysplit
