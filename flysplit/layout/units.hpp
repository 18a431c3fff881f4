// Units as UDUNITS-2 reads them: the spellings the layout's columns may carry.
#pragma once

#include <string>

namespace flysplit {

// True when UDUNITS-2's default unit system parses `units` ("degC", "m s-1", "W m-2", "1").
// Throws Failure when the unit system cannot be loaded.
bool known_unit(const std::string& units);

// Why readers (netCDF4-python's cftime, xarray) could not decode `units` as a time, or ""
// when they can or it is no time: a time is "<unit> since <date>[ <time>][ <zone>]", the
// unit one of days, hours, minutes, seconds, milliseconds, microseconds (or their short
// forms d, h, hr, min, s, sec, ms, msec ...), the date year-month-day and a real one:
//   "seconds since 1970-01-01 00:00:00"  ""
//   "s since 1970-99-99"                 "1970-99-99 is no date"
//   "years since 2000-01-01"             "years is no time unit that readers decode ..."
//   "s @ 1970-01-01"                     "a time needs the form <unit> since <date>"
// A text with no word "since", "@", "after", "from" or "ref" is no time.
std::string time_units_problem(const std::string& units);

}  // namespace flysplit
