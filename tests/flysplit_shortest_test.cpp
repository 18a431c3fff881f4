// The shortest text of a double: the values loggers write, the choice between fixed and
// scientific notation, and agreement with std::to_chars on many values.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "flysplit/text/shortest.hpp"

using namespace flysplit;

namespace {

std::string shortest(double v) {
    char buf[40];
    return std::string(buf, write_shortest(v, buf));
}

std::string reference(double v) {
    char buf[40];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

TEST(FlysplitShortest, LoggerValues) {
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5"},
        {-0.0048, "-0.0048"},
        {0.22, "0.22"},
        {1013.39, "1013.39"},
        {1184, "1184"},
        {0.0002, "2e-04"},
        {-2e-4, "-2e-04"},
        {0.0011, "0.0011"},
        {100000, "1e+05"},
        {1e6, "1e+06"},
        {120000, "120000"},
        {0.5, "0.5"},
        {0.30000000000000004, "0.30000000000000004"},
        {1e20, "1e+20"},
        {0.0, "0"},
        {-0.0, "-0"},
        {35.74862, "35.74862"},
        {-6999, "-6999"},
        {2e-5, "2e-05"},
        {123456789.5, "123456789.5"},
        {0.000001, "1e-06"},
        {0.000123, "0.000123"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(shortest(v), want) << want;
}

TEST(FlysplitShortest, AgreesWithToCharsOnManyValues) {
    std::uint64_t s = 7;
    for (int i = 0; i < 200000; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // Decimals of up to 9 digits and 0 to 8 decimals, as text, read back as doubles.
        long long n = static_cast<long long>((s >> 20) % 1000000000ULL) - 500000000LL;
        int decimals = static_cast<int>((s >> 8) % 9);
        std::string text = std::to_string(n);
        if (decimals > 0) text += "e-" + std::to_string(decimals);
        double v = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(shortest(v), reference(v)) << text;
        double w = static_cast<double>(s >> 11) * 0x1.0p-40;  // any bits
        ASSERT_EQ(shortest(w), reference(w));
    }
}
