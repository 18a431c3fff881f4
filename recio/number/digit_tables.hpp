// Tables shared by the number edits: powers of ten and the two-digit texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace recio::detail {

// 10^0 .. 10^19, all the powers of ten that fit in 64 bits.
inline constexpr auto kPow10 = [] {
    std::array<std::uint64_t, 20> table{};
    std::uint64_t p = 1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = p;
        if (i + 1 < table.size()) p *= 10;
    }
    return table;
}();

// "00" "01" ... "99", for writing two digits at a time.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

}  // namespace recio::detail
