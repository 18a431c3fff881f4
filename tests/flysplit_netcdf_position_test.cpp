// A moving position's longitude interpolated the short way round, in the convention of the
// rows around it (-180 to 180, or 0 to 360).
#include <gtest/gtest.h>

#include "flysplit/write/netcdf/netcdf_position.hpp"

using flysplit::interpolate_longitude;

TEST(FlysplitNetcdfPosition, LongitudeTakesTheShortWayRound) {
    struct Case {
        double a, b, w, want;
    };
    const Case cases[] = {
        {10, 20, 0.5, 15},        {-10, 10, 0.25, -5},       {179, -179, 0.5, 180},
        {179, -179, 0.25, 179.5}, {-179, 179, 0.25, -179.5}, {350, 10, 0.5, 0},
        {350, 10, 0.75, 5},       {10, 350, 0.25, 5},        {0, 0, 0.5, 0},
        {170, -170, 0.75, -175},
    };
    for (const Case& c : cases) {
        double got = interpolate_longitude(c.a, c.b, c.w);
        EXPECT_NEAR(got, c.want, 1e-9) << c.a << " to " << c.b << " at " << c.w;
    }
}
