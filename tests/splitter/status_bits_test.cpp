// The status words of ID 205 lines expanded into bits: STATUS_C, which shifts, gives for
// every word what status_bit gives bit by bit from remainders.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "splitter/line_decode.hpp"
#include "splitter/run_state.hpp"

namespace {

// Each of the kStatusBits slots is first set to -7, so any slot that STATUS_C writes past n shows
// up as a mismatch. Bit i, counted from 1, must land in bits[i - 1] and equal status_bit(word, i).
void expect_bits_of(std::int32_t word, int n) {
    std::int32_t bits[splitter::kStatusBits];
    for (std::int32_t& b : bits) b = -7;
    splitter::STATUS_C(word, bits, n);
    for (int i = 1; i <= splitter::kStatusBits; ++i) {
        const std::int32_t want = i <= n ? splitter::status_bit(word, i) : -7;
        ASSERT_EQ(bits[i - 1], want) << "word " << word << ", bit " << i << " of " << n;
    }
}

TEST(StatusBits, ShiftsGiveTheBitsOfRemainders) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Zero, small negatives, the values on each side of 2048 and 4096, and both int32 limits, each
    // tried with every count n from 0 to kStatusBits.
    const std::int32_t words[] = {0,    1,    5,     -1,    -5,    2047, 2048,
                                  4095, 4096, 12345, -4096, 65535, kMax, kMin};
    for (std::int32_t w : words) {
        for (int n = 0; n <= splitter::kStatusBits; ++n) expect_bits_of(w, n);
    }
}

TEST(StatusBits, RandomWordsGiveTheBitsOfRemainders) {
    // The fixed seed gives the same words on every run, so a failure can be repeated.
    std::mt19937 gen(205);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    std::uniform_int_distribution<std::int32_t> small(-5000, 5000);
    for (int k = 0; k < 20000; ++k) {
        expect_bits_of(any(gen), splitter::kStatusBits);
        // k % (kStatusBits + 1) cycles n through 0 to kStatusBits over the small words.
        expect_bits_of(small(gen), k % (splitter::kStatusBits + 1));
    }
}

}  // namespace
