/*
 * Builds, for one column's tests, the flag bytes of each of the kFlagCodes codes: the aggregate
 * first, then one flag per test, read from the code's two-bit fields.
 */
#include "flysplit/qc/flag_codes.hpp"

#include <algorithm>

namespace flysplit {

namespace {

Result result_in(FlagCode code, QcTest t) {
    if (t == QcTest::sentinel) return code == kOverRangeCode ? Result::fail : Result::good;
    // An over-range code carries no fields to read, so every test other than the sentinel test is
    // unknown.
    if (code == kOverRangeCode) return Result::unknown;
    return static_cast<Result>((code >> code_shift(t)) & 3U);
}

}  // namespace

FlagBytes::FlagBytes(const std::vector<QcTest>& tests) : tests_(tests), bytes_(kFlagCodes) {
    for (std::size_t code = 0; code < kFlagCodes; ++code) {
        Bytes& b = bytes_[code];
        if (code == kMissingCode) {
            std::fill_n(b.begin(), tests.size() + 1, static_cast<std::uint8_t>(Flag::missing));
            continue;
        }
        // The aggregate is the highest Result, with unknown lowest: code 33 with gross range and
        // rate of change gives good and suspect, so suspect.
        Result worst = Result::unknown;
        for (std::size_t i = 0; i < tests.size(); ++i) {
            const Result r = result_in(static_cast<FlagCode>(code), tests[i]);
            worst = std::max(worst, r);
            b[1 + i] = static_cast<std::uint8_t>(flag_of(r));
        }
        b[0] = static_cast<std::uint8_t>(flag_of(worst));
    }
}

}  // namespace flysplit
