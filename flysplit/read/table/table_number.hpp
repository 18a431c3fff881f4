// Numbers as table files write them: "13.74", "-0.8890001", "1E-05", ".5", "+2", and
// "NAN", "INF", "-INF" (quoted or not) for not-a-number and the infinities.
#pragma once

#include <string_view>

namespace flysplit {

// False when `s` (blanks around it allowed) is no number. "NAN" gives NaN.
bool read_table_number(std::string_view s, double& v);

}  // namespace flysplit
