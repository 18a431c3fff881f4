// The fast paths of the Iw and Fw.d edits, inline so that a writer that knows w and d in
// advance gets them laid out for its field (field_runs.cpp) and number_edit.cpp for any.
//
// Fields are laid out in a small buffer whose last w bytes are the field: eight blanks,
// then the integer digits as one eight-byte word (leading zeros turned to blanks, the
// sign in the blank before the first digit), then for Fw.d the point and the decimals.
// Fields of known w and d whose integer part has at most six digits are written in place
// instead, from four-column texts (up to four digits) or two-digit texts. A field that would need
// asterisks, or a 0 dropped before the point, goes to the general edit (number_edit_exact.hpp).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "recio/number/digit_tables.hpp"
#include "recio/number/number_edit_exact.hpp"

namespace recio::detail {

inline constexpr std::uint64_t kBlankWord = 0x2020202020202020ULL;
inline constexpr std::uint64_t kZeroWord = 0x3030303030303030ULL;
// The widest field the fast paths lay out.
inline constexpr int kFastWidth = 16;

// x < 10^8 as eight digit values 0..9 in the bytes of a word, the first digit in the
// lowest byte (the first in memory): x / 10^4 and x % 10^4 in two 32-bit lanes, each
// split by 100 into 16-bit lanes, each of those by 10 into bytes.
//   12345678 -> bytes 1 2 3 4 5 6 7 8     42 -> bytes 0 0 0 0 0 0 4 2
inline std::uint64_t eight_digit_values(std::uint32_t x) {
    std::uint64_t v = (x / 10000) | (std::uint64_t{x % 10000} << 32);
    const std::uint64_t by100 = ((v * 10486) >> 20) & 0x0000007F0000007FULL;
    v = by100 | ((v - by100 * 100) << 16);
    const std::uint64_t by10 = ((v * 103) >> 10) & 0x000F000F000F000FULL;
    return by10 | ((v - by10 * 10) << 8);
}

// The integer part laid out at buf[8, 16): `magnitude` < 10^8 right-aligned, blanks in
// front, a minus sign before the first digit when `sign`. Returns the number of
// characters written, the sign included.
inline int lay_out_integer(std::uint32_t magnitude, bool sign, char* buf) {
    const std::uint64_t digits = eight_digit_values(magnitude);
    // Leading zero digits become blanks; the last digit stays, so 0 is written as 0.
    const int lead = std::countr_zero(digits | (std::uint64_t{1} << 56)) / 8;
    const std::uint64_t blanks = lead == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * lead);
    const std::uint64_t text = ((digits + kZeroWord) & ~blanks) | (kBlankWord & blanks);
    std::memcpy(buf, &kBlankWord, 8);
    std::memcpy(buf + 8, &text, 8);
    buf[7 + lead] = sign ? '-' : buf[7 + lead];
    return 8 - lead + (sign ? 1 : 0);
}

