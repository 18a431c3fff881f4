// Names in the netCDF file, by CF's naming rule: letters, digits and '_', a letter first.
// One rule for every input kind, and it changes only what the rule requires; the name as
// written stays in long_name where a table file's field name changed.
#pragma once

#include <string>
#include <string_view>

namespace flysplit {

// A part of a netCDF name (an array's name, a column's): each run of characters other than
// ASCII letters, digits and '_' becomes one '_', dropped at the start and the end of the
// part; '_' as written stays. A part left empty is "v". A table file's field names become
// its column names so.
//   "Teros(1,1)" -> "Teros_1_1"   "T air" -> "T_air"   "a__b" -> "a__b"   "d_" -> "d_"
//   "9z" -> "9z"   "°C" -> "C"   "a--b" -> "a_b"   "(x)" -> "x"   "" -> "v"
std::string cf_name_part(std::string_view part);

// A whole netCDF name made of such parts: a name that does not start with a letter gets a
// 'v' in front.
//   "201_v1" -> "v201_v1"   "_a" -> "v_a"   "wx_air_t" -> "wx_air_t"
std::string cf_name(std::string name);

}  // namespace flysplit
