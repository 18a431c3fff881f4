// The shortest text that reads back to the same float32, as std::to_chars(float) writes it
// (fixed or scientific, whichever is shorter, fixed on a tie), with a fast path for the
// short decimals that logger values are.
//   0.4292137f -> "0.4292137"   -0.031086795f -> "-0.031086795"   1e-05f -> "1e-05"
//   170.0f -> "170"   1e+10f -> "1e+10"
#pragma once

namespace flysplit {

// Writes at `out` (room for 48 characters: it may write past the text's end) and returns the end;
// `as_text` is the double nearest that text (what a table file's reader makes of the same text:
// 445.8f's text "445.8" gives 445.8, not 445.79998779296875).
char* write_float32_shortest(float f, char* out, double& as_text);

}  // namespace flysplit
