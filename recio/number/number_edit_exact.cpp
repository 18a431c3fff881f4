// The general edits of Iw and Fw.d, which take every value and width: the fallback of the
// fast paths in number_edit.cpp.
//
// Fw.d rounds the exact binary value of the double half away from zero. The common
// case (d <= 19 and a rounded result below 2^64) is done in 128-bit integer arithmetic:
// for a value m * 2^e the scaled magnitude m * 10^d * 2^e is rounded to an integer
// with one shift. Everything else goes through the exact decimal expansion of the
// double, which is then rounded digit by digit.
#include "recio/number/number_edit_exact.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "recio/number/digit_tables.hpp"

namespace recio::detail {

namespace {

using u128 = unsigned __int128;

// Significant digits written by Fw.d; places beyond them are written as 0.
constexpr int kMaxSignificant = 20;

// Blanks [from, to): the short left padding of a field, written in whole words rather
// than through a call to memset.
inline void fill_blanks(char* from, char* to) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    std::size_t n = static_cast<std::size_t>(to - from);
    if (n >= 8) {
        while (n > 8) {
            std::memcpy(from, &kBlanks, 8);
            from += 8;
            n -= 8;
        }
        std::memcpy(to - 8, &kBlanks, 8);  // may overlap blanks already written
        return;
    }
    if (n & 4) {
        std::memcpy(from, &kBlanks, 4);
        from += 4;
    }
    if (n & 2) {
        std::memcpy(from, &kBlanks, 2);
        from += 2;
    }
    if (n & 1) *from = ' ';
}

void fill_stars(char* out, int w) {
    std::memset(out, '*', static_cast<std::size_t>(w));
}

// Places the text [p, p + len) right-justified in w columns, or asterisks when longer.
void place(const char* p, int len, int w, char* out) {
    if (len > w) {
        fill_stars(out, w);
        return;
    }
    fill_blanks(out, out + (w - len));
    std::memcpy(out + (w - len), p, static_cast<std::size_t>(len));
}

// Writes the decimal digits of x ending just before `end`; returns the first digit.
char* write_digits_backwards(std::uint64_t x, char* end) {
    while (x >= 100) {
        const std::uint64_t pair = (x % 100) * 2;
        x /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + pair, 2);
    }
    if (x >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + x * 2, 2);
    } else {
        *--end = static_cast<char>('0' + x);
    }
    return end;
}

// Number of decimal digits of x (1 for 0).
inline int digit_count(std::uint64_t x) {
    int n = 1;
    while (n < 20 && x >= kPow10[static_cast<std::size_t>(n)]) ++n;
    return n;
}

// Fast path: q is the magnitude already rounded to d decimals (q < 2^64, so it has at
// most 20 digits and the 20-significant-digit limit cannot apply). kD is d when known
// at compile time (the common cases), otherwise -1. The text's length is known before
// a character is written, so it goes straight into its field.
template <int kD>
void write_scaled(std::uint64_t q, bool negative, int w, int d, char* out) {
    if constexpr (kD >= 0) d = kD;
    std::uint64_t int_part = q;
    std::uint64_t frac = 0;
    if (d > 0) {
        const std::uint64_t scale = kPow10[static_cast<std::size_t>(d)];  // a constant when kD >= 0
        int_part = q / scale;
        frac = q - int_part * scale;
    }
    const bool sign = negative && q != 0;
    long len = (sign ? 1 : 0) + digit_count(int_part) + 1L + d;
    // Too wide with a 0 before the point: "0.50" -> ".50", "-0.50" -> "-.50".
    const bool drop_zero = len > w && int_part == 0;
    if (drop_zero) --len;
    if (len > w) {
        fill_stars(out, w);
        return;
    }
    char* p = out + w;
    for (int i = d; i >= 2; i -= 2) {
        p -= 2;
        std::memcpy(p, kDigitPairs + (frac % 100) * 2, 2);
        frac /= 100;
    }
    if (d % 2 != 0) *--p = static_cast<char>('0' + frac);
    *--p = '.';
    if (!drop_zero) p = write_digits_backwards(int_part, p);
    if (sign) *--p = '-';
    fill_blanks(out, p);
}

void write_scaled_any(std::uint64_t q, bool negative, int w, int d, char* out) {
    switch (d) {
        case 0:
            return write_scaled<0>(q, negative, w, d, out);
        case 1:
            return write_scaled<1>(q, negative, w, d, out);
        case 2:
            return write_scaled<2>(q, negative, w, d, out);
        case 3:
            return write_scaled<3>(q, negative, w, d, out);
        case 5:
            return write_scaled<5>(q, negative, w, d, out);
        default:
            return write_scaled<-1>(q, negative, w, d, out);
    }
}

void write_non_finite(bool negative, bool nan, int w, char* out) {
    if (nan) {
        place("NaN", 3, w, out);
    } else if (negative) {
        place("-Inf", 4, w, out);
    } else {
        place("Inf", 3, w, out);
    }
}

// The exact decimal expansion of a magnitude as digits only: digits[0] is a leading 0
// (room for a carry), int_len digits stand before the point.
struct Expansion {
    int n = 0;              // digits in all
    int int_len = 0;        // digits before the point, the leading 0 included
    int first_nonzero = 0;  // index of the first nonzero digit (n when there is none)
};

