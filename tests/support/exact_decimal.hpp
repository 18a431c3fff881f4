// Exact decimal arithmetic for tests: whether a double is the one nearest to a decimal
// text, decided with big integers (no floating point), ties to the even significand.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// A non-negative big integer, 32-bit limbs, least significant first.
class BigInt {
  public:
    explicit BigInt(std::uint64_t v = 0) {
        while (v != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(v));
            v >>= 32;
        }
    }
    void mul_add(std::uint32_t m, std::uint32_t a = 0) {
        std::uint64_t carry = a;
        for (std::uint32_t& l : limbs_) {
            const std::uint64_t t = std::uint64_t{l} * m + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    void mul_pow(std::uint32_t base, int times) {
        for (int i = 0; i < times; ++i) mul_add(base);
    }
    friend int compare(const BigInt& a, const BigInt& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

  private:
    std::vector<std::uint32_t> limbs_;  // no leading zero limbs
};

// Compares digits x 10^exp10 with m x 2^exp2 exactly: -1, 0 or 1.
inline int compare_decimal_binary(const std::string& digits, int exp10, std::uint64_t m, int exp2) {
    BigInt d, b(m);
    for (char c : digits) d.mul_add(10, static_cast<std::uint32_t>(c - '0'));
    if (exp10 >= 0) {
        d.mul_pow(10, exp10);
    } else {
        b.mul_pow(10, -exp10);
    }
    if (exp2 >= 0) {
        b.mul_pow(2, exp2);
    } else {
        d.mul_pow(2, -exp2);
    }
    return compare(d, b);
}

// Whether x (>= 0, finite) is the double nearest to digits x 10^exp10, ties to even.
inline bool is_nearest_double(const std::string& digits, int exp10, double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto field = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (field != 0) {
        m |= std::uint64_t{1} << 52;
        e = field - 1075;
    }
    const bool even = m % 2 == 0;
    // The midpoints to the neighbours; below a power of two the lower one is nearer.
    const int up = compare_decimal_binary(digits, exp10, 2 * m + 1, e - 1);
    if (up > 0 || (up == 0 && !even)) return false;
    if (m == 0) return true;
    const bool narrow_below = m == (std::uint64_t{1} << 52) && field > 1;
    const int down = narrow_below ? compare_decimal_binary(digits, exp10, 4 * m - 1, e - 2)
                                  : compare_decimal_binary(digits, exp10, 2 * m - 1, e - 1);
    return down > 0 || (down == 0 && even);
}

}  // namespace testsupport
