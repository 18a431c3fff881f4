// The text route of values against the double route: for random and edge decimal texts,
// whenever the reader says a value's own digits give its text (Number::decimal, and
// Number::as_written for the text as it stands, Number::zero_first for it with a 0 before its
// point), that text must be what std::to_chars writes for the double read. Texts where the
// routes would differ must take the double route. Each text is read alone and as a value
// with more of its line after it, which the reader takes eight characters at a time: both
// readings must agree, on the nearest double, and so must the reading that leaves a value
// pending.
// FLYSPLIT_TEXT_ROUTE_CASES sets the count of random texts (default 4,000,000).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "flysplit/text/decimal_text.hpp"
#include "flysplit/text/number_text.hpp"

using namespace flysplit;

namespace {

std::string double_route(double v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string text_route(const Number& n) {
    char buf[kDecimalTextMax];
    return std::string(buf, write_decimal(buf, n.negative, n.digits, n.exp10));
}

// The first `length` characters of `line` read as the value of a line with more after it: a
// reader with room past the value takes its chunked route.
Number read_in_line(const std::string& line, std::size_t length) {
    Number n;
    if (read_number_at(line.data(), line.data() + line.size(), n) != line.data() + length) {
        n = Number{};
        n.form = Number::Form::bad;
    }
    return n;
}

// Both readings of a text give the same number, its value the nearest double
// (std::from_chars, which rounds correctly).
bool readings_agree(const std::string& text, const Number& alone, const Number& in_line) {
    const bool same = alone.form == in_line.form && alone.integer == in_line.integer &&
                      std::memcmp(&alone.value, &in_line.value, sizeof(double)) == 0 &&
                      alone.decimal == in_line.decimal && alone.digits == in_line.digits &&
                      alone.exp10 == in_line.exp10 && alone.as_written == in_line.as_written &&
                      alone.text == text.substr(0, alone.text.size());
    EXPECT_TRUE(same) << text;
    if (!alone.is_number()) return same;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double nearest = 0.0;
    if (std::from_chars(first, text.data() + text.size(), nearest).ec != std::errc()) return same;
    EXPECT_EQ(std::memcmp(&alone.value, &nearest, sizeof(double)), 0) << text;
    return same && std::memcmp(&alone.value, &nearest, sizeof(double)) == 0;
}

// The reading for a value that goes to the tables only as text leaves a common value
// pending: what it does read must be what the full reading finds, its integer part too.
bool text_reading_agrees(const std::string& line, std::size_t length, const Number& full) {
    Number n;
    const char* end = line.data() + line.size();
    if (read_number_text_at(line.data(), end, n, end) != line.data() + length) {
        n = Number{};
        n.form = Number::Form::bad;
    }
    if (!n.pending) return readings_agree(line.substr(0, length), full, n);
    const bool same = n.form == full.form && n.text == full.text &&
                      n.as_written == full.as_written && n.zero_first == full.zero_first &&
                      n.negative == full.negative && n.integer == full.integer &&
                      n.whole == static_cast<std::uint32_t>(std::fabs(full.value));
    EXPECT_TRUE(same) << line.substr(0, length) << " (pending)";
    return same;
}

// Checks one text; returns false (with a failure) when the routes differ.
bool routes_agree(const std::string& text, std::uint64_t& text_routed) {
    const Number n = read_number(text);
    const std::string line = text + ",1234567890123456789";
    const Number in_line = read_in_line(line, text.size());
    if (!readings_agree(text, n, in_line) || !text_reading_agrees(line, text.size(), in_line)) {
        return false;
    }
    if (!n.is_number() || !n.decimal) {
        EXPECT_FALSE(n.as_written || in_line.zero_first) << text;
        return !n.as_written && !in_line.zero_first;
    }
    ++text_routed;
    const std::string want = double_route(n.value);
    const std::string got = text_route(n);
    EXPECT_EQ(got, want) << text;
    if (n.as_written) {
        EXPECT_EQ(std::string(n.text), want) << text;
    }
    std::string zero_first = want;
    if (in_line.zero_first) {
        char buf[kDecimalTextMax];
        zero_first.assign(buf, write_zero_first(buf, in_line));
        EXPECT_EQ(zero_first, want) << text << " (a 0 before the point)";
    }
    return got == want && (!n.as_written || n.text == want) && zero_first == want;
}

// A random decimal text of the shapes loggers and odd writers give: a sign or none, digit
// counts 1 to 20 with leading and trailing zeros, a point anywhere (leading, trailing, none),
// and an exponent of either sign, at times far out (subnormal, huge).
std::string random_text(std::mt19937_64& rng) {
    std::string t;
    const unsigned sign = rng() % 4;
    if (sign == 1) t += '-';
    if (sign == 2) t += '+';
    const int count = 1 + static_cast<int>(rng() % 20);
    std::string digits;
    const int lead_zeros = rng() % 4 == 0 ? static_cast<int>(rng() % 6) : 0;
    digits.append(static_cast<std::size_t>(lead_zeros), '0');
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + rng() % 10);
    if (rng() % 4 == 0) digits.append(rng() % 8, '0');
    const auto point = static_cast<std::size_t>(rng() % (digits.size() + 2));
    if (point <= digits.size() && rng() % 5 != 0) digits.insert(point, ".");
    t += digits;
    switch (rng() % 8) {
        case 0:
            t += (rng() % 2 ? "e" : "E") + std::to_string(static_cast<int>(rng() % 40) - 20);
            break;
        case 1:
            t += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
            break;
        case 2:
            t += "e+" + std::to_string(rng() % 30);
            break;
        default:
            break;
    }
    return t;
}

}  // namespace