// `magnitude` is finite and non-negative; `e2` is the binary exponent of its lowest
// mantissa bit, so -e2 fraction digits make the expansion exact.
Expansion expand(double magnitude, int e2, char* buf, std::size_t size) {
    buf[0] = '0';
    const int precision = e2 < 0 ? -e2 : 0;
    const auto res =
        std::to_chars(buf + 1, buf + size, magnitude, std::chars_format::fixed, precision);
    char* const text_end = res.ptr;
    // Close up the point so that buf holds digits only.
    char* point = std::find(buf + 1, text_end, '.');
    Expansion x;
    x.n = static_cast<int>(text_end - buf);
    x.int_len = static_cast<int>(point - buf);
    if (point != text_end) {
        std::memmove(point, point + 1, static_cast<std::size_t>(text_end - point - 1));
        --x.n;
    }
    while (x.first_nonzero < x.n && buf[x.first_nonzero] == '0') ++x.first_nonzero;
    return x;
}

// Rounds the expansion half away from zero to the digits up to the d-th decimal and no
// more than 20 significant ones; returns how many digits are kept.
int round_kept(char* buf, const Expansion& x, int d) {
    const long long keep_at_d = static_cast<long long>(x.int_len) + d;
    const long long keep_at_sig = static_cast<long long>(x.first_nonzero) + kMaxSignificant;
    const long long keep = std::min(keep_at_d, keep_at_sig);
    if (keep >= x.n) return x.n;
    const int kept = static_cast<int>(keep);
    if (buf[kept] >= '5') {
        int i = kept - 1;
        while (buf[i] == '9') buf[i--] = '0';
        ++buf[i];  // buf[0] starts as '0', so the carry always stops here
    }
    return kept;
}

// True when the kept digits [from, kept) are all zeros.
bool zeros_only(const char* buf, int from, int kept) {
    return std::all_of(buf + from, buf + std::max(from, kept), [](char c) { return c == '0'; });
}

// Writes the rounded expansion right-justified in w columns: sign, integer part (a lone
// 0 dropped when that makes it fit), point and d decimals, digits past `kept` being 0.
void write_rounded(const char* buf, const Expansion& x, int kept, bool negative, int w, int d,
                   char* out) {
    const int int_len = x.int_len;
    int int_first = 0;
    while (int_first < int_len && buf[int_first] == '0') ++int_first;
    const bool int_zero = int_first == int_len;
    const bool sign = negative && !(int_zero && zeros_only(buf, int_len, kept));
    int int_digits = int_zero ? 1 : int_len - int_first;
    long long len = (sign ? 1 : 0) + int_digits + 1LL + d;
    if (len > w && int_zero) {
        int_digits = 0;
        --len;
    }
    if (len > w) {
        fill_stars(out, w);
        return;
    }
    char* p = out;
    std::memset(p, ' ', static_cast<std::size_t>(w - len));
    p += w - len;
    if (sign) *p++ = '-';
    if (int_digits > 0 && int_zero) *p++ = '0';
    if (int_digits > 0 && !int_zero) {
        // Integer places past `kept` are 0 as well (20-digit limit).
        for (int i = int_first; i < int_len; ++i) *p++ = i < kept ? buf[i] : '0';
    }
    *p++ = '.';
    const int frac_avail = std::max(0, std::min(kept - int_len, d));
    std::memcpy(p, buf + int_len, static_cast<std::size_t>(frac_avail));
    p += frac_avail;
    std::memset(p, '0', static_cast<std::size_t>(d - frac_avail));
}

// General path: exact decimal expansion of the magnitude, rounded by hand.
void write_exact(double magnitude, int e2, bool negative, int w, int d, char* out) {
    // The shortest possible text is "." and d digits.
    if (d >= w) {
        fill_stars(out, w);
        return;
    }
    // Largest expansion: 309 integer digits, or "0." and 1074 fraction digits.
    char buf[1500];
    const Expansion x = expand(magnitude, e2, buf, sizeof buf);
    const int kept = round_kept(buf, x, d);
    write_rounded(buf, x, kept, negative, w, d, out);
}

}  // namespace

void edit_integer_general(std::int32_t value, int w, char* out) {
    assert(w >= 1 && out != nullptr);
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char buf[16];
    char* const end = buf + sizeof buf;
    char* p = write_digits_backwards(magnitude, end);
    if (negative) *--p = '-';
    place(p, static_cast<int>(end - p), w, out);
}

void edit_fixed_exact(double value, int w, int d, char* out) {
    assert(w >= 1 && d >= 0 && out != nullptr);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) {
        write_non_finite(negative, fraction != 0, w, out);
        return;
    }
    // value = +-m * 2^e2 exactly.
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int e2 = biased == 0 ? -1074 : biased - 1075;

    if (d <= 19) {
        const u128 scaled = static_cast<u128>(m) * kPow10[d];  // < 2^117
        u128 q;
        if (e2 < 0) {
            // Round scaled / 2^s half up: ((scaled >> (s - 1)) + 1) >> 1. Past a shift
            // of 127 the quotient is 0 anyway, since scaled < 2^117.
            const int s = std::min(-e2, 127);
            q = ((scaled >> (s - 1)) + 1) >> 1;
        } else if (e2 < 64 && (scaled >> (64 - e2)) == 0) {
            q = scaled << e2;
        } else {
            q = ~u128{0};  // too large for the fast path
        }
        if ((q >> 64) == 0) {
            write_scaled_any(static_cast<std::uint64_t>(q), negative, w, d, out);
            return;
        }
    }
    write_exact(negative ? -value : value, e2, negative, w, d, out);
}

}  // namespace recio::detail
