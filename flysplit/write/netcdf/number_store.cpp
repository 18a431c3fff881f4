#include "flysplit/write/netcdf/number_store.hpp"

#include <netcdf.h>

#include <cmath>
#include <limits>

namespace flysplit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct IntegerType {
    int nc_type;
    std::size_t width;
    double min, max;
    std::int64_t default_fill;
};

constexpr IntegerType kByte{NC_BYTE, 1, -128, 127, NC_FILL_BYTE};
constexpr IntegerType kUbyte{NC_UBYTE, 1, 0, 255, NC_FILL_UBYTE};
constexpr IntegerType kShort{NC_SHORT, 2, -32768, 32767, NC_FILL_SHORT};
constexpr IntegerType kUshort{NC_USHORT, 2, 0, 65535, NC_FILL_USHORT};
constexpr IntegerType kInt{NC_INT, 4, -2147483648.0, 2147483647.0, NC_FILL_INT};
constexpr IntegerType kUint{NC_UINT, 4, 0, 4294967295.0, NC_FILL_UINT};
constexpr IntegerType kInt64{NC_INT64, 8, -9223372036854775808.0, 9223372036854775807.0,
                             NC_FILL_INT64};

// The values an integer field can hold, and the types that may store it, narrowest first.
struct IntegerField {
    double min, max;
    IntegerType own, wider;
};

IntegerField field_of(ColumnMeta::Storage s) {
    using S = ColumnMeta::Storage;
    switch (s) {
        case S::boolean:
            return {-1, 0, kByte, kByte};
        case S::int8:
            return {kByte.min, kByte.max, kByte, kShort};
        case S::uint8:
            return {kUbyte.min, kUbyte.max, kUbyte, kShort};
        case S::int16:
            return {kShort.min, kShort.max, kShort, kInt};
        case S::uint16:
            return {kUshort.min, kUshort.max, kUshort, kInt};
        case S::int32:
            return {kInt.min, kInt.max, kInt, kInt64};
        default:
            return {kUint.min, kUint.max, kUint, kInt64};
    }
}

NumberStore integer_store(const IntegerType& t, std::int64_t fill) {
    NumberStore s;
    s.kind = NumberStore::Kind::integer;
    s.nc_type = t.nc_type;
    s.width = t.width;
    s.int_fill = fill;
    // Exclusive bounds: the type's range, one past each end.
    s.low = t.min - 1.0;
    s.high = t.max + 1.0;
    return s;
}

bool whole_in(double v, const IntegerType& t) {
    return v == std::trunc(v) && v >= t.min && v <= t.max;
}

// The first of the field's own type and the wider one with a fill value: the first
// sentinel (any value equal to it is missing anyway), or the type's default fill when no
// value of the field can take it.
NumberStore integer_for(ColumnMeta::Storage storage, const std::vector<double>& sentinels) {
    const IntegerField f = field_of(storage);
    for (const IntegerType& t : {f.own, f.wider}) {
        if (!sentinels.empty() && whole_in(sentinels.front(), t)) {
            return integer_store(t, static_cast<std::int64_t>(sentinels.front()));
        }
        const auto d = static_cast<double>(t.default_fill);
        if (d < f.min || d > f.max) return integer_store(t, t.default_fill);
    }
    return integer_store(kInt64, NC_FILL_INT64);  // not reached: every wider type has room
}

}  // namespace

NumberStore store_for(ColumnMeta::Storage storage, const std::vector<double>& sentinels) {
    const double first = sentinels.empty() ? kNaN : sentinels.front();
    NumberStore s;
    switch (storage) {
        case ColumnMeta::Storage::real64:
            s.fill = first;
            return s;
        case ColumnMeta::Storage::real32:
            s.kind = NumberStore::Kind::real32;
            s.nc_type = NC_FLOAT;
            s.width = 4;
            // A sentinel no float is equal to marks nothing in a float field.
            s.fill = static_cast<double>(static_cast<float>(first)) == first ? first : kNaN;
            return s;
        default:
            return integer_for(storage, sentinels);
    }
}

NumberStore word_store(const std::vector<double>& sentinels) {
    NumberStore s = integer_store(kInt, NC_FILL_INT);
    const double first = sentinels.empty() ? kNaN : sentinels.front();
    if (first == std::trunc(first) && std::abs(first) < 2e9) {
        s.int_fill = static_cast<std::int64_t>(first);
    }
    // A word's bits are those of a whole number well inside 32 bits.
    s.low = -2e9;
    s.high = 2e9;
    return s;
}

NumberStore record_store() {
    NumberStore s = integer_store(kInt64, NC_FILL_INT64);
    s.fill_attribute = false;
    return s;
}

void NumberCells::put_integer(unsigned char* at, double cell) const {
    const NumberStore& s = *store_;
    const std::int64_t v =
        cell > s.low && cell < s.high ? static_cast<std::int64_t>(cell) : s.int_fill;
    // The low bytes of the two's complement are those of every narrower type, signed or not.
    const auto u = static_cast<std::uint64_t>(v);
    switch (s.width) {
        case 1: {
            const auto b = static_cast<std::uint8_t>(u);
            std::memcpy(at, &b, 1);
            return;
        }
        case 2: {
            const auto b = static_cast<std::uint16_t>(u);
            std::memcpy(at, &b, 2);
            return;
        }
        case 4: {
            const auto b = static_cast<std::uint32_t>(u);
            std::memcpy(at, &b, 4);
            return;
        }
        default:
            std::memcpy(at, &u, 8);
    }
}

}  // namespace flysplit
