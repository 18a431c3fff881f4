#include "flysplit/read/decimal_text.hpp"

#include <cstdlib>
#include <cstring>

namespace flysplit {

namespace {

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

// d[0, len) in scientific notation, its first digit standing for 10^exp10.
char* scientific(char* p, const char* d, int len, int exp10) {
    *p++ = d[0];
    if (len > 1) {
        *p++ = '.';
        std::memcpy(p, d + 1, static_cast<std::size_t>(len - 1));
        p += len - 1;
    }
    *p++ = 'e';
    *p++ = exp10 < 0 ? '-' : '+';
    const int e = std::abs(exp10);
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
    return p;
}

// d[0, len) in fixed notation, with `point` digits before the decimal point (0 or less
// for values below 1).
char* fixed(char* p, const char* d, int len, int point) {
    if (point <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-point));
        p += -point;
        std::memcpy(p, d, static_cast<std::size_t>(len));
        return p + len;
    }
    if (len <= point) {
        std::memcpy(p, d, static_cast<std::size_t>(len));
        std::memset(p + len, '0', static_cast<std::size_t>(point - len));
        return p + point;
    }
    std::memcpy(p, d, static_cast<std::size_t>(point));
    p += point;
    *p++ = '.';
    std::memcpy(p, d + point, static_cast<std::size_t>(len - point));
    return p + (len - point);
}

}  // namespace

char* write_decimal(char* out, bool negative, std::uint64_t digits, int exp10) {
    char* p = out;
    if (negative) *p++ = '-';
    if (digits == 0) {
        *p++ = '0';
        return p;
    }
    while (digits % 10 == 0) {
        digits /= 10;
        ++exp10;
    }
    char d[20];
    const int len = digits_of(digits, d);
    const int point = len + exp10;  // digits before the decimal point
    const int lead = point - 1;     // exponent of the first digit
    // Lengths without the sign: fixed "123.45", "0.0012", "1200"; scientific "1.2345e+02".
    const int fixed_len = point > 0 ? (len > point ? len + 1 : point) : 2 - point + len;
    const int sci_len = len + (len > 1 ? 1 : 0) + 2 + (std::abs(lead) >= 100 ? 3 : 2);
    return sci_len < fixed_len ? scientific(p, d, len, lead) : fixed(p, d, len, point);
}

}  // namespace flysplit
