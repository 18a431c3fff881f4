// The values of a record's fields: a number (NaN when the field holds none) and the
// canonical text that a CSV writer copies, as the table file decoder gives it for the
// same value written as text.
//   IEEE4  BC A9 FE BC          -> -0.0310868        (the shortest text of the float32)
//   FP2    60 1F                -> 0.031             (the exact decimal)
//   FP2    9F FE                -> NaN, no text      (9F FF -inf, 1F FF +inf: no text)
//   IEEE8B 3F D3 A4 ...         -> 0.306888908147812 (the shortest text of the double)
//   UINT2  5B E4                -> 23524
//   BOOL   FF                   -> -1                (any byte but 0 is true, -1)
//   BOOL8  16                   -> "01101000"        (least significant bit first)
//   ASCII  36 34 32 39 31 00 .. -> "64291"           (up to the first NUL)
#pragma once

#include <cstdint>
#include <string_view>

#include "flysplit/read/binary/field_type.hpp"

namespace flysplit {

// The FP2 word's value: sign bit, two bits of decimal places, 13 bits of magnitude; the
// three special words (NaN, -inf, +inf) first. A sign with magnitude 0 is 0, not -0.
//   0x601F -> 0.031   0xE117 -> -0.279   0x9FFE -> NaN
double fp2_value(std::uint16_t word);

// A number field's value (float32, float64, fp2, integer, boolean) and its text, written
// in `room` (kDecimalTextMax characters) where it needs writing. NaN and the infinities
// get no text, as "NAN" and "INF" in a table file get none.
double number_field(const std::uint8_t* p, const FieldType& t, char* room, std::string_view& text);

// An integer field's value, sign-extended when the type is signed.
std::int64_t integer_field(const std::uint8_t* p, const FieldType& t);

// A flags8 byte as eight '0'/'1', bit 0 first (static storage).
std::string_view flags_text(std::uint8_t b);

// A text field of n bytes up to its first NUL.
std::string_view text_field(const std::uint8_t* p, std::uint32_t n);

}  // namespace flysplit
