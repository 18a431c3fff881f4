// flysplit's reading of value texts: a line's values, the number forms loggers write, the
// nearest double for any digit count (checked with exact decimal arithmetic), and the time
// fields' acceptance that the split and inference share.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "flysplit/text/digit_chunk.hpp"
#include "flysplit/read/mixed/line_fields.hpp"
#include "flysplit/text/number_text.hpp"
#include "flysplit/read/mixed/time_rules.hpp"
#include "support/exact_decimal.hpp"

using namespace flysplit;
using testsupport::is_nearest_double;

namespace {

std::vector<std::string> fields_of(std::string_view line) {
    LineFields f;
    f.scan(line);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < f.size(); ++i) out.emplace_back(f[i]);
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(FlysplitValues, LineFields) {
    const std::pair<const char*, Strings> cases[] = {
        {"101,2024,1,9", {"101", "2024", "1", "9"}},
        {"1,,3", {"1", "", "3"}},
        {"101,2024,1,9,1,2,3,", {"101", "2024", "1", "9", "1", "2", "3", ""}},
        {"1,2, \t", {"1", "2", ""}},
        {" 101 , 2024 ,,5", {"101", "2024", "", "5"}},
        {"1 2\t3", {"1", "2", "3"}},
        {",7", {"", "7"}},
        {"", {}},
        {" \t ", {}},
        {"-20,86,1309,0-20,86", {"-20", "86", "1309", "0-20", "86"}},
        {"1,a/b,3", {"1", "a/b", "3"}},
    };
    for (const auto& [line, want] : cases) EXPECT_EQ(fields_of(line), want) << line;

    LineFields f;
    f.scan("1,2,/,4,,");
    EXPECT_EQ(f.first_holding('/'), 2u);
    EXPECT_EQ(f.filled(), 4u);
    f.scan("1,2");
    EXPECT_EQ(f.first_holding('/'), 2u);
}

TEST(FlysplitValues, OnlyTheFormsLoggersWriteAreNumbers) {
    using F = Number::Form;
    struct Case {
        const char* text;
        F form;
        double value;
        bool integer;
    };
    const Case cases[] = {
        {"12", F::number, 12, true},
        {"+7", F::number, 7, true},
        {"-0", F::number, -0.0, true},
        {"-.5", F::number, -0.5, false},
        {"5.", F::number, 5, false},
        {"2024.0", F::number, 2024, false},
        {"1.5E+03", F::number, 1500, false},
        {"1e5", F::number, 1e5, false},
        {"1.e30", F::number, 1e30, false},
        {"-.0048", F::number, -0.0048, false},
        {"", F::empty, 0, false},
        {"1d5", F::bad, 0, false},
        {"1D5", F::bad, 0, false},
        {"1q2", F::bad, 0, false},
        {"1.5-3", F::bad, 0, false},
        {"1-5", F::bad, 0, false},
        {"0-20", F::bad, 0, false},
        {"1+5", F::bad, 0, false},
        {"3*5", F::bad, 0, false},
        {"1e", F::bad, 0, false},
        {"1e+", F::bad, 0, false},
        {".", F::bad, 0, false},
        {"+", F::bad, 0, false},
        {"-", F::bad, 0, false},
        {".e5", F::bad, 0, false},
        {"1.2.3", F::bad, 0, false},
        {"nan", F::bad, 0, false},
        {"inf", F::bad, 0, false},
        {"0x10", F::bad, 0, false},
        {"\"q\"", F::bad, 0, false},
        {"1/", F::bad, 0, false},
        {"1e400", F::too_large, 0, false},
        {"-1e99999999999999", F::too_large, 0, false},
        {"0e99999999999999", F::number, 0, false},
    };
    for (const Case& c : cases) {
        const Number n = read_number(c.text);
        EXPECT_EQ(n.form, c.form) << c.text;
        if (c.form != F::number) continue;
        EXPECT_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(std::signbit(n.value), std::signbit(c.value)) << c.text;
        EXPECT_EQ(n.integer, c.integer) << c.text;
    }
    // The check without the double finds the same form, here and among other values.
    std::vector<std::string> texts;
    for (const Case& c : cases) texts.emplace_back(c.text);
    texts.push_back("1234567890123456789");               // 19 digits
    texts.push_back("-12345678901.234567890");            // 20 digits
    texts.push_back("1" + std::string(400, '0'));         // too large
    texts.push_back("0." + std::string(400, '0') + "1");  // far below the smallest double
    for (const std::string& t : texts) {
        const Number::Form form = read_number(t).form;
        const std::pair<std::string, bool> lines[] = {{t, false},
                                                      {" " + t + " ,5", false},
                                                      {t + (t.empty() ? ",5" : " 5"), false},
                                                      {"5," + t + ",5", true}};
        const Number alone = read_number(t);
        for (const auto& [line, after_first] : lines) {
            // The line as it stands, and held with padding past its end (its values, the
            // last too, then read eight characters at a time).
            PaddedLine held;
            for (const bool padded : {false, true}) {
                const std::string_view text = padded ? held.hold(line) : std::string_view(line);
                FieldCursor cursor = padded ? FieldCursor(text, held) : FieldCursor(text);
                if (after_first) cursor.next();
                EXPECT_EQ(cursor.next_form(), form) << line << (padded ? " (held)" : "");
                EXPECT_EQ(cursor.done() ? std::string_view() : cursor.next(),
                          std::string_view(line == t ? "" : "5"))
                    << line;
                FieldCursor again = padded ? FieldCursor(text, held) : FieldCursor(text);
                if (after_first) again.next();
                Number n;
                again.next_number(n);
                EXPECT_EQ(n.form, form) << line << (padded ? " (held)" : "");
                if (n.is_number()) {
                    EXPECT_EQ(std::memcmp(&n.value, &alone.value, sizeof(double)), 0) << line;
                    EXPECT_EQ(n.as_written, alone.as_written) << line;
                }
            }
        }
    }
}

TEST(FlysplitValues, IntegersForIdsAndWords) {
    const std::pair<const char*, bool> cases[] = {
        {"2147483647", true}, {"-2147483648", true}, {"2147483648", false}, {"100.0", false},
        {"1e2", false},       {"0012", true},        {"", false},           {"x", false},
    };
    for (const auto& [text, ok] : cases) {
        std::int32_t v = 0;
        EXPECT_EQ(as_int32(read_number(text), v), ok) << text;
    }
}

TEST(FlysplitValues, VerySmallNumbersReadAsTheNearestDouble) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::pair<const char*, double> cases[] = {
        {"5e-324", tiny},
        {"4.9406564584124654e-324", tiny},
        {"3e-324", tiny},
        {"2.5e-324", tiny},  // above half the smallest subnormal
        {"2e-324", 0.0},     // below it: zero is nearest
        {"-1e-400", -0.0},
        {"1e-310", 1e-310},
        {"2.2250738585072009e-308", DBL_MIN - tiny},
        {"2.2250738585072014e-308", DBL_MIN},
        {"2.2e-308", 2.2e-308},
    };
    for (const auto& [text, want] : cases) {
        const Number n = read_number(text);
        ASSERT_EQ(n.form, Number::Form::number) << text;
        EXPECT_EQ(n.value, want) << text;
        EXPECT_EQ(std::signbit(n.value), std::signbit(want)) << text;
    }
}

