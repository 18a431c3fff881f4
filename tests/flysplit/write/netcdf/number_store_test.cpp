// The type and fill value of each number column, against the rule worked out by hand: the
// field's own type where it holds the first sentinel, else a type with a value to spare.
#include "flysplit/write/netcdf/number_store.hpp"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace flysplit;
using S = ColumnMeta::Storage;

TEST(NumberStore, EachStorageAndSentinelsGiveTheirTypeAndFill) {
    const std::vector<double> none, usual{-6999, 6999}, over{6999}, half{-0.5}, big{1e10};
    struct Case {
        S storage;
        const std::vector<double>& sentinels;
        int nc_type;
        std::int64_t int_fill;  // integers
    };
    const std::vector<Case> cases = {
        {S::boolean, none, NC_BYTE, NC_FILL_BYTE}, {S::boolean, usual, NC_BYTE, NC_FILL_BYTE},
        {S::int8, none, NC_SHORT, NC_FILL_SHORT},  {S::int8, usual, NC_SHORT, -6999},
        {S::uint8, none, NC_SHORT, NC_FILL_SHORT}, {S::uint8, half, NC_SHORT, NC_FILL_SHORT},
        {S::int16, none, NC_INT, NC_FILL_INT},     {S::int16, usual, NC_SHORT, -6999},
        {S::uint16, usual, NC_INT, -6999},         {S::uint16, over, NC_USHORT, 6999},
        {S::int32, none, NC_INT64, NC_FILL_INT64}, {S::int32, usual, NC_INT, -6999},
        {S::uint32, usual, NC_INT64, -6999},       {S::uint32, over, NC_UINT, 6999},
        {S::uint32, big, NC_INT64, 10000000000},   {S::int16, big, NC_INT, NC_FILL_INT},
    };
    for (const Case& c : cases) {
        const NumberStore s = store_for(c.storage, c.sentinels);
        const std::string what = std::to_string(static_cast<int>(c.storage)) + " with " +
                                 std::to_string(c.sentinels.size()) + " sentinels";
        EXPECT_EQ(s.kind, NumberStore::Kind::integer) << what;
        EXPECT_EQ(s.nc_type, c.nc_type) << what;
        EXPECT_EQ(s.int_fill, c.int_fill) << what;
    }
}

TEST(NumberStore, RealsKeepTheFirstSentinelWhereTheirTypeHoldsIt) {
    EXPECT_EQ(store_for(S::real32, {-6999, 6999}).fill, -6999);
    EXPECT_EQ(store_for(S::real32, {}).nc_type, NC_FLOAT);
    EXPECT_TRUE(std::isnan(store_for(S::real32, {}).fill));
    // No float is 0.1: a float 0.1f is a value, not the fill.
    EXPECT_TRUE(std::isnan(store_for(S::real32, {0.1}).fill));
    EXPECT_EQ(store_for(S::real64, {0.1}).fill, 0.1);
    EXPECT_EQ(store_for(S::real64, {}).nc_type, NC_DOUBLE);
}

// Cells as the file stores them: an empty cell or one the type cannot hold is the fill,
// a sentinel is the fill, the rest of a chunk stays zero.
TEST(NumberStore, CellsAreTheBytesOfTheStoredType) {
    const NumberStore shorts = store_for(S::int16, {-6999});
    NumberCells c(shorts);
    c.start(5);
    c.push(-1);
    c.push(NAN);
    c.push(40000);
    c.push_fill();
    c.pad();
    std::vector<std::int16_t> got(5);
    ASSERT_EQ(c.bytes().size(), 10u);
    std::memcpy(got.data(), c.bytes().data(), 10);
    EXPECT_EQ(got, (std::vector<std::int16_t>{-1, -6999, -6999, -6999, 0}));

    const NumberStore floats = store_for(S::real32, {0.1});
    NumberCells f(floats);
    f.start(2);
    f.push(0.4292137026786804);
    f.push_fill();
    float v[2];
    std::memcpy(v, f.bytes().data(), 8);
    EXPECT_EQ(v[0], 0.4292137f);
    EXPECT_TRUE(std::isnan(v[1]));
}
