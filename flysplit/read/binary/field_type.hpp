// The field types of binary table files, as their header's last line names them, with
// their size and byte order:
//   "IEEE4" / "IEEE4L" -> float32, 4 bytes, LE     "IEEE4B" -> float32, big-endian
//   "FP2"              -> 2-byte decimal float, big-endian
//   "ULONG"            -> unsigned 4 bytes, LE     "INT4"   -> signed 4 bytes, big-endian
//   "BOOL4"            -> 4 bytes, 0 false, else true
//   "ASCII(12)"        -> 12 bytes of text, NUL-padded
// Names are matched as written (loggers write them in upper case, but SecNano and NSec).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "flysplit/layout/layout.hpp"

namespace flysplit {

// How a field's bytes make a value. An output that keeps types maps them: float32 and
// fp2 to float, float64 to double, integer to the integer of its size and sign, boolean to
// a signed byte (-1 or 0), flags8 to its eight-flag text, text to text, sec_nano to a time.
enum class Encoding : std::uint8_t {
    float32,
    float64,
    fp2,
    integer,
    boolean,
    flags8,
    text,
    sec_nano,
};

struct FieldType {
    Encoding encoding = Encoding::float32;
    std::uint32_t size = 4;  // bytes in a record
    bool big_endian = false;
    bool is_signed = false;  // integers
};

// The largest n of ASCII(n) accepted: a logger's strings are far shorter.
inline constexpr std::uint32_t kMaxTextField = 65536;

// The type of a header's type word; none when the word names no known type.
std::optional<FieldType> field_type_of(std::string_view word);

// The column kind a field of this type gives: text for text and flags, a time for
// sec_nano, a number for the others.
ColumnMeta::Kind column_kind_of(const FieldType& t);

// How an output that keeps types stores a number of this type: FP2 and IEEE4 as 32-bit
// floats, IEEE8 as doubles, booleans as -1/0, integers by their size and sign.
ColumnMeta::Storage storage_of(const FieldType& t);

}  // namespace flysplit