// Texts of many digits and exponents, each checked against exact decimal arithmetic;
// among them the 21-digit text whose 21st digit decides the rounding.
TEST(FlysplitValues, AnyDigitCountReadsAsTheNearestDouble) {
    EXPECT_EQ(read_number("1.00000000000000011103").value, 1.0000000000000002);
    EXPECT_EQ(read_number("1.00000000000000011102").value, 1.0);  // just below the midpoint

    std::mt19937_64 rng(17);
    for (int i = 0; i < 20000; ++i) {
        const int count = 1 + static_cast<int>(rng() % 60);
        std::string digits;
        for (int k = 0; k < count; ++k) digits += static_cast<char>('0' + rng() % 10);
        if (i % 3 == 0) digits += std::string(rng() % 20, '0');
        const int exp10 = static_cast<int>(rng() % 700) - 380;
        const std::string text = digits + "e" + std::to_string(exp10);
        const Number n = read_number(text);
        if (n.form == Number::Form::too_large) {
            // Past the largest double: its digits exceed DBL_MAX's upper midpoint.
            EXPECT_FALSE(is_nearest_double(digits, exp10, DBL_MAX)) << text;
            continue;
        }
        ASSERT_EQ(n.form, Number::Form::number) << text;
        EXPECT_TRUE(is_nearest_double(digits, exp10, n.value)) << text;
    }
}

