/*
 * Maps a header's type word to a FieldType and a FieldType to the column kind and storage an
 * output that keeps types uses. A word is first matched exactly, case included, against the fixed
 * table kTypes. Only when no entry matches is it parsed as "ASCII(n)". Nothing here checks that a
 * type suits a column; callers take the FieldType as given.
 */
#include "flysplit/read/binary/field_type.hpp"

#include <array>
#include <charconv>

namespace flysplit {

namespace {

struct Named {
    std::string_view word;
    FieldType type;
};

// is_signed defaults to false, so only the integer entries of the table need to give it; floats,
// booleans and times leave it unset.
constexpr FieldType fixed(Encoding e, std::uint32_t size, bool big, bool is_signed = false) {
    return FieldType{e, size, big, is_signed};
}

// Every fixed-size type by its word. LE unless the word says B or names a big-endian
// integer (INT2, UINT2, INT4, UINT4, as the loggers write them).
constexpr std::array kTypes{
    Named{"IEEE4", fixed(Encoding::float32, 4, false)},
    Named{"IEEE4L", fixed(Encoding::float32, 4, false)},
    Named{"IEEE4B", fixed(Encoding::float32, 4, true)},
    Named{"IEEE8", fixed(Encoding::float64, 8, false)},
    Named{"IEEE8L", fixed(Encoding::float64, 8, false)},
    Named{"IEEE8B", fixed(Encoding::float64, 8, true)},
    Named{"FP2", fixed(Encoding::fp2, 2, true)},
    Named{"BYTE", fixed(Encoding::integer, 1, false, false)},
    Named{"INT1", fixed(Encoding::integer, 1, false, true)},
    Named{"USHORT", fixed(Encoding::integer, 2, false, false)},
    Named{"SHORT", fixed(Encoding::integer, 2, false, true)},
    Named{"UINT2", fixed(Encoding::integer, 2, true, false)},
    Named{"INT2", fixed(Encoding::integer, 2, true, true)},
    Named{"ULONG", fixed(Encoding::integer, 4, false, false)},
    Named{"LONG", fixed(Encoding::integer, 4, false, true)},
    Named{"UINT4", fixed(Encoding::integer, 4, true, false)},
    Named{"INT4", fixed(Encoding::integer, 4, true, true)},
    Named{"BOOL", fixed(Encoding::boolean, 1, false)},
    Named{"BOOL2", fixed(Encoding::boolean, 2, false)},
    Named{"BOOL4", fixed(Encoding::boolean, 4, false)},
    Named{"BOOL8", fixed(Encoding::flags8, 1, false)},
    Named{"SecNano", fixed(Encoding::sec_nano, 8, false)},
    Named{"NSec", fixed(Encoding::sec_nano, 8, true)},
};

// "ASCII(n)" with 1 <= n <= kMaxTextField.
std::optional<FieldType> text_type(std::string_view word) {
    constexpr std::string_view kOpen = "ASCII(";
    // Needs at least one character between "ASCII(" and ")": "ASCII()" is 7 characters, which is
    // kOpen.size() + 1, so it is refused, while "ASCII(5)" has 8 and goes on.
    if (word.size() <= kOpen.size() + 1 || word.substr(0, kOpen.size()) != kOpen ||
        word.back() != ')') {
        return std::nullopt;
    }
    // The characters between the parentheses: for "ASCII(12)", 9 characters long, this is
    // substr(6, 2), giving "12".
    const std::string_view digits = word.substr(kOpen.size(), word.size() - kOpen.size() - 1);
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars into an unsigned type takes no sign and no space. The end check refuses trailing
    // characters such as "12a", an overflowing count fails through ec, and both 0 and counts above
    // kMaxTextField are refused.
    if (ec != std::errc() || end != digits.data() + digits.size() || n == 0 || n > kMaxTextField) {
        return std::nullopt;
    }
    return FieldType{Encoding::text, n, false, false};
}

}  // namespace

// A linear scan in table order; the first equal word wins.
std::optional<FieldType> field_type_of(std::string_view word) {
    for (const Named& n : kTypes) {
        if (n.word == word) return n.type;
    }
    return text_type(word);
}

ColumnMeta::Kind column_kind_of(const FieldType& t) {
    switch (t.encoding) {
        case Encoding::text:
        // flags8 is shown as its eight-character text, so its column holds text, not a number.
        case Encoding::flags8:
            return ColumnMeta::Kind::text;
        case Encoding::sec_nano:
            return ColumnMeta::Kind::timestamp;
        default:
            return ColumnMeta::Kind::number;
    }
}

// Integers of size 1 and 2 map to 8- and 16-bit storage; any other size is taken as 32-bit. Any
// encoding not listed, float64 among them, gets real64.
ColumnMeta::Storage storage_of(const FieldType& t) {
    using S = ColumnMeta::Storage;
    switch (t.encoding) {
        case Encoding::float32:
        case Encoding::fp2:
            return S::real32;
        case Encoding::boolean:
            return S::boolean;
        case Encoding::integer:
            if (t.size == 1) return t.is_signed ? S::int8 : S::uint8;
            if (t.size == 2) return t.is_signed ? S::int16 : S::uint16;
            return t.is_signed ? S::int32 : S::uint32;
        default:
            return S::real64;
    }
}

}  // namespace flysplit
