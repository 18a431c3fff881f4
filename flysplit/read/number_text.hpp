// Value texts read as numbers, as loggers write them: an optional sign, digits with at most
// one point (and at least one digit), and an optional exponent after `e` or `E` with
// an optional sign. Nothing else is a number: `1d5`, `1.5-3`, `0-20`, `1*2` are not.
// Any digit count reads as the nearest double, subnormals included; a value too large for
// a double is no number either.
//   "12" -> 12 (integer)   "-.5" -> -0.5   "5." -> 5   "1.5E+03" -> 1500   "2e-324" -> 0
#pragma once

#include <cstdint>
#include <string_view>

namespace flysplit {

struct Number {
    enum class Form { empty, number, bad, too_large };
    Form form = Form::empty;
    bool integer = false;  // a sign and digits only
    double value = 0.0;
    // The value as written, ±digits × 10^exp10, when it has at most 15 significant digits
    // and is zero or a normal double: its shortest round-trip text then has these very
    // digits (no two decimals of 15 digits make the same double).
    bool decimal = false;
    bool negative = false;
    std::uint64_t digits = 0;
    int exp10 = 0;
    // Set when the text as it stands is that shortest text (`12.5`, `-0.004`, `0`): a writer
    // of text may copy `text`.
    bool as_written = false;
    std::string_view text;

    bool is_number() const { return form == Form::number; }
};

Number read_number(std::string_view text);

// Reads the number that starts at `p` (before `end`) and returns where its text stops: at
// the first character that no number may hold there. The caller decides whether the value
// text ends there; when it does not, the value is no number.
const char* read_number_at(const char* p, const char* end, Number& n);

// The number as a 4-byte integer: an integer text within range.
bool as_int32(const Number& n, std::int32_t& out);

}  // namespace flysplit