// Midpoints between neighbouring doubles, written out in full, and one digit either side:
// the cases that rounding gets wrong when digits are dropped.
TEST(FlysplitValues, MidpointsRoundToEven) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 300; ++i) {
        // x in [1, 2): the midpoint above it is (2m + 1) / 2^53 exactly, 53 decimals.
        const std::uint64_t m = (std::uint64_t{1} << 52) | (rng() & ((std::uint64_t{1} << 52) - 1));
        // (2m + 1) / 2^53 = (2m + 1) * 5^53 / 10^53: its decimal digits.
        std::string digits;
        {
            // The digits of (2m+1) * 5^53, by repeated multiplication from a decimal string.
            std::vector<int> dec{0};
            auto mul = [&](unsigned f, unsigned add) {
                unsigned carry = add;
                for (int& d : dec) {
                    const unsigned t = static_cast<unsigned>(d) * f + carry;
                    d = static_cast<int>(t % 10);
                    carry = t / 10;
                }
                while (carry != 0) {
                    dec.push_back(static_cast<int>(carry % 10));
                    carry /= 10;
                }
            };
            for (int b = 63; b >= 0; --b) mul(2, static_cast<unsigned>(((2 * m + 1) >> b) & 1));
            for (int k = 0; k < 53; ++k) mul(5, 0);
            for (auto it = dec.rbegin(); it != dec.rend(); ++it) {
                if (digits.empty() && *it == 0) continue;
                digits += static_cast<char>('0' + *it);
            }
        }
        const std::string text = digits.substr(0, 1) + "." + digits.substr(1);
        const double want =
            (m % 2 == 0 ? static_cast<double>(m) : static_cast<double>(m + 1)) / 4503599627370496.0;
        EXPECT_EQ(read_number(text).value, want) << text;
        // A last digit more: just above the midpoint, so up.
        EXPECT_EQ(read_number(text + "1").value, static_cast<double>(m + 1) / 4503599627370496.0)
            << text;
        EXPECT_TRUE(is_nearest_double(digits + "1", -static_cast<int>(digits.size()),
                                      read_number(text + "1").value))
            << text;
    }
}

TEST(FlysplitValues, TimeFieldsAcceptWhatTheSplitAccepts) {
    using V = TimeVerdict;
    struct Case {
        TimeField field;
        const char* text;
        V want;
    };
    const Case cases[] = {
        {TimeField::year, "2024", V::ok},
        {TimeField::year, "2024.", V::no_integer},
        {TimeField::year, "2024.0", V::no_integer},
        {TimeField::year, "0", V::out_of_range},
        {TimeField::year, "", V::empty},
        {TimeField::day, "100", V::ok},
        {TimeField::day, "100.0", V::no_integer},
        {TimeField::day, "367", V::out_of_range},
        {TimeField::hhmm, "2400", V::ok},
        {TimeField::hhmm, "1230.0", V::ok},
        {TimeField::hhmm, "1275", V::bad_minutes},
        {TimeField::hhmm, "2401", V::out_of_range},
        {TimeField::hhmm, "1d5", V::no_number},
        {TimeField::seconds, "60", V::ok},
        {TimeField::seconds, "59.5", V::ok},
        {TimeField::seconds, "60.5", V::out_of_range},
        {TimeField::seconds, "-1", V::out_of_range},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judge_time_field(c.field, read_number(c.text)), c.want)
            << time_rule(c.field).name << " " << c.text;
    }
}

// The check of a value that a comma ends, eight characters at a time: the length of a plain
// number before the comma, else 0 (the value is then read a character at a time).
TEST(FlysplitValues, PlainNumberBeforeAComma) {
    const std::pair<const char*, int> cases[] = {
        {"12.5,7,8", 4}, {"-.5,1,22", 3}, {",5,00000", 0},       {"1e5,2,00", 0},  {"12345678", 0},
        {"1.2.3,4,", 0}, {"-,5,0000", 0}, {".,5,0000", 0},       {"1-2,3,00", 0},  {"+7,1,000", 2},
        {"5.,1,000", 2}, {"0000000,", 7}, {"1 ,2,000", 0},       {"12\t,0000", 0}, {"--1,0000", 0},
        {"-0,00000", 2}, {"1/2,0000", 0}, {"7,\0\0\0\0\0\0", 1},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(plain_before_comma(text), want) << text;
    }
}
