// Output editing of numbers into fixed-width fields (Iw and Fw.d): fast paths for the
// common fields, the general edits of number_edit_exact.cpp for everything else.
//
// The fast paths lay a field out in a small buffer whose last w bytes are the field:
// eight blanks, then the integer digits as one eight-byte word (leading zeros turned to
// blanks, the sign in the blank before the first digit), then for Fw.d the point and
// the decimals. A field that would need asterisks, or a 0 dropped before the point,
// goes to the general edit.
#include "recio/number_edit.hpp"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "recio/digit_tables.hpp"
#include "recio/number_edit_exact.hpp"

namespace recio {

namespace {

using detail::kDigitPairs;
using detail::kPow10;

constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
// The widest field the fast paths lay out.
constexpr int kFastWidth = 16;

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
    const std::uint64_t text = ((digits + kZeros) & ~blanks) | (kBlanks & blanks);
    std::memcpy(buf, &kBlanks, 8);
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

// Fw.d with kD decimals, w <= 16: the field when the rounded magnitude is below 10^7 and
// its text fits in w columns as it stands. False, with nothing written, otherwise.
template <int kD>
bool fixed_fast(double value, int w, char* out) {
    static_assert(kD >= 0 && kD <= 3);
    constexpr std::uint64_t kScale = kPow10[kD];
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    // 2^24 > 10^7: larger values, infinities and NaN go to the general edit.
    if (biased >= 1023 + 24) return false;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int s = biased == 0 ? 1074 : 1075 - biased;  // |value| = m / 2^s, s > 28
    // m * 10^d < 2^63. Half up on the exact quotient: ((x >> (s - 1)) + 1) >> 1; past a
    // shift of 64 the quotient is below one half.
    const std::uint64_t scaled = m * kScale;
    const std::uint64_t q = s > 64 ? 0 : ((scaled >> (s - 1)) + 1) >> 1;
    if (q >= 10000000 * kScale) return false;
    const auto int_part = static_cast<std::uint32_t>(q / kScale);
    char buf[8 + 8 + 1 + kD];
    const bool sign = (bits >> 63) != 0 && q != 0;
    const int len = lay_out_integer(int_part, sign, buf) + 1 + kD;
    if (len > w) return false;
    buf[16] = '.';
    const auto frac = static_cast<std::uint32_t>(q - std::uint64_t{int_part} * kScale);
    if constexpr (kD == 1) buf[17] = static_cast<char>('0' + frac);
    if constexpr (kD == 2) std::memcpy(buf + 17, kDigitPairs + frac * 2, 2);
    if constexpr (kD == 3) {
        std::memcpy(buf + 17, kDigitPairs + (frac / 10) * 2, 2);
        buf[19] = static_cast<char>('0' + frac % 10);
    }
    copy_short(out, buf + sizeof buf - w, w);
    return true;
}

template <int kD>
void edit_fixed_with(double value, int w, int d, char* out) {
    if (w <= kFastWidth && fixed_fast<kD>(value, w, out)) return;
    detail::edit_fixed_exact(value, w, d, out);
}

}  // namespace

void edit_integer(std::int32_t value, int w, char* out) {
    assert(w >= 1 && out != nullptr);
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // One digit, as in the status bits: blanks and the digit.
    if (static_cast<std::uint32_t>(value) < 10) {
        if (w > 1) std::memset(out, ' ', static_cast<std::size_t>(w - 1));
        out[w - 1] = static_cast<char>('0' + value);
        return;
    }
    if (w <= kFastWidth && magnitude < 100000000) {
        char buf[16];
        if (lay_out_integer(magnitude, negative, buf) <= w) {
            copy_short(out, buf + sizeof buf - w, w);
            return;
        }
    }
    detail::edit_integer_general(value, w, out);
}

FixedEdit fixed_edit_for(int w, int d) {
    assert(w >= 1 && d >= 0);
    if (w > kFastWidth) return detail::edit_fixed_exact;
    switch (d) {
        case 0:
            return edit_fixed_with<0>;
        case 1:
            return edit_fixed_with<1>;
        case 2:
            return edit_fixed_with<2>;
        case 3:
            return edit_fixed_with<3>;
        default:
            return detail::edit_fixed_exact;
    }
}

void edit_fixed(double value, int w, int d, char* out) {
    assert(w >= 1 && d >= 0 && out != nullptr);
    fixed_edit_for(w, d)(value, w, d, out);
}

}  // namespace recio
