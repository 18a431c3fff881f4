// The shortest text that reads back to the same double, as std::to_chars(double) writes it
// (fixed or scientific, whichever is shorter, fixed on a tie), with a fast path for the
// short decimals that logger values are.
//   1.5 -> "1.5"   -0.0048 -> "-0.0048"   0.0002 -> "2e-04"   1e+20 -> "1e+20"
#pragma once

namespace flysplit {

// Writes at `out` (room for 32 characters) and returns the end.
char* write_shortest(double v, char* out);

}  // namespace flysplit
