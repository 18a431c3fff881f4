// Layout files (TOML) and the built-in layouts.
//
//   utc_offset = 0          # hours the logger's clock runs ahead of UTC (optional)
//   year = 2024             # year of timed lines before any line carries one (optional)
//   [101]                   # an array, keyed by its ID
//   name = "wx"             # in the output file name (default the ID)
//   values = 13             # values after the ID, time fields included
//   time = { year = 1, day = 2, hhmm = 3 }   # positions after the ID (any of year, day,
//                                             # hhmm, seconds)
//   columns = ["batt", ...] # names of the other values, in order (default v1, v2, ...)
//   sentinels = [-6999, 6999]                # written as empty cells (the default)
//   calibration = { factors = [...], keep_raw = true }   # or { file = "cal.txt" }
//   status = { positions = [4], bits = 12 }  # integer status words -> <column>_b<k>
//   [units]                 # logger unit spellings -> UDUNITS-2 units, for table files
//   "uE" = "umol m-2 s-1"
//   [sapflow]               # a table file's table, keyed by its name: name, columns,
//                           # sentinels, calibration, qc (no values, time or status)
//   [101.qc]                # quality tests by column, and what counts as a gap in time
//   max_gap_seconds = 600
//   air_t = { gross_range = { fail = [-40, 50] }, spike = { suspect = 2.0 } }
//
// Any error throws Failure(kUsageFailure) naming the file, the line and the key.
#pragma once

#include <string>
#include <string_view>

#include "flysplit/layout/layout.hpp"

namespace flysplit {

// Parses layout text; `source` names it in messages, `base_dir` is where relative
// calibration files are looked for.
Layout parse_layout(std::string_view text, const std::string& source, const std::string& base_dir);

// Reads the layout file `path`, or the built-in layout of that name ("calibrating",
// "dated", "basic").
Layout load_layout(const std::string& path_or_name);

// The TOML text of a built-in layout; empty when there is none of that name.
std::string_view builtin_layout_text(std::string_view name);

// A table file's table as a layout entry, [<table>] and its keys, appended to `out`.
void write_table_entry(std::string& out, const ArrayLayout& a);

// An array's `qc` table, [<entry_key>.qc] and its keys, appended to `out` (nothing when the
// array has none); `entry_key` is the entry's key as written.
void write_qc_table(std::string& out, const std::string& entry_key, const ArrayQc& qc);

// A layout as layout file text, with a comment line per entry of `notes` at the top.
std::string layout_to_toml(const Layout& layout);

}  // namespace flysplit
