// The table columns of an array, after the time column: each value (calibrated when the
// layout calibrates), its raw value when kept, and the bits of status words.
#pragma once

#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"

namespace flysplit {

struct Column {
    enum Kind { value, raw, status_bit };
    std::string name;
    Kind kind = value;
    int position = 0;     // of the value after the ID, from 1
    double factor = 1.0;  // value columns of a calibrated array
    int bit = 0;          // status_bit columns: the bit of weight 2^bit
};

// value, [value_raw], [value_b0 ... value_b<n-1>] per value, in the order of the line.
std::vector<Column> columns_of(const ArrayLayout& a);

}  // namespace flysplit
