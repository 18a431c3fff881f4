// Line decoding of mixed-array files: which sentinel a cell held, beside its empty value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "flysplit/read/mixed/decode_mixed.hpp"

using namespace flysplit;

namespace {

Layout one_array() {
    ArrayLayout a;
    a.id = 5;
    a.name = "5";
    a.values = 3;
    a.columns = {"x", "w", "y"};
    a.factors = {2.0, 1.0, 1.0};
    a.status_positions = {2};
    a.status_bits = 2;
    a.sentinels = {-6999.0, 6999.0, -7777.0};
    Layout l;
    l.arrays.push_back(a);
    return l;
}

}  // namespace

TEST(FlysplitDecode, SentinelCellsAreEmptyAndSayWhichSentinelTheyHeld) {
    Layout l = one_array();
    LineDecoder d(l, std::nullopt);
    struct Case {
        std::string line;
        std::vector<std::uint8_t> which;  // x, w, w_b0, w_b1, y
    };
    const std::vector<Case> cases = {
        {"5,1,3,4", {0, 0, 0, 0, 0}},
        {"5,-6999,3,6999", {1, 0, 0, 0, 2}},
        {"5,3499.5,6999,-7777", {0, 2, 2, 2, 3}},  // a calibrated 6999 is no sentinel
        {"5,,1,-6999.0", {0, 0, 0, 0, 1}},         // an empty value is no sentinel
    };
    for (const Case& c : cases) {
        const Decoded& out = d.decode(c.line);
        ASSERT_TRUE(out.is_row) << c.line;
        ASSERT_EQ(out.sentinel.size(), c.which.size());
        for (std::size_t i = 0; i < c.which.size(); ++i) {
            EXPECT_EQ(out.sentinel[i], c.which[i]) << c.line << " cell " << i;
            if (c.which[i] != 0) {
                EXPECT_TRUE(std::isnan(out.cells[i])) << c.line << " cell " << i;
            }
        }
    }
    EXPECT_EQ(d.decode("5,3499.5,1,0").cells[0], 6999.0);
}

namespace {

// Decodes `line` with both decoders: the same row, sentinels and texts, and the same value
// in every cell that has no text.
void expect_same_row(LineDecoder& full, LineDecoder& texts, const char* line) {
    const Decoded& a = full.decode(line);
    const bool row = a.is_row;
    const LogKind kind = a.kind;
    const std::vector<double> cells(a.cells.begin(), a.cells.end());
    const std::vector<std::uint8_t> which(a.sentinel.begin(), a.sentinel.end());
    std::vector<std::string> a_texts;
    for (std::string_view t : a.texts) a_texts.emplace_back(t);
    const Decoded& b = texts.decode(line);
    ASSERT_EQ(b.is_row, row) << line;
    if (!row) {
        EXPECT_EQ(b.kind, kind) << line;
        return;
    }
    ASSERT_EQ(b.texts.size(), a_texts.size()) << line;
    for (std::size_t i = 0; i < a_texts.size(); ++i) {
        EXPECT_EQ(b.sentinel[i], which[i]) << line << " cell " << i;
        EXPECT_EQ(std::string(b.texts[i]), a_texts[i]) << line << " cell " << i;
        if (a_texts[i].empty() && !std::isnan(cells[i])) {
            EXPECT_EQ(b.cells[i], cells[i]) << line << " cell " << i;
        }
    }
}

}  // namespace

// A decoder told that texts suffice leaves values it passes on only as text unread; rows,
// sentinels and texts are those of a decoder that reads every value. Values near the
// sentinels' magnitude, and texts that are not the shortest, are read in full all the same.
TEST(FlysplitDecode, TextsSufficeGivesTheSameRowsSentinelsAndTexts) {
    // Sentinels of the usual magnitude, and one below 1 (every value then read in full).
    const std::vector<std::vector<double>> sentinel_sets = {{-6999.0, 6999.0, 7777.5},
                                                            {-6999.0, 0.25}};
    const char* lines[] = {
        "5,1013.39,3,.5",
        "5,6999,3,-6999",
        "5,6999.0,3,-6999.00",
        "5,7777.5,3,7777.4",
        "5,6998.9999999,3,.25",
        "5,.250,3,0.25",
        "5,-.0048,3,1.50",
        "5,0.0001,3,100000",
        "5,1e3,3,12345678.5",
        "5,,3,",
        "5,x,3,1",
        "5,1,3,1/2",
        "5,0,3,-0",
        "5,00012.5,3,+7",
        "5,1234567.1234567,3,-.1234567",
    };
    for (const std::vector<double>& sentinels : sentinel_sets) {
        Layout l = one_array();
        l.arrays[0].factors.clear();  // every value goes to the table as written
        l.arrays[0].sentinels = sentinels;
        LineDecoder full(l, std::nullopt);
        LineDecoder texts(l, std::nullopt, true);
        for (const char* line : lines) expect_same_row(full, texts, line);
    }
}

// A rejected line leaves no cells behind: the views of an earlier row would point into a
// line that is gone.
TEST(FlysplitDecode, ARejectedLineHasNoCells) {
    Layout l = one_array();
    LineDecoder d(l, std::nullopt, true);
    ASSERT_TRUE(d.decode("5,1,3,4").is_row);
    const Decoded& out = d.decode("5,1e999,3,4");
    EXPECT_FALSE(out.is_row);
    EXPECT_TRUE(out.cells.empty() && out.texts.empty() && out.sentinel.empty());
}
