// What the outputs say of a column's flags: its summary line, and the names and attributes
// of its flag variables, so that a writer only writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "flysplit/qc/array_flagger.hpp"

namespace flysplit {

// The counts of a column's flags in one line: the aggregate's flags that occur, by value and
// meaning, then per test its flags other than good and missing (the ones worth a look), "-"
// when it gave none; numbers grouped by thousands.
//   qc 101.air_t: 1 GOOD 9,812, 3 SUSPECT 12, 4 FAIL 3, 9 MISSING 5; gross_range 4: 3;
//   spike 2: 2, 3: 12; rate_of_change -; sentinel -
// (one line; a column without rows: "qc 101.air_t: no values").
std::string flag_summary(std::string_view array, const FlaggedColumn& c, const FlagCounts& n);

// The flag variable of a column's aggregate (no test) or of one test: "_qc", "_qc_spike".
std::string flag_variable_suffix(std::optional<QcTest> test);

// The data variable's ancillary_variables: its aggregate, then each test's flag variable.
//   "air_t", tests gross_range, spike -> "air_t_qc air_t_qc_gross_range air_t_qc_spike"
std::string ancillary_variables(std::string_view variable, const FlaggedColumn& c);

using FlagAttributeValue = std::variant<std::string, std::vector<double>, std::vector<std::int8_t>>;
struct FlagAttribute {
    std::string name;
    FlagAttributeValue value;
    friend bool operator==(const FlagAttribute&, const FlagAttribute&) = default;
};

// The attributes of a flag variable, in the order to write them: long_name, standard_name
// (where QARTOD's test has one), flag_values (bytes 1, 2, 3, 4, 9), flag_meanings, then the
// test's settings: gross_range fail_range and suspect_range ([low, high], either infinite);
// spike suspect_threshold and fail_threshold; rate_of_change suspect_threshold (units per
// second); flat_line tolerance, suspect_seconds and fail_seconds; sentinel sentinel_values;
// and max_gap_seconds for the tests that look at neighbours, when the array has one. A
// setting the layout leaves out is left out.
//   column air_t, spike { suspect = 2 } ->
//   long_name "air_t spike test quality flag", standard_name "spike_test_quality_flag",
//   flag_values [1 2 3 4 9], flag_meanings "GOOD UNKNOWN SUSPECT FAIL MISSING",
//   suspect_threshold [2]
std::vector<FlagAttribute> flag_attributes(const FlagPlan& plan, const FlaggedColumn& c,
                                           std::optional<QcTest> test);

}  // namespace flysplit
