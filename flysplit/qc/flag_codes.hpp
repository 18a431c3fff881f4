// A value's test results as one small number, its code, and the flag bytes of every code.
// A row of a column costs one code: its flag bytes (aggregate first) are one table entry
// copied into the row, and its counts one histogram cell, expanded into counts by flag and
// test only when asked.
//
// A present value's code holds two bits a test (Result), in QcTest order: gross range bits
// 0-1, spike 2-3, rate of change 4-5, flat line 6-7; its sentinel test is good. A test not
// run leaves its bits 0 (unknown), which never raise the aggregate.
//   gross range good, rate of change suspect -> code 1 | 2 << 4 = 33
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "flysplit/qc/quality_flags.hpp"

namespace flysplit {

using FlagCode = std::uint16_t;
constexpr FlagCode kMissingCode = 256;    // an empty cell or the first sentinel: 9 everywhere
constexpr FlagCode kOverRangeCode = 257;  // another sentinel: 2, and 4 for the sentinel test
constexpr std::size_t kFlagCodes = 258;

constexpr unsigned code_shift(QcTest t) {
    return 2 * static_cast<unsigned>(t);
}
constexpr FlagCode code_of(QcTest t, Result r) {
    return static_cast<FlagCode>(static_cast<unsigned>(r) << code_shift(t));
}

// A column's flag bytes by code, for its tests (in QcTest order): the aggregate, then one
// flag per test, padded to 8 bytes so that a row takes them in one copy.
class FlagBytes {
  public:
    using Bytes = std::array<std::uint8_t, 8>;
    explicit FlagBytes(const std::vector<QcTest>& tests);
    const Bytes& operator[](FlagCode code) const { return bytes_[code]; }
    const Bytes* data() const { return bytes_.data(); }
    const std::vector<QcTest>& tests() const { return tests_; }

  private:
    std::vector<QcTest> tests_;
    std::vector<Bytes> bytes_;  // kFlagCodes
};

}  // namespace flysplit
