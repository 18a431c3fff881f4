// Quality flags as QARTOD gives them, the tests that set them, and how a value's tests make
// its aggregate flag.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace flysplit {

// A flag byte, as written to the outputs.
enum class Flag : std::uint8_t {
    good = 1,
    unknown = 2,  // the test could not be evaluated: no neighbour, a neighbour missing, a gap
    suspect = 3,
    fail = 4,
    missing = 9,  // no value, or the array's first sentinel
};

// The tests, in the order their flags follow a column's aggregate flag.
enum class QcTest : std::uint8_t { gross_range, spike, rate_of_change, flat_line, sentinel };
constexpr std::size_t kQcTests = 5;

struct QcTestName {
    std::string_view name;           // <variable>_qc_<name>
    std::string_view standard_name;  // empty: none
};
constexpr std::array<QcTestName, kQcTests> kQcTestNames{{
    {"gross_range", "gross_range_test_quality_flag"},
    {"spike", "spike_test_quality_flag"},
    {"rate_of_change", "rate_of_change_test_quality_flag"},
    {"flat_line", "flat_line_test_quality_flag"},
    {"sentinel", ""},
}};

constexpr std::array<Flag, 5> kFlags{Flag::good, Flag::unknown, Flag::suspect, Flag::fail,
                                     Flag::missing};
constexpr std::string_view kFlagMeanings = "GOOD UNKNOWN SUSPECT FAIL MISSING";

// The flag's place in kFlags (for counts by flag).
//   flag_index(Flag::good) == 0   flag_index(Flag::missing) == 4
constexpr std::size_t flag_index(Flag f) {
    return f == Flag::missing ? 4 : static_cast<std::size_t>(f) - 1;
}

// A test's result on a present value, in order of weight: the worst of a value's results is
// their largest. Two bits each in a value's code (flag_codes.hpp).
enum class Result : std::uint8_t { unknown = 0, good = 1, suspect = 2, fail = 3 };

//   flag_of(Result::unknown) == Flag::unknown   flag_of(Result::fail) == Flag::fail
constexpr Flag flag_of(Result r) {
    constexpr std::array<Flag, 4> flags{Flag::unknown, Flag::good, Flag::suspect, Flag::fail};
    return flags[static_cast<std::size_t>(r)];
}

// The worse of two test flags of a present value: fail over suspect over good over unknown
// (a test that ran says more than one that could not).
//   worse(good, unknown) == good   worse(suspect, fail) == fail   worse(unknown, unknown) ==
//   unknown
constexpr Flag worse(Flag a, Flag b) {
    auto rank = [](Flag f) { return f == Flag::unknown ? 0 : static_cast<int>(f); };
    return rank(a) >= rank(b) ? a : b;
}

}  // namespace flysplit
