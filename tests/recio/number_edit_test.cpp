// Iw and Fw.d output editing: fixed cases, and Fw.d against an exact decimal oracle.
#include "recio/number/number_edit.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The '?' fill exposes any column edit_integer leaves unwritten.
std::string edit_integer_str(std::int32_t value, int w) {
    std::string out(static_cast<std::size_t>(w), '?');
    recio::edit_integer(value, w, out.data());
    return out;
}

std::string edit_fixed_str(double value, int w, int d) {
    // Guard bytes on both sides catch writes outside the field.
    std::string buf(static_cast<std::size_t>(w) + 2, '#');
    // The '#' fill covers the field too, so a column the edit skips shows as '#'.
    recio::edit_fixed(value, w, d, buf.data() + 1);
    EXPECT_EQ(buf.front(), '#');
    EXPECT_EQ(buf.back(), '#');
    return buf.substr(1, static_cast<std::size_t>(w));
}

struct IntegerCase {
    std::int32_t value;
    int w;
    const char* expected;
};

TEST(EditInteger, Table) {
    // A value that does not fit fills all w columns with '*'; a minus sign needs its own column,
    // so -1 in I1 overflows.
    const IntegerCase cases[] = {
        {-1234, 5, "-1234"},
        {-1234, 4, "****"},
        {-1234, 6, " -1234"},
        {0, 1, "0"},
        {0, 3, "  0"},
        {7, 3, "  7"},
        {1234, 3, "***"},
        {1234, 4, "1234"},
        {-1, 1, "*"},
        {-1, 2, "-1"},
        {9, 1, "9"},
        {10, 1, "*"},
        {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
        {std::numeric_limits<std::int32_t>::min(), 10, "**********"},
        {std::numeric_limits<std::int32_t>::min(), 12, " -2147483648"},
        {std::numeric_limits<std::int32_t>::max(), 10, "2147483647"},
        {std::numeric_limits<std::int32_t>::max(), 9, "*********"},
        {20080424, 8, "20080424"},
        {-99, 12, "         -99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit_integer_str(c.value, c.w), c.expected) << c.value << " in I" << c.w;
    }
}

struct FixedCase {
    double value;
    int w;
    int d;
    const char* expected;
};

TEST(EditFixed, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Worked case for the 20-digit limit: 1e25 is exactly 10000000000000000905969664. Its 21st
    // significant digit is 9, so the 20th rounds from 5 to 6 and the rest are written as 0.
    const FixedCase cases[] = {
        // Exact ties round away from zero.
        {0.125, 5, 2, " 0.13"},
        {-0.125, 5, 2, "-0.13"},
        {0.375, 5, 2, " 0.38"},
        {-1.375, 6, 2, " -1.38"},
        {0.0625, 6, 3, " 0.063"},
        {-0.0625, 6, 3, "-0.063"},
        {1.25, 4, 1, " 1.3"},
        {-0.25, 4, 1, "-0.3"},
        {0.5, 6, 0, "    1."},
        {2.5, 4, 0, "  3."},
        {-2.5, 4, 0, " -3."},
        {1000000000000000.5, 20, 0, "   1000000000000001."},
        // The binary value decides, not the decimal text.
        {2.675, 5, 2, " 2.67"},
        {1.005, 5, 2, " 1.00"},
        {0.05, 4, 1, " 0.1"},
        {-0.05, 4, 1, "-0.1"},
        {0.45, 4, 1, " 0.5"},
        {0.35, 4, 1, " 0.3"},
        {0.005, 5, 2, " 0.01"},
        {0.0049999999, 5, 2, " 0.00"},
        {99.995, 6, 2, "100.00"},
        // Sign only when something nonzero is written.
        {-0.001, 5, 2, " 0.00"},
        {-0.0, 5, 2, " 0.00"},
        {0.0, 5, 2, " 0.00"},
        {-0.4, 2, 0, "0."},
        {-5e-324, 10, 2, "      0.00"},
        {5e-324, 10, 2, "      0.00"},
        {1e-300, 10, 2, "      0.00"},
        {-0.9999999, 5, 2, "-1.00"},
        {0.9999999, 5, 2, " 1.00"},
        // The 0 before the point goes when the field is one column short.
        {0.5, 5, 2, " 0.50"},
        {0.5, 4, 2, "0.50"},
        {0.5, 3, 2, ".50"},
        {0.5, 2, 2, "**"},
        {-0.5, 5, 2, "-0.50"},
        {-0.5, 4, 2, "-.50"},
        {-0.5, 3, 2, "***"},
        {0.4, 1, 0, "."},
        {0.5, 1, 0, "*"},
        {-0.9999999, 4, 2, "****"},
        // d = 0 still writes the point.
        {12.0, 6, 0, "   12."},
        {0.4, 6, 0, "    0."},
        {9.5, 3, 0, "10."},
        {9.5, 2, 0, "**"},
        {-9.5, 3, 0, "***"},
        // F10.2 at exactly 10 and 11 columns.
        {1234567.891, 10, 2, "1234567.89"},
        {12345678.9, 10, 2, "**********"},
        {-1234567.89, 10, 2, "**********"},
        {-1234567.89, 11, 2, "-1234567.89"},
        {9999999.994, 10, 2, "9999999.99"},
        {9999999.995, 10, 2, "9999999.99"},
        {9999999.996, 10, 2, "**********"},
        // Widths and decimals the programs use.
        {23.456, 10, 2, "     23.46"},
        {-0.0127, 15, 3, "         -0.013"},
        {1013.25, 10, 1, "    1013.3"},
        {123.456, 11, 3, "    123.456"},
        {-0.0127, 9, 3, "   -0.013"},
        {123456.789, 20, 5, "        123456.78900"},
        {0.0, 6, 3, " 0.000"},
        {7.0, 8, 1, "     7.0"},
        // Large values and the 20-significant-digit limit.
        {1e25, 30, 2, " 10000000000000000906000000.00"},
        {1e22, 30, 0, "      10000000000000000000000."},
        {1e20, 25, 1, "  100000000000000000000.0"},
        {9223372036854775808.0, 25, 0, "     9223372036854775808."},
        {18446744073709551616.0, 25, 0, "    18446744073709551616."},
        {1180591620717411303424.0, 25, 0, "  1180591620717411303400."},
        {123456789012345678901234.0, 30, 1, "    123456789012345685800000.0"},
        {12345678901234567.0, 25, 2, "     12345678901234568.00"},
        {0.1, 25, 22, " 0.1000000000000000055500"},
        {0.3333333333333333, 25, 22, " 0.3333333333333333148300"},
        {1e-5, 30, 25, "   0.0000100000000000000008180"},
        {1.7976931348623157e308, 10, 2, "**********"},
        // Infinity and NaN.
        {inf, 5, 2, "  Inf"},
        {-inf, 4, 1, "-Inf"},
        {-inf, 3, 1, "***"},
        {inf, 3, 0, "Inf"},
        {nan, 3, 0, "NaN"},
        {nan, 6, 2, "   NaN"},
        {nan, 2, 0, "**"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit_fixed_str(c.value, c.w, c.d), c.expected)
            << c.value << " in F" << c.w << "." << c.d;
    }
}

TEST(EditFixed, LargestDoubleKeepsTwentyDigits) {
    // DBL_MAX = 17976931348623157081|4527... : 309 integer digits, the 21st is 4.
    const std::string expected = "17976931348623157081" + std::string(289, '0') + ".00";
    // 309 integer digits plus ".00" take exactly 312 columns, 313 with the sign.
    EXPECT_EQ(edit_fixed_str(1.7976931348623157e308, 312, 2), expected);
    EXPECT_EQ(edit_fixed_str(-1.7976931348623157e308, 313, 2), "-" + expected);
    // One column short: no 0 before the point can be dropped, so the field is all stars.
    EXPECT_EQ(edit_fixed_str(1.7976931348623157e308, 311, 2), std::string(311, '*'));
}

TEST(EditFixed, ManyDecimals) {
    // More decimals than the fast path handles; places past the 20th digit are 0.
    EXPECT_EQ(edit_fixed_str(0.125, 30, 25), "   0.1250000000000000000000000");
    // "-2.50000000000000000000" needs 23 columns, so 12 overflows.
    EXPECT_EQ(edit_fixed_str(-2.5, 12, 20), std::string(12, '*'));
    EXPECT_EQ(edit_fixed_str(-2.5, 23, 20), "-2.50000000000000000000");
    // The smallest subnormal: its 20 digits start at the 324th decimal.
    const std::string zeros(323, '0');
    const std::string digits = "49406564584124654418";
    EXPECT_EQ(edit_fixed_str(4.9406564584124654e-324, 345, 343), "0." + zeros + digits);
    EXPECT_EQ(edit_fixed_str(-4.9406564584124654e-324, 346, 343), "-0." + zeros + digits);
    // One column short of the previous line, so the 0 before the point is dropped and the sign
    // kept.
    EXPECT_EQ(edit_fixed_str(-4.9406564584124654e-324, 345, 343), "-." + zeros + digits);
}

// Independent oracle: the exact decimal expansion of the double (std::to_chars with
// 1100 places is exact, since every double's expansion ends within 1074 places),
// rounded half up by decimal string arithmetic.
std::string fixed_oracle(double value, int w, int d) {
    // Room for 309 integer digits, the point and 1100 places.
    static char buf[1600];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 1100);
    const std::string text(buf, res.ptr);
    const std::size_t point = text.find('.');
    const std::string digits = text.substr(0, point) + text.substr(point + 1);
    // digits[i] stands for 10^(point - 1 - i).
    std::size_t cut = point + static_cast<std::size_t>(d);
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos) cut = std::min(cut, first + 20);
    std::string kept = digits.substr(0, cut);
    // Rounds half up on the first dropped digit, carrying through trailing nines. An all-nines
    // prefix gains a leading 1, as in 99.995 becoming 100.00.
    if (cut < digits.size() && digits[cut] >= '5') {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) {
            kept.insert(kept.begin(), '1');
        } else {
            ++kept[i - 1];
        }
    }
    // The last kept digit stands for 10^(point - cut); fill down to 10^-d.
    kept.append(point + static_cast<std::size_t>(d) - cut, '0');
    // kept is now value * 10^d as a decimal integer.
    const std::size_t nz = kept.find_first_not_of('0');
    const bool zero = nz == std::string::npos;
    std::string scaled = zero ? std::string() : kept.substr(nz);
    // Pads so at least one digit sits before the point. For 0.5 with d = 2, scaled is "50", which
    // becomes "050" and then "0.50".
    if (scaled.size() < static_cast<std::size_t>(d) + 1) {
        scaled.insert(0, static_cast<std::size_t>(d) + 1 - scaled.size(), '0');
    }
    std::string s = scaled.substr(0, scaled.size() - static_cast<std::size_t>(d)) + "." +
                    scaled.substr(scaled.size() - static_cast<std::size_t>(d));
    if (std::signbit(value) && !zero) s.insert(s.begin(), '-');
    // One column short: drop the 0 before the point, so "0.50" becomes ".50" and "-0.50" becomes
    // "-.50".
    if (static_cast<int>(s.size()) > w) {
        if (s.rfind("0.", 0) == 0) {
            s.erase(0, 1);
        } else if (s.rfind("-0.", 0) == 0) {
            s.erase(1, 1);
        }
    }
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

