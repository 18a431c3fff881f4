// Reading integers and reals from free-field texts and Iw / Fw.d fields.
#include "recio/number/number_parse.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace recio {

// Readable statuses in failure messages.
void PrintTo(ParseStatus s, std::ostream* os) {
    *os << (s == ParseStatus::ok ? "ok" : s == ParseStatus::invalid ? "invalid" : "range");
}

}  // namespace recio

namespace {

using recio::ParseStatus;
// Short names for the three statuses keep each table row on one line, and the PrintTo above makes
// a failed EXPECT_EQ show them as words.
constexpr ParseStatus ok = ParseStatus::ok;
constexpr ParseStatus invalid = ParseStatus::invalid;
constexpr ParseStatus range = ParseStatus::range;

// The int32 bounds. Rows at these values must read ok, and one past them must read range. The
// negative side is one larger, so "-2147483648" is ok while "2147483648" is not.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// One row of an integer table: the text, the status the parser must return, and the value it must
// store.
struct IntCase {
    std::string text;
    ParseStatus status;
    std::int32_t value;  // checked only when status is ok
};

// Forty digits, whose value lies far above the int32 range. The field table reads a 40-character
// field of leading zeros and a 1 as ok, so range follows from the value, not from the length of
// the text. With an x appended the row expects invalid, so bad syntax is reported ahead of
// overflow.
const std::string kForty = "1234567890123456789012345678901234567890";

// A free-field integer is an optional sign and digits only. Any blank, point, exponent, comma or
// second sign makes it invalid, and so does a sign with no digits. Leading zeros count for
// nothing: 24 characters read as 12. The rows 4294967296 and 4294967297 (2^32 and 2^32 + 1) and
// 18446744073709551617 (2^64 + 1) would wrap to 0 or 1 in an unchecked 32- or 64-bit accumulator.
// They must still read as range, so overflow has to be caught before any wrap.
TEST(ParseFreeInteger, Table) {
    const IntCase cases[] = {
        {"+7", ok, 7},
        {"7", ok, 7},
        {"-0", ok, 0},
        {"+0", ok, 0},
        {"-2147483648", ok, kMin},
        {"2147483647", ok, kMax},
        {"+2147483647", ok, kMax},
        {"2147483648", range, 0},
        {"-2147483649", range, 0},
        {"4294967296", range, 0},
        {"4294967297", range, 0},
        {"18446744073709551617", range, 0},
        {"000000000000000000000012", ok, 12},
        {"-000000000000000000002147483648", ok, kMin},
        {kForty, range, 0},
        {"-" + kForty, range, 0},
        {"100.0", invalid, 0},
        {"1e3", invalid, 0},
        {"-", invalid, 0},
        {"+", invalid, 0},
        {"", invalid, 0},
        {" 12", invalid, 0},
        {"12 ", invalid, 0},
        {"1,2", invalid, 0},
        {"12a", invalid, 0},
        {"+-1", invalid, 0},
        {"--1", invalid, 0},
        {kForty + "x", invalid, 0},
    };
    for (const auto& c : cases) {
        // The output is preset to -99, so a parser that reports ok without storing anything fails
        // the value check. On other statuses v is not examined, so the test asks nothing of it
        // then.
        std::int32_t v = -99;
        // The text is quoted in the message so that leading and trailing blanks are visible.
        EXPECT_EQ(recio::parse_free_integer(c.text, v), c.status) << '"' << c.text << '"';
        if (c.status == ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

// An Iw field ignores blanks wherever they stand. "12 34" reads 1234 and "+ 1 2" reads 12. An
// empty or all-blank field reads 0. A sign alone, a sign after digits, or a tab (which is not a
// blank) is invalid. The row of 300 blanks, "-9" and 100 more blanks shows that long padding still
// yields the value.
TEST(ParseFieldInteger, Table) {
    const IntCase cases[] = {
        {"12 34", ok, 1234},
        {"     ", ok, 0},
        {"", ok, 0},
        {"20080424", ok, 20080424},
        {"   42", ok, 42},
        {"42   ", ok, 42},
        {" -12", ok, -12},
        {"- 12", ok, -12},
        {"+ 1 2", ok, 12},
        {"-2147483648", ok, kMin},
        {" 2147483647", ok, kMax},
        {" 2147483648", range, 0},
        {"-2147483649 ", range, 0},
        {"0000000000000000000000000000000000000001", ok, 1},
        {kForty, range, 0},
        {"2008O424", invalid, 0},
        {"12.0", invalid, 0},
        {"1,2", invalid, 0},
        {"1e3", invalid, 0},
        {"-    ", invalid, 0},
        {"+", invalid, 0},
        {"1 2-", invalid, 0},
        {"\t1", invalid, 0},
        {std::string(300, ' ') + "-9" + std::string(100, ' '), ok, -9},
    };
    for (const auto& c : cases) {
        std::int32_t v = -99;
        EXPECT_EQ(recio::parse_field_integer(c.text, v), c.status) << '"' << c.text << '"';
        if (c.status == ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

// One row of a real table. Its value is compared exactly, so it must be the double nearest the
// text.
struct RealCase {
    std::string text;
    ParseStatus status;
    double value;  // checked only when status is ok
};

// Asserts the status and then the value. `what` labels both messages.
void expect_real(ParseStatus got, double v, const RealCase& c, const std::string& what) {
    EXPECT_EQ(got, c.status) << what;
    // The value is compared only when both the expected and the actual status are ok. A status
    // mismatch then gives one failure, not a second one about a meaningless value.
    if (c.status == ok && got == ok) {
        // Exact equality: the result must be the correctly rounded double.
        EXPECT_EQ(v, c.value) << what << " got " << std::hexfloat << v << " expected " << c.value;
    }
}

// A free-field real takes E, D or Q in either case as its exponent letter. A signed exponent may
// also follow the mantissa with no letter: "2.5-1" is 2.5e-1, or 0.25. The mantissa needs a digit
// on one side of the point at least. inf, nan and hex are invalid. A zero mantissa stays 0.0 under
// any exponent, even one of 20 digits, while "1e999999999999" is range. Leading zeros in the
// exponent ("1e0000…05") are harmless.
TEST(ParseFreeReal, Table) {
    // 9007199254740993 is 2^53 + 1, exactly halfway between two doubles, and it must round to the
    // one with the even mantissa. Results below DBL_MIN are range, not subnormal:
    // "2.2250738585072012e-308" rounds up to DBL_MIN, but "…11e-308" and 4.9e-324 do not. At the
    // top, "1.7976931348623158e308" still rounds to DBL_MAX while "…59e308" is range. A 401-digit
    // integer and a 1 after 400 zeros test range by value, not by digit count.
    const RealCase cases[] = {
        {"12", ok, 12.0},
        {"1.5e3", ok, 1500.0},
        {"1.5E3", ok, 1500.0},
        {"1.5D3", ok, 1500.0},
        {"1.5d3", ok, 1500.0},
        {"1.5Q3", ok, 1500.0},
        {"1.5q3", ok, 1500.0},
        {"1.5E+03", ok, 1500.0},
        {"1.5+3", ok, 1500.0},
        {"2.5-1", ok, 0.25},
        {"-1.5-3", ok, -0.0015},
        {".5", ok, 0.5},
        {"5.", ok, 5.0},
        {"-0", ok, 0.0},
        {"+0.0", ok, 0.0},
        {"0e999999999", ok, 0.0},
        {"0.0000e-99999999999999999999", ok, 0.0},
        {"23.456", ok, 23.456},
        {"-0.0127", ok, -0.0127},
        {"1013.25", ok, 1013.25},
        {".75", ok, 0.75},
        {"-.22", ok, -0.22},
        {"6999", ok, 6999.0},
        {"-6999", ok, -6999.0},
        {"12.5E+02", ok, 1250.0},
        {"3.0e-5", ok, 3.0e-5},
        {"0.000123", ok, 0.000123},
        {"123456.789", ok, 123456.789},
        {"1e0000000000000000000000005", ok, 1e5},
        {"0000000000000000000000000001.5", ok, 1.5},
        {"0.000000000000000000000000001", ok, 1e-27},
        {"9007199254740993", ok, 9007199254740992.0},  // tie: to even
        {"9007199254740995", ok, 9007199254740996.0},  // tie: to even
        {"1e23", ok, 1e23},
        {"8.5e-23", ok, 8.5e-23},
        {"3.14159265358979323846", ok, 3.14159265358979323846},
        // Only the first 20 significant digits count.
        {"123456789012345678901234", ok, 1.234567890123456789e23},
        {"12345678901234567890123.5", ok, 1.2345678901234567890e22},
        {"0.0000123456789012345678901234567", ok, 1.2345678901234567890e-5},
        // 1 + 2^-53 lies between 1 and the next double; the full text is above that
        // midpoint, its first 20 digits below it.
        {"1.000000000000000111023", ok, 1.0},
        {"1.00000000000000011102", ok, 1.0},
        {"1.0000000000000001110999999", ok, 1.0},
        {"1.0000000000000001111", ok, 1.0000000000000002},
        // Range limits.
        {"1e308", ok, 1e308},
        {"1.7976931348623157e308", ok, DBL_MAX},
        {"-1.7976931348623157e308", ok, -DBL_MAX},
        {"1.7976931348623158e308", ok, DBL_MAX},
        {"1.7976931348623159e308", range, 0},
        {"2.2250738585072014e-308", ok, DBL_MIN},
        {"2.2250738585072012e-308", ok, DBL_MIN},  // rounds up to the smallest normal
        {"2.2250738585072011e-308", range, 0},
        {"4.9e-324", range, 0},
        {"1e400", range, 0},
        {"-1e400", range, 0},
        {"1e-400", range, 0},
        {"1e999999999999", range, 0},
        {"1e-999999999999", range, 0},
        {"1" + std::string(400, '0'), range, 0},
        {"0." + std::string(400, '0') + "1", range, 0},
        // Syntax.
        {"1e", invalid, 0},
        {"1e+", invalid, 0},
        {"1E-", invalid, 0},
        {"1d", invalid, 0},
        {".", invalid, 0},
        {"+", invalid, 0},
        {"-", invalid, 0},
        {"-.", invalid, 0},
        {"+e5", invalid, 0},
        {"e5", invalid, 0},
        {".e5", invalid, 0},
        {"", invalid, 0},
        {"1,5", invalid, 0},
        {"1 5", invalid, 0},
        {" 1", invalid, 0},
        {"1 ", invalid, 0},
        {"x", invalid, 0},
        {"inf", invalid, 0},
        {"nan", invalid, 0},
        {"Infinity", invalid, 0},
        {"1.5.3", invalid, 0},
        {"1..5", invalid, 0},
        {"1.5e3.0", invalid, 0},
        {"1.5e3e2", invalid, 0},
        {"1.5+", invalid, 0},
        {"1.5-", invalid, 0},
        {"1.5++3", invalid, 0},
        {"1.5e+-3", invalid, 0},
        {"0x10", invalid, 0},
        {"--1", invalid, 0},
        {"+-1", invalid, 0},
        {"1.5x", invalid, 0},
        {"12345678901234567890123x", invalid, 0},
    };
    for (const auto& c : cases) {
        // Preset as in the integer tables, so a missing store shows.
        double v = -99.0;
        const ParseStatus got = recio::parse_free_real(c.text, v);
        expect_real(got, v, c, '"' + c.text + '"');
    }
}

// One row of an Fw.d table. `d` is the count of implied decimal places, and it applies only when
// the field has no point.
struct FieldRealCase {
    std::string field;
    int d;
    ParseStatus status;
    double value;
};

// In an Fw.d field blanks are dropped, so " 1.5E 3" is 1.5E3, and an empty or blank field reads 0.
// With no point the digits are scaled by 10^-d: "1234  " with d=3 is 1.234, and "12E-1" with d=3
// is 0.012e-1, or 0.0012. A point in the text overrides d: "1.2" with d=5 stays 1.2, and "1.5+3"
// with d=2 is 1500.
TEST(ParseFieldReal, Table) {
    // The scale by d enters the range check. "3" with d=308 is 3e-308, above DBL_MIN, so it is ok.
    // "1" with d=308 gives 1e-308, below DBL_MIN, so it is range. "5" with d=330 and "1" with
    // d=400 are range too, but "0" with d=400 is 0. "1e300" with d=10 is 1e290, and "1e-300" with
    // d=10 falls to 1e-310, which is range.
    const FieldRealCase cases[] = {
        {"1.234 ", 0, ok, 1.234},
        {"1234  ", 0, ok, 1234.0},
        {"      ", 0, ok, 0.0},
        {"", 3, ok, 0.0},
        {"1234  ", 3, ok, 1.234},
        {"12  ", 1, ok, 1.2},
        {"0.998 ", 0, ok, 0.998},
        {"2     ", 0, ok, 2.0},
        {"1.5+3", 0, ok, 1500.0},
        {"1.5+3", 2, ok, 1500.0},
        {" 1.5E 3", 0, ok, 1500.0},
        {"1 2 3", 2, ok, 1.23},
        {"-12", 1, ok, -1.2},
        {"- 12", 1, ok, -1.2},
        {"1.2", 5, ok, 1.2},
        {"12E1", 1, ok, 12.0},
        {"12E-1", 3, ok, 0.0012},
        {"15-1", 1, ok, 0.15},
        {"  .5", 3, ok, 0.5},
        {"  5.", 3, ok, 5.0},
        {"   -0", 2, ok, 0.0},
        {"123456789012345678901234", 2, ok, 1.234567890123456789e21},
        {"0", 400, ok, 0.0},
        {"1e400", 0, range, 0},
        {"1", 400, range, 0},
        {"5", 330, range, 0},
        {"3", 308, ok, 3e-308},
        {"1", 308, range, 0},
        {"1e-300", 10, range, 0},
        {"1e300", 10, ok, 1e290},
        {"1,2   ", 0, invalid, 0},
        {"-", 0, invalid, 0},
        {" + ", 0, invalid, 0},
        {" . ", 0, invalid, 0},
        {"1E  ", 0, invalid, 0},
        {"E5", 0, invalid, 0},
        {"1.2.3", 0, invalid, 0},
        {"12x", 0, invalid, 0},
        {"\t12", 0, invalid, 0},
        {std::string(200, ' ') + "7" + std::string(50, ' '), 0, ok, 7.0},
        {std::string(200, ' ') + "7" + std::string(50, ' '), 1, ok, 0.7},
    };
    for (const auto& c : cases) {
        double v = -99.0;
        // The field row is turned into a RealCase for expect_real. The message carries d because
        // the same field reads differently under another d.
        const ParseStatus got = recio::parse_field_real(c.field, c.d, v);
        expect_real(got, v, RealCase{c.field, c.status, c.value},
                    '"' + c.field + "\" d=" + std::to_string(c.d));
    }
}

}  // namespace

// Reading a value text in place, from the start of the rest of a record, must give what
// reading the text alone gives, and stop where the text ends.
TEST(ParseFreeAt, AgreesWithWholeTextReads) {
    // Each rest starts with a value text, an overflowing one, or one with no value, followed by a
    // separator, a stray character or nothing at all. The separators include blank, comma, slash,
    // star, parenthesis, quote and tab. free_value_end picks where the value text stops, and the
    // in-place readers must stop at exactly that point.
    const std::string rests[] = {
        "201,115",
        "-.22 5",
        "12.5)",
        "7/8",
        "3*7",
        "1.5e3,",
        "1.5+3 x",
        "2147483648",
        "-2147483648,",
        "1234567890123456789012,1",
        "00000000001 ",
        ".",
        "-",
        "5.",
        ".T",
        "1.2.3,",
        "abc",
        "0.000",
        "-0 ",
        "1e400",
        "9007199254740993",
        "12.3456789012345678901",
        ",5",
        "",
        "'x'",
        "6999\t1",
    };
    for (const std::string& rest : rests) {
        const char* const b = rest.data();
        const char* const e = b + rest.size();
        // `text` is the prefix of the rest up to free_value_end. The whole-text readers see only
        // this prefix, while the _at readers are handed the full rest from b to e.
        const std::string_view text(b, static_cast<std::size_t>(recio::free_value_end(b, e) - b));

        double whole_r = -1.0;
        ParseStatus s_whole = recio::parse_free_real(text, whole_r);
        const recio::Parsed<double> at_r = recio::parse_free_real_at(b, e);
        EXPECT_EQ(at_r.status, s_whole) << rest;
        // The end pointer is compared on every status, so even an invalid or out-of-range read
        // must stop where the value text ends.
        EXPECT_EQ(at_r.end, text.data() + text.size()) << rest;
        if (s_whole == ok) {
            // Bit patterns are compared, not doubles. A sign lost on "-0" would pass ==, since
            // -0.0 == 0.0, but it fails here.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(at_r.value),
                      std::bit_cast<std::uint64_t>(whole_r))
                << rest;
        }

        // The integer readers are checked on the same prefix with the same rules. The preset
        // differs from any value in the rests.
        std::int32_t whole_i = -1;
        s_whole = recio::parse_free_integer(text, whole_i);
        const recio::Parsed<std::int32_t> at_i = recio::parse_free_integer_at(b, e);
        EXPECT_EQ(at_i.status, s_whole) << rest;
        EXPECT_EQ(at_i.end, text.data() + text.size()) << rest;
        if (s_whole == ok) {
            EXPECT_EQ(at_i.value, whole_i) << rest;
        }
    }
}

// Random texts of digits, points, signs, exponent letters and separators: reading in
// place must agree with reading the value text alone, whatever the text.
TEST(ParseFreeAt, AgreesOnRandomTexts) {
    // Digits, points, signs, exponent letters and separators. The extra 0s and 9s make those
    // digits come up more often. sizeof alphabet - 1 leaves out the terminating NUL.
    const char alphabet[] = "0123456789000999..--+eE, /x";
    // A fixed seed makes every run build the same 20000 texts, so a failure can be repeated.
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Returns the top 31 bits of the 64-bit state.
        return static_cast<unsigned>(state >> 33);
    };
    for (int n = 0; n < 20000; ++n) {
        std::string rest;
        const unsigned len = next() % 30;
        // In half the texts every character but the last three is a random digit. This gives long
        // digit runs, which reach the 20-digit cut and overflow, with a mixed tail after them.
        const bool digits_only = next() % 2 == 0;
        for (unsigned k = 0; k < len; ++k) {
            rest.push_back(digits_only && k < len - 3 ? static_cast<char>('0' + next() % 10)
                                                      : alphabet[next() % (sizeof alphabet - 1)]);
        }
        const char* const b = rest.data();
        const char* const e = b + rest.size();
        const std::string_view text(b, static_cast<std::size_t>(recio::free_value_end(b, e) - b));
        double whole = -1.0;
        const ParseStatus s_whole = recio::parse_free_real(text, whole);
        const recio::Parsed<double> at = recio::parse_free_real_at(b, e);
        // ASSERT rather than EXPECT stops at the first disagreement, so a fault prints one failing
        // text instead of thousands.
        ASSERT_EQ(at.status, s_whole) << rest;
        ASSERT_EQ(at.end, text.data() + text.size()) << rest;
        if (s_whole == ok) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(at.value), std::bit_cast<std::uint64_t>(whole))
                << rest;
        }
    }
}
