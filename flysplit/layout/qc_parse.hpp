// Reader of an array's `qc` table: the quality tests by column, and max_gap_seconds.
#pragma once

#include <toml++/toml.h>

#include <string>

#include "flysplit/layout/layout.hpp"
#include "flysplit/layout/layout_errors.hpp"

namespace flysplit {

// The `qc` table of entry `key` (an ID, or a table file's table name):
//   air_t = { gross_range = { fail = [-40, 50], suspect = [-30, 40] },
//             spike = { suspect = 2.0, fail = 5.0 }, rate_of_change = { suspect = 0.01 },
//             flat_line = { tolerance = 0.01, suspect_seconds = 3600, fail_seconds = 7200 } }
//   max_gap_seconds = 600
// `source` names the layout file in each column's origin. Whether the columns exist is
// checked apart (check_tested_columns), once they are known.
ArrayQc quality_tests(const toml::node& n, const std::string& key, const std::string& source,
                      const LayoutErrors& err);

// Every tested column of `a` must be one of its columns that holds numbers; else a layout
// error at the column's origin, "<origin>: <key>.qc.<column>: ...".
void check_tested_columns(const ArrayLayout& a, const std::string& key);

}  // namespace flysplit
