// Loads of the integers and floats of binary table files from unaligned bytes, in either
// byte order.  load_u32({0x57, 0x3E, 0xF8, 0x43}, false) == 0x43F83E57
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace flysplit {

inline std::uint16_t load_u16(const std::uint8_t* p, bool big_endian) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return big_endian ? __builtin_bswap16(v) : v;
}

inline std::uint32_t load_u32(const std::uint8_t* p, bool big_endian) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return big_endian ? __builtin_bswap32(v) : v;
}

inline std::uint64_t load_u64(const std::uint8_t* p, bool big_endian) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return big_endian ? __builtin_bswap64(v) : v;
}

inline float load_float(const std::uint8_t* p, bool big_endian) {
    return std::bit_cast<float>(load_u32(p, big_endian));
}

inline double load_double(const std::uint8_t* p, bool big_endian) {
    return std::bit_cast<double>(load_u64(p, big_endian));
}

static_assert(std::endian::native == std::endian::little, "loads assume a little-endian host");

}  // namespace flysplit
