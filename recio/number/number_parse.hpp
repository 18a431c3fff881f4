// Reading numbers from text: free-field value texts and fixed-width Iw / Fw.d fields.
#pragma once

#include <cstdint>
#include <string_view>

namespace recio {

enum class ParseStatus {
    ok,
    invalid,  // no valid number of the item's kind (failure code IO-07)
    range,    // integer outside 4-byte range (IO-37), real outside 8-byte normal range (IO-38)
};

// Free-field integer value text: optional sign, then one or more digits, nothing else.
//   "+7" -> 7   "-0" -> 0   "-2147483648" -> ok   "2147483648" -> range
//   "100.0", "1e3", "-", "" -> invalid
ParseStatus parse_free_integer(std::string_view text, std::int32_t& out);

// Free-field real value text: optional sign, digits with at most one point (at least
// one digit), optional exponent: E, D or Q (either case) and a signed integer, or a
// sign directly followed by digits. Only the first 20 significant digits count (later
// ones are dropped without rounding but keep their place value); the result is the
// nearest 8-byte real. Overflow, or a nonzero value below the smallest normal: range.
//   "12" -> 12.0   "1.5D3", "1.5+3", "1.5E+03" -> 1500.0   "2.5-1" -> 0.25
//   ".5" -> 0.5    "5." -> 5.0   "1e400", "1e-400" -> range   "1e", ".", "+" -> invalid
ParseStatus parse_free_real(std::string_view text, double& out);

// Where a free-field value text that starts at `p` ends: at the first blank, tab, comma,
// slash or ')', or at `end`.  free_value_end("12.5, 3") points at the comma.
const char* free_value_end(const char* p, const char* end);

// A number read in place: its status, its value (when ok) and where its text ends.
template <class T>
struct Parsed {
    ParseStatus status = ParseStatus::ok;
    T value{};
    const char* end = nullptr;
};

// The free-field value text that starts at `p` (and runs as free_value_end says), read
// as parse_free_integer / parse_free_real would read it. Requires p <= end.
//   "201,115" -> {ok, 201, end at the comma}
Parsed<std::int32_t> parse_free_integer_at(const char* p, const char* end);
Parsed<double> parse_free_real_at(const char* p, const char* end);

// parse_free_real_padded and parse_free_integer_padded (number_parse_padded.hpp) read
// the same from a text readable past its end, faster.

// Iw input field: blanks anywhere are ignored; optional sign, then digits; all blanks
// is 0. A sign alone or any other character: invalid; outside 4-byte range: range.
//   "12 34" -> 1234   "     " -> 0   "20080424" -> 20080424   "12.0" -> invalid
ParseStatus parse_field_integer(std::string_view field, std::int32_t& out);

// Fw.d input field: blanks anywhere are ignored; all blanks is 0.0. Syntax as for a
// free-field real. Without a decimal point the last d digits are the decimals.
// Requires d >= 0.
//   ("1.234 ", 0) -> 1.234   ("1234  ", 0) -> 1234.0   ("1234  ", 3) -> 1.234
//   ("12  ", 1) -> 1.2       ("1,2   ", 0) -> invalid
ParseStatus parse_field_real(std::string_view field, int d, double& out);

}  // namespace recio
