// Output editing of numbers into fixed-width fields (the Iw and Fw.d descriptors).
#pragma once

#include <cstdint>

namespace recio {

// Iw: `value` in decimal, right-justified in exactly `w` columns written at `out`
// (no terminator). Minus sign directly before the first digit, no plus sign, no
// leading zeros; w asterisks when the text does not fit. Requires w >= 1.
//   edit_integer(-1234, 5) -> "-1234"   edit_integer(-1234, 4) -> "****"
//   edit_integer(0, 1)     -> "0"       edit_integer(7, 3)     -> "  7"
void edit_integer(std::int32_t value, int w, char* out);

// Fw.d: `value` rounded to `d` decimals, right-justified in exactly `w` columns
// written at `out` (no terminator). Requires w >= 1, d >= 0.
// Rounding works on the exact binary value: half away from zero, at most 20
// significant digits (places beyond them are 0). A minus sign only when the
// rounded text is not all zeros. When the text is one column too wide and starts
// with "0.", the 0 is dropped; when still too wide, w asterisks. Infinities and
// NaN are "Inf", "-Inf", "NaN" right-justified, or asterisks when they do not fit.
//   edit_fixed(0.125, 5, 2)  -> " 0.13"   edit_fixed(-0.001, 5, 2) -> " 0.00"
//   edit_fixed(-0.5, 4, 2)   -> "-.50"    edit_fixed(0.5, 6, 0)    -> "    1."
//   edit_fixed(12345678.9, 10, 2) -> "**********"
void edit_fixed(double value, int w, int d, char* out);

// edit_fixed made for fields of width w with d decimals: a writer that edits many values
// into such fields chooses it once. It gives what edit_fixed gives for that w and d.
using FixedEdit = void (*)(double value, int w, int d, char* out);
FixedEdit fixed_edit_for(int w, int d);

}  // namespace recio
