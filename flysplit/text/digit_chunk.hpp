// Eight characters of a value at once: how many digits lead them and what number those
// digits make, with no branch per character. The characters are one 64-bit word, the first
// in its lowest byte; the caller makes sure all eight may be read.
//   "12.62,20" -> 2 digits, 12     "35748621" -> 8 digits, 35748621     ".5,3" -> 0 digits
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace flysplit {

namespace chunk_detail {

inline constexpr std::uint64_t kZeros = 0x3030303030303030ULL;  // eight '0'
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The eight characters at p, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// Each byte of x is its character less '0': a digit is 0..9. A byte that is no digit has
// its high bit set in the result. A borrow or carry between bytes starts only at a byte that
// is no digit and runs to later characters, so the first byte marked is the first non-digit.
inline std::uint64_t non_digits(std::uint64_t x) {
    return (x | (x + 0x7676767676767676ULL)) & kHighBits;
}

// The number of eight digit values, the first in the lowest byte (the classic multiply
// ladder: pairs, then quads, then all eight).
inline std::uint64_t eight_digits(std::uint64_t x) {
    x = x * 10 + (x >> 8);
    constexpr std::uint64_t kMask = 0x000000FF000000FFULL;
    constexpr std::uint64_t kMul1 = 100 + (1000000ULL << 32);
    constexpr std::uint64_t kMul2 = 1 + (10000ULL << 32);
    return (((x & kMask) * kMul1) + (((x >> 16) & kMask) * kMul2)) >> 32;
}

// How many digits lead x (each byte its character less '0'), 0 to 8.
inline int leading_digits(std::uint64_t x) {
    const std::uint64_t marks = non_digits(x);
    return marks == 0 ? 8 : std::countr_zero(marks) >> 3;
}

// 0x80 in each byte of v that is zero, else 0 (no carry runs between bytes).
inline std::uint64_t zero_bytes(std::uint64_t v) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((v & kLow7) + kLow7) | v) & kHighBits;
}

// 0x80 in each byte of w that is `c`.
inline std::uint64_t bytes_equal(std::uint64_t w, char c) {
    return zero_bytes(w ^ (0x0101010101010101ULL * static_cast<unsigned char>(c)));
}

}  // namespace chunk_detail

// The digits that lead eight characters, not yet read as a number: how many (0 to 8), and
// the characters less '0', the first in the lowest byte.
//   "12.62,20" -> 2 digits, value() 12     ".5,3" -> 0 digits, value() 0
struct DigitChunk {
    int count = 0;
    std::uint64_t x = 0;

    // The digits moved to the top, zeros (the number's leading zeros) below them.
    std::uint64_t top() const { return count == 0 ? 0 : x << (8 * (8 - count)); }
    // The number they make .
    std::uint64_t value() const { return chunk_detail::eight_digits(top()); }
    // Whether any of them is not 0.
    bool any_nonzero() const { return top() != 0; }
};

// The digits that lead the eight characters at p.
inline DigitChunk digit_chunk(const char* p) {
    using namespace chunk_detail;
    const std::uint64_t x = load8(p) - kZeros;
    return {leading_digits(x), x};
}

// The number that the digits of `a` and then those of `b` make, when they are at most eight
// (and b's fewer than eight): both in one ladder.
//   "12" then "625" -> 12625
inline std::uint64_t joined_value(const DigitChunk& a, const DigitChunk& b) {
    return chunk_detail::eight_digits((a.top() >> (8 * b.count)) | b.top());
}

// How many digits lead the eight characters at p (0 to 8), without their number.
inline int count_digit_chunk(const char* p) {
    return digit_chunk(p).count;
}

// The length of a plain number (a sign or none, digits with at most one point, a digit among
// them) that ends at a comma among the eight characters at p, else 0 (no comma there, an
// empty value, or a text that is no plain number). Every byte is classed at once, so the
// comma's place does not wait on the digits: a check of values one after another runs at
// the pace of the commas.
//   "12.5,7,8" -> 4     "-.5,1" -> 3     ",5" -> 0     "1e5,2" -> 0     "12345678" -> 0
inline int plain_before_comma(const char* p) {
    using namespace chunk_detail;
    const std::uint64_t w = load8(p);
    const std::uint64_t commas = bytes_equal(w, ',');
    if (commas == 0) return 0;
    const int n = std::countr_zero(commas) >> 3;
    const std::uint64_t in = kHighBits & ((std::uint64_t{1} << (8 * n)) - 1);  // n < 8
    const std::uint64_t y = w ^ kZeros;  // a digit's byte becomes 0 to 9
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
    const std::uint64_t beyond_nine =
        (y & kHigh) | (((y & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & kHigh);
    const std::uint64_t digits = zero_bytes(beyond_nine) & in;
    const std::uint64_t points = bytes_equal(w, '.') & in;
    const std::uint64_t signs = (bytes_equal(w, '-') | bytes_equal(w, '+')) & in;
    const bool plain = (digits | points | signs) == in && (signs & ~std::uint64_t{0x80}) == 0 &&
                       (points & (points - 1)) == 0 && digits != 0;
    return plain ? n : 0;
}

}  // namespace flysplit
