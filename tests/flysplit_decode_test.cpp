// Line decoding of mixed-array files: which sentinel a cell held, beside its empty value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "flysplit/read/decode_mixed.hpp"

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
