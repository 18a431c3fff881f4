// Free-field numbers read from a padded text (text_field.hpp), inline so that a reader's
// loop over a line's values holds them: a value of at most eight digits and a point is
// read with one load of eight characters, its digits packed into one word, wherever it
// stands. Anything else is read by the plain readers of number_parse.hpp, whose results
// these give in every case.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "recio/number/number_parse.hpp"

namespace recio {

namespace detail {

// Characters that end a free-field value text: blank, tab, comma, slash, ')'.
inline constexpr std::array<bool, 256> kEndsValue = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', ',', '/', ')'}) t[c] = true;
    return t;
}();

inline bool ends_value(char c) {
    return kEndsValue[static_cast<unsigned char>(c)];
}

// 0x80 in each byte of `chunk` that is no digit, every byte on its own: x = byte ^ '0' is
// a digit's value below 10; (x & 0x7F) + 0x76 reaches 0x80 from 10 on and never carries
// into the next byte, and x's own top bit flags the bytes above 0x7F.
inline std::uint64_t non_digit_flags(std::uint64_t chunk) {
    const std::uint64_t x = chunk ^ 0x3030303030303030ULL;
    return (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
}

// How many bytes of `chunk`, from its lowest (the first in memory), are digits.
inline int leading_digits(std::uint64_t chunk) {
    return std::countr_zero(non_digit_flags(chunk)) / 8;  // 8 when there is no flag
}

// The n digits (1 <= n <= 8) in the lowest bytes of `chunk` as a number.
inline std::uint64_t digits_value(std::uint64_t chunk, int n) {
    // The n digits into the high bytes, zeros (leading zero digits) below them.
    std::uint64_t x = chunk << (8 * (8 - n));
    x = ((x & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    x = ((x & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    return ((x & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// The lowest n bytes of a word, 0 <= n <= 8.
inline std::uint64_t low_bytes(std::uint64_t word, long n) {
    return n >= 8 ? word : word & ((std::uint64_t{1} << (8 * n)) - 1);
}

// Powers of ten exact in a double, for up to eight decimals.
inline constexpr double kExactPow10[9] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

}  // namespace detail

// parse_free_real_at for a text whose memory is readable for kReadAhead bytes after `end`.
inline Parsed<double> parse_free_real_padded(const char* p, const char* end) {
    assert(p <= end);
    const char* q = p;
    const bool negative = q != end && *q == '-';
    if (q != end && (*q == '-' || *q == '+')) ++q;
    std::uint64_t chunk;
    std::memcpy(&chunk, q, 8);
    const long valid = end - q;
    // Past the end the text reads as blanks, which end a value.
    if (valid < 8)
        chunk = detail::low_bytes(chunk, valid) |
                (~detail::low_bytes(~std::uint64_t{0}, valid) & 0x2020202020202020ULL);
    const std::uint64_t flags = detail::non_digit_flags(chunk);
    const int before = std::countr_zero(flags) / 8;
    // The digits without the point: the bytes after a point move down one. Those after
    // the point end at the next flag, or with the chunk.
    std::uint64_t packed = chunk;
    int digits = before;
    int stop = before;
    if (before < 8 && static_cast<char>(chunk >> (8 * before)) == '.') {
        const std::uint64_t below = (std::uint64_t{1} << (8 * before)) - 1;
        packed = (chunk & below) | ((chunk >> 8) & ~below);
        stop = std::countr_zero(flags & (flags - 1)) / 8;
        digits = stop - 1;
    }
    const char next = stop < 8 ? static_cast<char>(chunk >> (8 * stop)) : valid > 8 ? q[8] : ' ';
    if (digits == 0 || !detail::ends_value(next)) return parse_free_real_at(p, end);
    Parsed<double> r;
    r.end = q + stop;
    const double value = static_cast<double>(detail::digits_value(packed, digits)) /
                         detail::kExactPow10[digits - before];
    r.value = negative ? -value : value;
    return r;
}

// parse_free_integer_at for such a text: an integer of up to seven digits in one load.
inline Parsed<std::int32_t> parse_free_integer_padded(const char* p, const char* end) {
    assert(p <= end);
    const char* q = p;
    const bool negative = q != end && *q == '-';
    if (q != end && (*q == '-' || *q == '+')) ++q;
    std::uint64_t chunk;
    std::memcpy(&chunk, q, 8);
    const long valid = end - q;
    const int digits = valid < 8 ? 0 : detail::leading_digits(chunk);
    // Eight digits and more, and texts near the end, take the general steps.
    if (digits == 0 || digits == 8 ||
        !detail::ends_value(static_cast<char>(chunk >> (8 * digits)))) {
        return parse_free_integer_at(p, end);
    }
    Parsed<std::int32_t> r;
    r.end = q + digits;
    const auto magnitude = static_cast<std::int32_t>(detail::digits_value(chunk, digits));
    r.value = negative ? -magnitude : magnitude;
    return r;
}

}  // namespace recio