// Edge texts: zeros of every form, the 15-digit boundary, powers of ten where fixed and
// scientific notation trade places, the ends of the normal range, subnormals.
TEST(FlysplitTextRoute, EdgeTexts) {
    const char* cases[] = {
        "0",
        "-0",
        "0.0",
        "-0.000",
        ".0",
        "+0",
        "00",
        "0e5",
        "-0e-5",
        "0.5",
        ".5",
        "-.0048",
        "5.",
        "+7",
        "0012.50",
        "1.50",
        "1000000",
        "1200000",
        "100000",
        "0.0002",
        "0.002",
        "0.00012",
        "0.0001",
        "1e-05",
        "1e+20",
        "1e21",
        "1e22",
        "123456789012345",
        "1234567890123456",
        "999999999999999",
        "9999999999999999",
        "0.000000000000001",
        "100000000000000000000",
        "1.79769313486231e308",
        "1.7976931348623157e308",
        "2.2250738585072014e-308",
        "2.2250738585072e-308",
        "2.225073858507201e-308",
        "4.9406564584124654e-324",
        "5e-324",
        "1e-310",
        "123.456e-2",
        "-12.5E+3",
        "6999",
        "-6999",
        "18.249",
        "1013.39",
        "-9.33904",
        ".0001",
        "-.00012",
        ".000123",
        ".50",
        "+.5",
        "1234567.1234567",
        "12345678.5",
        "1234567.12345678",
        ".1234567",
        "-.1234567",
        "9999999.9999999",
        "-0.0",
    };
    std::uint64_t routed = 0;
    for (const char* t : cases) routes_agree(t, routed);
    EXPECT_GT(routed, 30u);
}

TEST(FlysplitTextRoute, MillionsOfRandomTexts) {
    std::uint64_t count = 4000000;
    if (const char* env = std::getenv("FLYSPLIT_TEXT_ROUTE_CASES"))
        count = std::strtoull(env, nullptr, 10);
    std::mt19937_64 rng(2024);
    std::uint64_t routed = 0, failures = 0;
    for (std::uint64_t i = 0; i < count && failures < 20; ++i) {
        if (!routes_agree(random_text(rng), routed)) ++failures;
    }
    EXPECT_EQ(failures, 0u);
    // Most texts take the text route; the rest (long, subnormal, huge) the double route.
    EXPECT_GT(routed, count / 2);
}
