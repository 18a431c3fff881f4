/*
 * Turns a field's raw bytes into a double and, for finite numbers, the text a CSV writer copies.
 * number_field picks a helper by encoding; each helper writes its text into caller-given room and
 * points `text` at it, so that text lives only as long as the room. Flags come from a table built
 * at compile time, and text fields are views into the record bytes themselves.
 */
#include "flysplit/read/binary/field_value.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "flysplit/read/binary/binary_bytes.hpp"
#include "flysplit/text/decimal_text.hpp"
#include "flysplit/text/float32_text.hpp"
#include "flysplit/text/shortest.hpp"

namespace flysplit {

namespace {

constexpr std::uint16_t kFp2Nan = 0x9FFE;
constexpr std::uint16_t kFp2MinusInf = 0x9FFF;
constexpr std::uint16_t kFp2PlusInf = 0x1FFF;
// Indexed by the two bits of decimal places, so indices 0 to 3 cover every word.
constexpr double kPow10[4] = {1.0, 10.0, 100.0, 1000.0};

struct Fp2 {
    bool negative;
    int places;
    std::uint32_t magnitude;
};

// Bit 15 is the sign, bits 13-14 the places, bits 0-12 the magnitude. The sign is dropped when the
// magnitude is 0, so no -0 comes out. For example, 0x2005 gives places 1 and magnitude 5, which is
// 0.5.
constexpr Fp2 fp2_parts(std::uint16_t w) {
    const std::uint32_t magnitude = w & 0x1FFFU;
    return {(w & 0x8000U) != 0 && magnitude != 0, (w >> 13) & 0x3, magnitude};
}

// Eight characters per byte value.
constexpr std::array<char, 256 * 8> make_flags() {
    // Byte b's bit k is stored at t[b * 8 + k], so bit 0 comes first: b = 6 gives "01100000".
    std::array<char, 256 * 8> t{};
    for (std::size_t b = 0; b < 256; ++b) {
        for (std::size_t bit = 0; bit < 8; ++bit) t[b * 8 + bit] = (b >> bit) & 1 ? '1' : '0';
    }
    return t;
}
constexpr std::array<char, 256 * 8> kFlags = make_flags();

std::string_view written(char* room, char* end) {
    return {room, static_cast<std::size_t>(end - room)};
}

// The value of the float's shortest text: the same cell as that text in a table file.
double float32_field(float f, char* room, std::string_view& text) {
    // Non-finite values come back widened and get no text. Otherwise the writer fills in v along
    // with the text, so the value and the text come from the same call.
    if (!std::isfinite(f)) return f;
    double v = 0;
    text = written(room, write_float32_shortest(f, room, v));
    return v;
}

double float64_field(double d, char* room, std::string_view& text) {
    if (std::isfinite(d)) text = written(room, write_shortest(d, room));
    return d;
}

// The text is built from the magnitude and an exponent of -places, so it is the exact decimal and
// not the rounded double. The three special words decode to non-finite values and get no text.
double fp2_field(std::uint16_t w, char* room, std::string_view& text) {
    const double v = fp2_value(w);
    if (std::isfinite(v)) {
        const Fp2 f = fp2_parts(w);
        text = written(room, write_decimal(room, f.negative, f.magnitude, -f.places));
    }
    return v;
}

double integer_text(std::int64_t v, char* room, std::string_view& text) {
    // to_chars returns the end of what it wrote, which gives the text's length. The double is
    // exact for any value of a field of up to 4 bytes.
    text = written(room, std::to_chars(room, room + kDecimalTextMax, v).ptr);
    return static_cast<double>(v);
}

// A boolean is true when any of its bytes is nonzero: BOOL4 00 00 01 00 gives -1.
bool any_byte(const std::uint8_t* p, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (p[i] != 0) return true;
    }
    return false;
}

}  // namespace

double fp2_value(std::uint16_t w) {
    // The special words must be tested before the parts are taken; otherwise their bits would
    // decode as ordinary magnitudes.
    if (w == kFp2Nan) return std::numeric_limits<double>::quiet_NaN();
    if (w == kFp2MinusInf) return -std::numeric_limits<double>::infinity();
    if (w == kFp2PlusInf) return std::numeric_limits<double>::infinity();
    const Fp2 f = fp2_parts(w);
    // magnitude / 10^places, one correctly rounded division: the double nearest the decimal.
    const double v = static_cast<double>(f.magnitude) / kPow10[f.places];
    return f.negative ? -v : v;
}

std::int64_t integer_field(const std::uint8_t* p, const FieldType& t) {
    // Sizes 1 and 2 are read as such; any other size is read as 4 bytes. A single byte has no byte
    // order.
    switch (t.size) {
        case 1:
            // The int8 cast sign-extends: byte 0xFF gives -1 when signed and 255 when unsigned.
            return t.is_signed ? static_cast<std::int8_t>(p[0]) : p[0];
        case 2: {
            const std::uint16_t v = load_u16(p, t.big_endian);
            return t.is_signed ? static_cast<std::int16_t>(v) : v;
        }
        default: {
            const std::uint32_t v = load_u32(p, t.big_endian);
            // Both arms as int64: a common type of int32 and uint32 would be unsigned.
            return t.is_signed ? std::int64_t{static_cast<std::int32_t>(v)} : std::int64_t{v};
        }
    }
}

double number_field(const std::uint8_t* p, const FieldType& t, char* room, std::string_view& text) {
    // text is cleared first, so non-finite values and the encodings without a number are left with
    // no text.
    text = {};
    switch (t.encoding) {
        case Encoding::float32:
            return float32_field(load_float(p, t.big_endian), room, text);
        case Encoding::float64:
            return float64_field(load_double(p, t.big_endian), room, text);
        case Encoding::fp2:
            // FP2 is always read big-endian, whatever the type's big_endian says.
            return fp2_field(load_u16(p, true), room, text);
        case Encoding::integer:
            return integer_text(integer_field(p, t), room, text);
        case Encoding::boolean:
            return integer_text(any_byte(p, t.size) ? -1 : 0, room, text);
        default:
            // Text, flags8 and sec_nano are not numbers, so they get NaN here.
            return std::numeric_limits<double>::quiet_NaN();
    }
}

std::string_view flags_text(std::uint8_t b) {
    return {kFlags.data() + std::size_t{b} * 8, 8};
}

std::string_view text_field(const std::uint8_t* p, std::uint32_t n) {
    // memchr looks at no more than n bytes. With no NUL, all n bytes are the text. The view points
    // into the record bytes and stays valid only as long as they do.
    const void* nul = std::memchr(p, 0, n);
    const auto len = nul != nullptr
                         ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p)
                         : std::size_t{n};
    return {reinterpret_cast<const char*>(p), len};
}

}  // namespace flysplit
