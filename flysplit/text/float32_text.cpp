#include "flysplit/text/float32_text.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "flysplit/text/decimal_text.hpp"

namespace flysplit {

namespace {

constexpr std::uint64_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};
constexpr double kPow10Double[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
// The fast path's range: 2^-17 <= |f| < 2^24, by the biased exponent. Below 2^24 no
// rounding of integer digits gives a shorter text (floats there are at most 1 apart).
constexpr std::uint32_t kLowestExponent = 127 - 17;
constexpr std::uint32_t kHighestExponent = 127 + 23;
constexpr int kMaxDecimals = 9;

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits of v (1 for 0): log10 estimated from the bit width, then one comparison.
int digit_count(std::uint32_t v) {
    const int t = (std::bit_width(v | 1U) * 1233) >> 12;
    return t + 1 - (v < kPow10[t] ? 1 : 0);
}

// The text and its value by the general routines.
char* general(float f, char* out, double& as_text) {
    char* end = std::to_chars(out, out + 32, f).ptr;
    as_text = f;
    std::from_chars(out, end, as_text);
    return end;
}

// n / 10^k (n < 10^9, k >= 1 decimals, the last one not 0) in fixed notation. The ten
// digits of n are written at once, then copied in blocks of a fixed size: no loop over
// the count of digits.  (4458, 1) -> "445.8"   (31, 3) -> "0.031"
char* fixed_decimals(char* p, std::uint32_t n, int k) {
    char digits[32] = {};
    const int len = digit_count(n);
    for (int i = 8; i >= 0; i -= 2, n /= 100) std::memcpy(digits + i, kPairs + 2 * (n % 100), 2);
    if (len <= k) {  // "0." and the last k of the ten digits, leading zeros with them
        std::memcpy(p, "0.", 2);
        std::memcpy(p + 2, digits + 10 - k, 16);
        return p + 2 + k;
    }
    const int whole = len - k;
    std::memcpy(p, digits + 10 - len, 16);
    p[whole] = '.';
    std::memcpy(p + whole + 1, digits + 10 - k, 16);
    return p + len + 1;
}

char* decimal(char* out, bool negative, std::uint64_t n, int k, double& as_text) {
    // One correctly rounded division: n < 2^53 and 10^k exact, so the nearest double.
    const double v = static_cast<double>(n) / kPow10Double[k];
    as_text = negative ? -v : v;
    // Fixed notation is the shorter (or as short) while at most two zeros follow the
    // point; a shortest float text has at most 9 significant digits.
    if (k >= 1 && (k < 3 || n >= kPow10[k - 3]) && n < kPow10[9]) {
        *out = '-';
        return fixed_decimals(out + (negative ? 1 : 0), static_cast<std::uint32_t>(n), k);
    }
    return write_decimal(out, negative, n, -k);
}

// Which counts of decimals k (bit k, First <= k <= Last) give a decimal n / 10^k that
// reads back as f, and at which |f| 10^k ends in exactly .5 (two nearest decimals: left to
// to_chars). |f| = m / 2^s; with r = |f| 10^k 2^s mod 2^s, the decimal below is r / 2^s (in
// units of 10^-k) under f, the one above 1 - r / 2^s over it; it reads back when that
// distance is under half the spacing to the neighbour on its side (2^-s; 2^-s-1 below a
// power of two), or on that edge when the tie goes to f's even mantissa. The counts are
// tested without a branch: a column's values have varying counts of decimals, and a
// mispredicted loop end costs more than a few tests.
struct Passing {
    std::uint32_t inside = 0;
    std::uint32_t ties = 0;
};

template <int First, int Last>
Passing passing_decimals(std::uint64_t m, std::uint32_t s, bool power_of_two) {
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    const std::uint64_t mask = (half << 1) - 1;
    const int below = power_of_two ? 2 : 1;  // shift: 4 or 2 times the distance below
    const auto even = static_cast<std::uint32_t>((m & 1) == 0);
    Passing p;
    std::uint64_t scaled = m * kPow10[First];  // |f| 10^k 2^s, below 2^54
    for (int k = First; k <= Last; ++k, scaled *= 10) {
        const std::uint64_t r = scaled & mask;
        // Selections by masks: a branch here would be mispredicted half the time.
        const std::uint64_t lower = 0 - static_cast<std::uint64_t>(r < half);
        const std::uint64_t twice = ((r << below) & lower) | ((((half << 1) - r) << 1) & ~lower);
        const std::uint32_t in = static_cast<std::uint32_t>(twice < kPow10[k]) |
                                 (static_cast<std::uint32_t>(twice == kPow10[k]) & even);
        const auto tie = static_cast<std::uint32_t>(r == half);
        p.inside |= (in & (tie ^ 1U)) << k;
        p.ties |= tie << k;
    }
    return p;
}

}  // namespace

char* write_float32_shortest(float f, char* out, double& as_text) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    if (biased < kLowestExponent || biased > kHighestExponent) return general(f, out, as_text);
    const std::uint64_t m = (bits & 0x7FFFFFU) | 0x800000U;
    const std::uint32_t s = kHighestExponent - biased;
    const bool negative = bits >> 31 != 0;
    if (s == 0) return decimal(out, negative, m, 0, as_text);  // an integer, exactly m
    // Most logger values have at most three decimals: those first.
    const bool power_of_two = (bits & 0x7FFFFFU) == 0;
    Passing p = passing_decimals<0, 3>(m, s, power_of_two);
    if (p.inside == 0) {
        const Passing more = passing_decimals<4, kMaxDecimals>(m, s, power_of_two);
        p.inside = more.inside;
        p.ties |= more.ties;
    }
    // The fewest decimals that pass give the fewest digits, and their nearest decimal the
    // one to_chars gives; a tie before them leaves the choice to to_chars.
    if (p.inside == 0) return general(f, out, as_text);
    const int k = std::countr_zero(p.inside);
    if ((p.ties & ((1U << k) - 1)) != 0) return general(f, out, as_text);
    const std::uint64_t scaled = m * kPow10[k];
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    const std::uint64_t n = (scaled >> s) + ((scaled & ((half << 1) - 1)) > half ? 1 : 0);
    return decimal(out, negative, n, k, as_text);
}

}  // namespace flysplit