TEST(EditFixed, OracleAgreesOnKnownCases) {
    EXPECT_EQ(fixed_oracle(0.125, 5, 2), " 0.13");
    EXPECT_EQ(fixed_oracle(2.675, 5, 2), " 2.67");
    EXPECT_EQ(fixed_oracle(-0.5, 4, 2), "-.50");
    EXPECT_EQ(fixed_oracle(1e25, 30, 2), " 10000000000000000906000000.00");
    EXPECT_EQ(fixed_oracle(99.995, 6, 2), "100.00");
}

TEST(EditFixed, RandomValuesMatchExactRounding) {
    // A fixed seed makes every run check the same values.
    std::mt19937_64 rng(20080424);
    std::uniform_int_distribution<int> decimal_exponent(-8, 22);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<std::int64_t> small_int(0, 2000000);
    // Dividing integers by a power of two up to 2^12 gives exact binary fractions, many with an
    // exact 5 at the rounding place.
    std::uniform_int_distribution<int> binary_places(0, 12);
    std::uniform_int_distribution<std::uint64_t> any_bits;
    std::vector<double> values;
    for (int i = 0; i < 1500; ++i) {
        // Random magnitudes from 1e-8 to 1e23.
        values.push_back(unit(rng) * std::pow(10.0, decimal_exponent(rng)));
        // Short binary fractions: many exact ties at the rounding place.
        values.push_back(std::ldexp(static_cast<double>(small_int(rng)), -binary_places(rng)));
        // Arbitrary bit patterns (finite ones), any magnitude.
        double v = std::bit_cast<double>(any_bits(rng));
        // Infinity and NaN are left out because the oracle handles only finite values.
        if (std::isfinite(v)) values.push_back(v);
    }
    int checked = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Every second value is negated so both signs meet each rounding case.
        const double v = (i % 2 == 0) ? values[i] : -values[i];
        for (int d = 0; d <= 6; ++d) {
            // d + 2 columns leaves room only for a value below 1, so larger values overflow and
            // small ones exercise dropping the 0 before the point. 40 columns hold every value
            // from the first two sources, and 12 falls between.
            for (const int w : {d + 2, 12, 40}) {
                ASSERT_EQ(edit_fixed_str(v, w, d), fixed_oracle(v, w, d))
                    << std::hexfloat << v << " in F" << w << "." << d;
                ++checked;
            }
        }
    }
    // About 4500 values times 21 edits each; this catches a loop that quietly checked too little.
    EXPECT_GT(checked, 50000);
}

}  // namespace
