// What the outputs say of a column's flags: the summary line from counts worked by hand,
// the flag variables' names, and each flag variable's attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flysplit/layout/layout_file.hpp"
#include "flysplit/qc/flag_text.hpp"

using namespace flysplit;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

FlagPlan plan_of(const std::string& qc) {
    const Layout l = parse_layout(
        "[101]\ncolumns = [\"air_t\", \"rh\"]\nsentinels = [-6999, 6999, 7999]\n[101.qc]\n" + qc,
        "t.toml", ".");
    return plan_flags(l.arrays.at(0));
}

}  // namespace

TEST(FlysplitQcText, SummaryLine) {
    const FlagPlan plan = plan_of(
        "air_t = { gross_range = { fail = [0, 10] }, spike = { suspect = 1, fail = 3 } }\n");
    ArrayFlagger f(plan);
    // air_t: 5, 5, 12, 5, 5, 9, 5, empty, 6999; rh: 1 each row. Spikes |x - (p + n) / 2|:
    // -, 3.5, 7, 3.5, 2, 4, - (next empty); 12 fails the range; aggregate 1 4 4 4 3 4 1 9 4.
    const double air_t[] = {5, 5, 12, 5, 5, 9, 5, kNaN, kNaN};
    const std::uint8_t over[] = {0, 0, 0, 0, 0, 0, 0, 0, 2};
    // The ninth row carries sentinel code 2, so its NaN counts as a sentinel hit (the summary's
    // "sentinel 4: 1") and ends up FAIL, while the eighth row's plain NaN is the only MISSING.
    for (std::size_t i = 0; i < std::size(air_t); ++i) {
        const double cells[] = {air_t[i], 1.0};
        const std::uint8_t sentinel[] = {over[i], 0};
        f.push(static_cast<double>(i), cells, sentinel);
    }
    // Counts are read only after finish, since a row's spike flag waits on the row after it.
    f.finish();
    // Aggregate counts are listed by flag value and name, leaving out flags that were never
    // counted: the worked aggregate 1 4 4 4 3 4 1 9 4 gives GOOD 2, SUSPECT 1, FAIL 5 and MISSING
    // 1, with no UNKNOWN.
    EXPECT_EQ(flag_summary("101", plan.columns[0], f.counts()[0]),
              "qc 101.air_t: 1 GOOD 2, 3 SUSPECT 1, 4 FAIL 5, 9 MISSING 1; gross_range 2: 1, 4: 1; "
              "spike 2: 3, 3: 1, 4: 4; sentinel 4: 1");
    // Per-test lists leave out GOOD and print "-" when nothing else was counted, as for rh, whose
    // nine rows are all good.
    EXPECT_EQ(flag_summary("101", plan.columns[1], f.counts()[1]),
              "qc 101.rh: 1 GOOD 9; sentinel -");
    // A column with zero counts in every flag is summarised as having no values.
    EXPECT_EQ(flag_summary("101", plan.columns[1], FlagCounts{}), "qc 101.rh: no values");
    FlagCounts many;
    // The aggregate counts are for flags 1, 2, 3, 4 and 9 in that order, so this reads GOOD
    // 1,234,567, SUSPECT 1,000 and FAIL 999, with digits grouped by commas.
    many.aggregate = {1234567, 0, 1000, 999, 0};
    EXPECT_EQ(flag_summary("sapflow", plan.columns[1], many),
              "qc sapflow.rh: 1 GOOD 1,234,567, 3 SUSPECT 1,000, 4 FAIL 999; sentinel -");
}

TEST(FlysplitQcText, VariableNames) {
    const FlagPlan plan =
        plan_of("air_t = { spike = { fail = 3 }, gross_range = { fail = [0, 1] } }\n");
    // With no test, the suffix names the aggregate flag variable.
    EXPECT_EQ(flag_variable_suffix(std::nullopt), "_qc");
    EXPECT_EQ(flag_variable_suffix(QcTest::rate_of_change), "_qc_rate_of_change");
    // Gross range comes before spike here although the layout lists spike first, so the order of
    // names does not follow the layout text.
    EXPECT_EQ(ancillary_variables("wx_air_t", plan.columns[0]),
              "wx_air_t_qc wx_air_t_qc_gross_range wx_air_t_qc_spike wx_air_t_qc_sentinel");
    // rh has no tests of its own, yet it still gets an aggregate and a sentinel flag variable.
    EXPECT_EQ(ancillary_variables("wx_rh", plan.columns[1]), "wx_rh_qc wx_rh_qc_sentinel");
}

TEST(FlysplitQcText, FlagVariableAttributes) {
    // The array-wide max_gap_seconds is expected on the spike, rate of change and flat line
    // variables only; a bound of -inf is accepted as a range end.
    const FlagPlan plan = plan_of(
        "max_gap_seconds = 60\nair_t = { gross_range = { fail = [-inf, 50], suspect = [-30, 40] "
        "}, spike = { suspect = 2 }, rate_of_change = { suspect = 0.01 }, flat_line = { "
        "tolerance = 0.01, fail_seconds = 7200 } }\n");
    const FlaggedColumn& c = plan.columns[0];
    using V = std::vector<double>;
    const std::vector<std::int8_t> flag_values{1, 2, 3, 4, 9};
    const std::string meanings = "GOOD UNKNOWN SUSPECT FAIL MISSING";
    auto common = [&](const std::string& what, const std::string& standard) {
        std::vector<FlagAttribute> out{{"long_name", "air_t " + what + " quality flag"}};
        // The sentinel case passes an empty standard name, so that variable has no standard_name
        // attribute.
        if (!standard.empty()) out.push_back({"standard_name", standard});
        out.push_back({"flag_values", flag_values});
        out.push_back({"flag_meanings", meanings});
        return out;
    };
    // Each case holds the test (none for the aggregate), its words in long_name and its standard
    // name, followed by the settings expected after the common attributes; the sentinel case lists
    // 6999 and 7999 but not -6999.
    const struct {
        std::optional<QcTest> test;
        const char* what;
        const char* standard;
        std::vector<FlagAttribute> settings;
    } cases[] = {
        {std::nullopt, "aggregate", "aggregate_quality_flag", {}},
        {QcTest::gross_range,
         "gross range test",
         "gross_range_test_quality_flag",
         {{"fail_range", V{-kInf, 50}}, {"suspect_range", V{-30, 40}}}},
        {QcTest::spike,
         "spike test",
         "spike_test_quality_flag",
         {{"suspect_threshold", V{2}}, {"max_gap_seconds", V{60}}}},
        {QcTest::rate_of_change,
         "rate of change test",
         "rate_of_change_test_quality_flag",
         {{"suspect_threshold", V{0.01}}, {"max_gap_seconds", V{60}}}},
        {QcTest::flat_line,
         "flat line test",
         "flat_line_test_quality_flag",
         {{"tolerance", V{0.01}}, {"fail_seconds", V{7200}}, {"max_gap_seconds", V{60}}}},
        {QcTest::sentinel, "sentinel test", "", {{"sentinel_values", V{6999, 7999}}}},
    };
    for (const auto& k : cases) {
        std::vector<FlagAttribute> expected = common(k.what, k.standard);
        expected.insert(expected.end(), k.settings.begin(), k.settings.end());
        // The attribute lists are compared whole, so their order matters; k.what labels the case
        // that fails.
        EXPECT_EQ(flag_attributes(plan, c, k.test), expected) << k.what;
    }
}
