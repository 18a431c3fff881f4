// The canonical text of a decimal: the form in which std::to_chars writes the shortest
// round-trip text of a double with these digits (no `+`, no leading zeros, `0` before a
// leading point, no trailing zeros of a fraction, fixed or scientific notation, whichever
// is shorter, fixed on a tie; an exponent of at least two digits).
//   (false, 15, -1) -> "1.5"   (true, 48, -4) -> "-0.0048"   (false, 2, -4) -> "2e-04"
//   (false, 1, 20) -> "1e+20"  (true, 0, 0) -> "-0"
#pragma once

#include <cstdint>

namespace flysplit {

// The longest text written for digits of at most 17 significant digits.
inline constexpr int kDecimalTextMax = 32;

// Writes ±digits × 10^exp10 at `out` and returns the end. `digits` may have trailing zeros.
char* write_decimal(char* out, bool negative, std::uint64_t digits, int exp10);

// Whether that text is in scientific notation. A double of 2^53 or more in fixed notation
// is written with all the digits of its exact value (1e17 + 32, not 1.0000000000000003e17's
// digits padded with zeros), which its shortest digits do not give.
bool decimal_is_scientific(std::uint64_t digits, int exp10);

}  // namespace flysplit