// Copies n bytes, 1 <= n <= 16, with fixed-size moves.
inline void copy_short(char* dst, const char* src, int n) {
    if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else {
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

// The rounded magnitude of an Fw.d field: |value| * 10^kD rounded half up, exactly. False
// for values of 2^24 and more, infinities and NaN, whose fields the general edit writes.
template <int kD>
inline bool scaled_magnitude(std::uint64_t bits, std::uint64_t& q) {
    static_assert(kD >= 0 && kD <= 3);
    constexpr std::uint64_t kBias = 1023;
    constexpr std::uint64_t kLow = (kBias - 12) << 52;
    constexpr std::uint64_t kHigh = (kBias + 24) << 52;
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    // One comparison for the common values, 2^-12 <= |value| < 2^24.
    if (magnitude - kLow >= kHigh - kLow) [[unlikely]] {
        // 2^24 > 10^7: such fields are the general edit's.
        if (magnitude >= kHigh) return false;
        // Below 2^-12 (subnormals and zero included) |value| * 10^3 is below one half.
        q = 0;
        return true;
    }
    const std::uint64_t m = (magnitude & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const auto s =
        static_cast<int>(kBias + 52 - (magnitude >> 52));  // |value| = m / 2^s, 28 < s <= 64
    // m * 10^d < 2^63. Half up on the exact quotient: ((x >> (s - 1)) + 1) >> 1.
    q = (((m * kPow10[kD]) >> (s - 1)) + 1) >> 1;
    return true;
}

// The kD decimals of `frac` (< 10^kD) at out.
template <int kD>
inline void put_decimals(std::uint32_t frac, char* out) {
    if constexpr (kD == 1) out[0] = static_cast<char>('0' + frac);
    if constexpr (kD == 2) std::memcpy(out, kDigitPairs + frac * 2, 2);
    if constexpr (kD == 3) {
        std::memcpy(out, kDigitPairs + (frac / 10) * 2, 2);
        out[2] = static_cast<char>('0' + frac % 10);
    }
}

// Fw.d with kD decimals, w <= 16: the field when the rounded magnitude is below 10^7 and
// its text fits in w columns as it stands. False, with nothing written, otherwise.
template <int kD>
bool fixed_fast(double value, int w, char* out) {
    constexpr std::uint64_t kScale = kPow10[kD];
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    std::uint64_t q = 0;
    if (!scaled_magnitude<kD>(bits, q) || q >= 10000000 * kScale) return false;
    const auto int_part = static_cast<std::uint32_t>(q / kScale);
    char buf[8 + 8 + 1 + kD];
    const bool sign = (bits >> 63) != 0 && q != 0;
    const int len = lay_out_integer(int_part, sign, buf) + 1 + kD;
    if (len > w) return false;
    buf[16] = '.';
    put_decimals<kD>(static_cast<std::uint32_t>(q - std::uint64_t{int_part} * kScale), buf + 17);
    copy_short(out, buf + sizeof buf - w, w);
    return true;
}

// Two-digit texts of 0..99 with a leading zero as a blank: the first pair of an integer
// part of three or four digits, and (kLonePairs) the only pair of one of one or two.
//   kHighPairs: 0 -> "  ", 7 -> " 7", 42 -> "42"    kLonePairs: 0 -> " 0", 7 -> " 7"
inline constexpr auto kHighPairs = [] {
    std::array<char, 200> t{};
    for (std::size_t i = 0; i < 100; ++i) {
        t[2 * i] = i < 10 ? ' ' : static_cast<char>('0' + i / 10);
        t[2 * i + 1] = i == 0 ? ' ' : static_cast<char>('0' + i % 10);
    }
    return t;
}();
inline constexpr auto kLonePairs = [] {
    std::array<char, 200> t = kHighPairs;
    t[1] = '0';
    return t;
}();

// Fw.d fields of a w and d known in advance whose rounded magnitude q (|value| * 10^kD,
// from scaled_magnitude) has few integer digits, written in place from texts of digits:
// values of a few units to a few thousands, clock times in seconds. Each takes the values
// whose text, with its sign, fits as it stands; `sign` when the value is negative and q
// is not 0.
//   F10.2: 12.345 -> "     12.35"   -0.004 -> "      0.00"   F5.2: -1.5 -> "-1.50"

// kPoint - 1 - digits, the column of the sign before an integer part of `int_part`.
template <int kPoint>
inline int sign_column(std::uint32_t int_part) {
    int digits = 1 + static_cast<int>(int_part >= 10);
    if constexpr (kPoint >= 4) digits += static_cast<int>(int_part >= 100);
    if constexpr (kPoint >= 5) digits += static_cast<int>(int_part >= 1000);
    if constexpr (kPoint >= 6) digits += static_cast<int>(int_part >= 10000);
    if constexpr (kPoint >= 7) digits += static_cast<int>(int_part >= 100000);
    return kPoint - 1 - digits;
}

// The point and the kD decimals of q after the integer part, at out[kPoint].
template <int kD, int kPoint>
inline void put_point(std::uint64_t q, std::uint32_t int_part, char* out) {
    out[kPoint] = '.';
    put_decimals<kD>(static_cast<std::uint32_t>(q - std::uint64_t{int_part} * kPow10[kD]),
                     out + kPoint + 1);
}

// An integer part below 100 (one pair), with room for it: kPoint >= 2.
template <int kW, int kD>
inline bool fixed_one_pair(std::uint64_t q, bool sign, char* out) {
    constexpr int kPoint = kW - kD - 1;
    static_assert(kPoint >= 2);
    const auto int_part = static_cast<std::uint32_t>(q / kPow10[kD]);
    const int at = sign_column<kPoint>(int_part);
    if (sign && at < 0) return false;
    std::memset(out, ' ', kPoint - 2);
    std::memcpy(out + kPoint - 2, kLonePairs.data() + 2 * int_part, 2);
    put_point<kD, kPoint>(q, int_part, out);
    if (sign) out[at] = '-';
    return true;
}

// The texts of 0..9999 right-justified in four columns, leading zeros as blanks, the
// first column in the lowest byte: an integer part of up to four digits with one load.
//   7 -> "   7"   42 -> "  42"   1234 -> "1234"   0 -> "   0"
inline constexpr auto kFourColumns = [] {
    std::array<std::uint32_t, 10000> t{};
    for (std::uint32_t i = 0; i < t.size(); ++i) {
        std::uint32_t text = 0;
        std::uint32_t rest = i;
        for (int col = 3; col >= 0; --col) {
            const bool blank = rest == 0 && col < 3;
            text |= static_cast<std::uint32_t>(blank ? ' ' : '0' + rest % 10) << (8 * col);
            rest /= 10;
        }
        t[i] = text;
    }
    return t;
}();

// x / 10^kD for any 32-bit x, kD <= 3, by a multiplication: compilers may otherwise pick a
// division instruction, which takes many cycles.
template <int kD>
inline std::uint32_t divide_by_pow10(std::uint32_t x) {
    static_assert(kD >= 0 && kD <= 3);
    if constexpr (kD == 0) return x;
    if constexpr (kD == 1)
        return static_cast<std::uint32_t>((std::uint64_t{x} * 0xCCCCCCCDULL) >> 35);
    if constexpr (kD == 2)
        return static_cast<std::uint32_t>((std::uint64_t{x} * 0x51EB851FULL) >> 37);
    if constexpr (kD == 3)
        return static_cast<std::uint32_t>((std::uint64_t{x} * 0x10624DD3ULL) >> 38);
}

// An integer part below 10^4 in the four columns before the point, with room for it and a
// sign: kPoint >= 5. The sign goes in the column before the first digit, a blank when
// there is none: the field is written without a branch on the sign.
template <int kW, int kD>
inline void fixed_four_columns(std::uint64_t q, bool sign, char* out) {
    constexpr int kPoint = kW - kD - 1;
    static_assert(kPoint >= 5);
    constexpr auto kScale = static_cast<std::uint32_t>(kPow10[kD]);
    const auto small = static_cast<std::uint32_t>(q);  // q < 10^4 * 10^kD < 2^32
    const std::uint32_t int_part = divide_by_pow10<kD>(small);
    const std::uint32_t frac = small - int_part * kScale;
    const std::uint32_t text = kFourColumns[int_part];
    if constexpr (kPoint >= 7) {
        // "   tttt." in one word; the sign turns the blank before the first digit to '-'
        // (' ' | 0x0D). The last column of text is a digit, never a blank.
        if constexpr (kPoint > 7) std::memset(out, ' ', kPoint - 7);
        const int lead_bits = std::countr_zero((text ^ 0x20202020U) | 0x01000000U) & ~7;
        const std::uint64_t minus = std::uint64_t{sign ? 0x0DU : 0U} << (16 + lead_bits);
        const std::uint64_t word = (std::uint64_t{text} << 24) | 0x2E00000000202020ULL | minus;
        std::memcpy(out + kPoint - 7, &word, 8);
        put_decimals<kD>(frac, out + kPoint + 1);
    } else {
        std::memset(out, ' ', kPoint - 4);
        std::memcpy(out + kPoint - 4, &text, 4);
        put_point<kD, kPoint>(q, int_part, out);
        // The blanks before the first digit: the bytes of text that equal ' '.
        const int lead = std::countr_zero(text ^ 0x20202020U) / 8;
        out[kPoint - 5 + lead] = sign ? '-' : ' ';
    }
}

// An integer part below 10^6 (three pairs), with room for it and a sign: kPoint >= 7.
template <int kW, int kD>
inline void fixed_three_pairs(std::uint64_t q, bool sign, char* out) {
    constexpr int kPoint = kW - kD - 1;
    static_assert(kPoint >= 7);
    const auto int_part = static_cast<std::uint32_t>(q / kPow10[kD]);
    const std::uint32_t top = int_part / 10000;
    const std::uint32_t rest = int_part - top * 10000;
    const std::uint32_t mid = rest / 100;
    const std::uint32_t low = rest - mid * 100;
    std::memset(out, ' ', kPoint - 6);
    std::memcpy(out + kPoint - 6, kHighPairs.data() + 2 * top, 2);
    std::memcpy(out + kPoint - 4, (top == 0 ? kHighPairs.data() : kDigitPairs) + 2 * mid, 2);
    const char* low_pairs = top == 0 && mid == 0 ? kLonePairs.data() : kDigitPairs;
    std::memcpy(out + kPoint - 2, low_pairs + 2 * low, 2);
    put_point<kD, kPoint>(q, int_part, out);
    if (sign) out[sign_column<kPoint>(int_part)] = '-';
}

// Fw.d for a w and d known in advance, d <= 3: the field in place when its integer part
// has as many pairs of digits as the field has room for, else false.
template <int kW, int kD>
inline bool fixed_in_place(double value, char* out) {
    constexpr int kPoint = kW - kD - 1;
    constexpr std::uint64_t kScale = kPow10[kD];
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    std::uint64_t q = 0;
    if (!scaled_magnitude<kD>(bits, q)) return false;
    const bool sign = (bits >> 63) != 0 && q != 0;
    if constexpr (kPoint >= 5) {
        if (q < 10000 * kScale) {
            fixed_four_columns<kW, kD>(q, sign, out);
            return true;
        }
    } else if constexpr (kPoint >= 2) {
        if (q < 100 * kScale) return fixed_one_pair<kW, kD>(q, sign, out);
    }
    if constexpr (kPoint >= 7) {
        if (q < 1000000 * kScale) {
            fixed_three_pairs<kW, kD>(q, sign, out);
            return true;
        }
    }
    return false;
}

// Fw.d for a w and d known in advance: the fast path that suits the field, else the
// general edit. Writes exactly what edit_fixed writes.
template <int kW, int kD>
inline void edit_fixed_field(double value, char* out) {
    if constexpr (kD <= 3 && kW - kD - 1 >= 2) {
        if (fixed_in_place<kW, kD>(value, out)) return;
    }
    if constexpr (kD <= 3 && kW <= kFastWidth) {
        if (fixed_fast<kD>(value, kW, out)) return;
    }
    edit_fixed_exact(value, kW, kD, out);
}

}  // namespace recio::detail
