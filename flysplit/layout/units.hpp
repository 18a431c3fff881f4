// Units as UDUNITS-2 reads them: the spellings the layout's columns may carry.
#pragma once

#include <string>

namespace flysplit {

// True when UDUNITS-2's default unit system parses `units` ("degC", "m s-1", "W m-2", "1").
// Throws Failure when the unit system cannot be loaded.
bool known_unit(const std::string& units);

}  // namespace flysplit
