// A moving platform's position at every row of a table: interpolated linearly in time
// between the two rows of the position array around the row's time, never extrapolated
// (outside the position array's span, or where a position value around it is missing, the
// result is NaN). Read back from the file after its rows are in, a block at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "flysplit/write/netcdf/netcdf_file.hpp"

namespace flysplit {

// The position array's variables in the file.
struct PositionSource {
    int time = -1;
    std::vector<int> values;  // latitude, longitude [, altitude]
    std::size_t rows = 0;
    std::vector<double> sentinels;  // of the position array: missing, like NaN
};

// Fills `out` (one variable per source value, along a table's dimension) at the times of
// `times` (`rows` records), written `chunk` records at a time.
void interpolate_position(NetcdfFile& file, const PositionSource& src, int times, std::size_t rows,
                          const std::vector<int>& out, std::size_t chunk);

// Linear interpolation of longitude the short way round, in the convention of its ends.
double interpolate_longitude(double a, double b, double w);

}  // namespace flysplit
