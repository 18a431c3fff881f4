// The quality flags of an array's values: each test on a table of cases worked by hand
// (edges, gaps, missing neighbours, one-sided ranges, infinities, the first and the last
// value), sentinels as flags, the aggregate rule, the plan of flag bytes, the counts, and
// the streaming flat line against a direct computation of every span on random series.
#include "flysplit/qc/array_flagger.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "flysplit/layout/layout_file.hpp"

using namespace flysplit;

namespace {

// kNaN marks a row with no time or an empty cell. kInf gives infinite values and the open side of
// a one-sided range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of column x, as the flagger is fed it.
struct Sample {
    double t = kNaN;  // seconds; NaN: the row has no time
    double v = kNaN;  // NaN: an empty cell
    // 0 when the cell held no sentinel. Otherwise it is which of the layout's sentinels the cell
    // held, counted from 1. The tests read 1 as missing and 2 or 3 as over range, each with v left
    // NaN.
    std::uint8_t sentinel = 0;
};

// The one array of a layout whose column x has the tests `tests`.
ArrayLayout array_testing(const std::string& tests, const std::string& extra = "") {
    // extra goes into the [1.qc] table ahead of x; max_gap_seconds is given there. The three
    // sentinels give the sentinel test over-range values to flag.
    Layout l = parse_layout("[1]\ncolumns = [\"x\"]\nsentinels = [-6999, 6999, 7999]\n[1.qc]\n" +
                                extra + "x = " + tests + "\n",
                            "t.toml", ".");
    return l.arrays.at(0);
}

// Every row's flag bytes, in row order.
std::vector<std::vector<std::uint8_t>> flag_rows(const ArrayLayout& a,
                                                 const std::vector<Sample>& rows) {
    // push takes a row's time, a span of its cell values and a span of its sentinel marks. It
    // returns how many rows now have their flags, and flags(0) to flags(ready - 1) then give them
    // in row order. Rows may wait, since a spike needs the next value, and finish releases the
    // rest.
    ArrayFlagger f(plan_flags(a));
    std::vector<std::vector<std::uint8_t>> out;
    auto take = [&](std::size_t ready) {
        for (std::size_t i = 0; i < ready; ++i)
            out.emplace_back(f.flags(i).begin(), f.flags(i).end());
    };
    for (const Sample& s : rows) {
        const double cell = s.v;
        take(f.push(s.t, {&cell, 1}, {&s.sentinel, 1}));
    }
    // Without finish, the rows still held would be missing from out.
    take(f.finish());
    return out;
}

// One test's flags of column x, row by row, as digits: "2139".
std::string test_flags(const ArrayLayout& a, QcTest t, const std::vector<Sample>& rows) {
    // A column's bytes start with its aggregate, followed by one byte for each test it runs.
    // slot(t) is the index of that test's byte in the row.
    const std::size_t slot = plan_flags(a).columns.at(0).slot(t);
    std::string out;
    for (const auto& r : flag_rows(a, rows)) out += std::to_string(r[slot]);
    return out;
}

std::string aggregate_flags(const ArrayLayout& a, const std::vector<Sample>& rows) {
    std::string out;
    // x is the only flagged column and its offset is 0, so its aggregate is byte 0.
    for (const auto& r : flag_rows(a, rows)) out += std::to_string(r[0]);
    return out;
}

// Values a second apart from t = 0.
std::vector<Sample> every_second(const std::vector<double>& values) {
    std::vector<Sample> out;
    // out.size() before the push is the row's index, so the times run 0, 1, 2 seconds.
    for (double v : values) out.push_back({static_cast<double>(out.size()), v});
    return out;
}

struct Case {
    const char* what;
    std::vector<Sample> rows;
    // One digit per row, the value of the flag byte: 1 good, 2 not evaluated, 3 suspect, 4 fail, 9
    // missing.
    const char* flags;
};

void expect_cases(const ArrayLayout& a, QcTest t, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // kQcTestNames gives the test's name for the failure message.
        EXPECT_EQ(test_flags(a, t, c.rows), c.flags)
            << kQcTestNames[std::size_t(t)].name << ": " << c.what;
    }
}

}  // namespace

TEST(FlysplitQcFlags, GrossRange) {
    // Range edges count as inside. With fail [-40, 50] and suspect [-30, 40], -40 lies outside
    // only the suspect range and gets 3, while -30 and 40 get 1. Infinities lie outside both
    // ranges, and an empty cell is missing.
    const ArrayLayout both =
        array_testing("{ gross_range = { fail = [-40, 50], suspect = [-30, 40] } }");
    // A bound of -inf or inf leaves one side open. -inf itself lies inside [-inf, 50], and inf
    // lies inside [0, inf].
    const ArrayLayout below = array_testing("{ gross_range = { fail = [-inf, 50] } }");
    const ArrayLayout above = array_testing("{ gross_range = { suspect = [0, inf] } }");
    expect_cases(both, QcTest::gross_range,
                 {{"edges are inside", every_second({-40, -30, 40, 50}), "3113"},
                  {"past the edges", every_second({-40.5, -30.5, 40.5, 50.5}), "4334"},
                  {"infinities and an empty cell", every_second({kInf, -kInf, kNaN, 0}), "4491"}});
    expect_cases(below, QcTest::gross_range,
                 {{"one-sided, no low bound", every_second({-kInf, -1e308, 50, 50.001}), "1114"}});
    expect_cases(above, QcTest::gross_range,
                 {{"one-sided suspect", every_second({-0.1, 0, kInf, -kInf}), "3113"}});
}

TEST(FlysplitQcFlags, Spike) {
    // With max_gap_seconds = 10, a neighbour more than 10 s away is not used: the 9 at 100 s is
    // not evaluated. Its neighbour at 101 s then gets |0 - 4.5| = 4.5, which is suspect. Rows
    // exactly 10 s apart still count as neighbours.
    const ArrayLayout a =
        array_testing("{ spike = { suspect = 2, fail = 5 } }", "max_gap_seconds = 10\n");
    const ArrayLayout fail_only = array_testing("{ spike = { fail = 5 } }");
    // A threshold is passed only when it is exceeded: 2 at suspect 2 stays good, and 5 at fail 5
    // is suspect. In {0, 2, 0, 5, -5} the third value gives |0 - 3.5| = 3.5, suspect, and the
    // fourth |5 + 2.5| = 7.5, fail. Neighbours of +inf and -inf give NaN, so the value is not
    // evaluated. 1.7e308 + 1.7e308 would overflow a double, yet the middle value is good.
    expect_cases(
        a, QcTest::spike,
        {
            // |x - (p + n) / 2|: 1.5, 3, 1.5; the first and the last value are not evaluated.
            {"first, middle and last", every_second({1, 1, 4, 1, 1}), "21312"},
            {"at suspect", every_second({0, 2, 0}), "212"},
            {"at fail", every_second({0, 5, 0}), "232"},
            {"both neighbours count", every_second({0, 2, 0, 5, -5}), "21342"},
            {"above fail", every_second({0, 10.01, 0}), "242"},
            {"a single value", every_second({3}), "2"},
            {"missing neighbours", every_second({1, kNaN, 1, 1, 1}), "29212"},
            {"a gap", {{0, 0}, {1, 0}, {100, 9}, {101, 0}, {102, 0}}, "22232"},
            {"at the gap's length", {{0, 0}, {10, 9}, {20, 0}}, "242"},
            {"no time with a gap length", {{0, 0}, {kNaN, 9}, {2, 0}}, "222"},
            {"time going back is a gap", {{10, 0}, {5, 9}, {6, 0}}, "222"},
            {"an over-range neighbour", {{0, 0}, {1, kNaN, 2}, {2, 0}, {3, 0}}, "2222"},
            {"infinite neighbours of both signs", every_second({kInf, 0, -kInf}), "222"},
            {"an infinite value", every_second({0, kInf, 0}), "242"},
            {"values near the largest double", every_second({1.7e308, 1.7e308, 1.7e308}), "212"},
        });
    // With fail only there is no suspect flag: 4.9 is good and 5.1 fails. Without max_gap_seconds
    // no distance between rows is a gap.
    expect_cases(fail_only, QcTest::spike,
                 {{"no suspect threshold", every_second({0, 4.9, 0, 5.1, 0}), "21142"},
                  {"no gap without max_gap_seconds", {{0, 0}, {1000, 9}, {1e6, 0}}, "242"}});
}

TEST(FlysplitQcFlags, RateOfChange) {
    const ArrayLayout a =
        array_testing("{ rate_of_change = { suspect = 0.5 } }", "max_gap_seconds = 10\n");
    // The rate is the change divided by the seconds between the rows, and it is flagged only above
    // 0.5. 1.9 over 4 s is 0.475, good; 2.2 over the next 4 s is 0.55, suspect. Each of these rows
    // is not evaluated: one at the same time as the row before, one going back in time, one
    // without a time, one after a missing or over-range value, and one more than 10 s on. inf
    // after 0 is suspect. inf after inf gives NaN and is not evaluated, and -inf after inf is
    // suspect.
    expect_cases(a, QcTest::rate_of_change,
                 {
                     // |x - p| / (t - t_p): 0.5, 1.1 (suspect), 0 after 2 s.
                     {"first value, edge, above", {{0, 0}, {1, 0.5}, {2, 1.6}, {4, 1.6}}, "2131"},
                     {"per second, not per row", {{0, 0}, {4, 1.9}, {8, 4.1}}, "213"},
                     {"the same time twice", {{0, 0}, {0, 5}}, "22"},
                     {"time going back", {{5, 0}, {4, 0}}, "22"},
                     {"no time", {{0, 0}, {kNaN, 0}, {2, 0}}, "222"},
                     {"a missing value", {{0, 0}, {1, kNaN}, {2, 9}, {3, 9}}, "2921"},
                     {"a gap", {{0, 0}, {20, 1}, {21, 1}}, "221"},
                     {"after an over-range value", {{0, 0}, {1, kNaN, 3}, {2, 0}}, "222"},
                     {"infinities", every_second({0, kInf, kInf, -kInf}), "2323"},
                 });
}

TEST(FlysplitQcFlags, FlatLine) {
    // A row's span reaches back over earlier rows whose values lie within the tolerance of its own
    // value, each row joined in time to the next. The flag is 3 past suspect_seconds and 4 past
    // fail_seconds. In the first case all values lie within 0.1 of 5, so the row at 90 s is
    // suspect, the row at 120 s is still suspect, and the row at 150 s fails.
    const ArrayLayout a = array_testing(
        "{ flat_line = { tolerance = 0.1, suspect_seconds = 60, fail_seconds = 120 } }",
        "max_gap_seconds = 45\n");
    // With no max_gap_seconds, no step forward in time is a gap. Tolerance 0 needs equal values.
    const ArrayLayout no_gap = array_testing("{ flat_line = { tolerance = 0, fail_seconds = 2 } }");
    auto every_30 = [](const std::vector<double>& values) {
        std::vector<Sample> out;
        for (double v : values) out.push_back({30.0 * static_cast<double>(out.size()), v});
        return out;
    };
    // The slow drift fails because 5.16 is 0.16 from 5, so no span passes 30 s. A missing value
    // gives 9 and an over-range value 2. Each ends the span, as do the 90 s jump past
    // max_gap_seconds = 45, a row without time, and a time going back.
    expect_cases(
        a, QcTest::flat_line,
        {
            // Spans of 0, 30, 60, 90, 120, 150 s; a jump starts over.
            {"longer and longer", every_30({5, 5.05, 4.98, 5, 5, 5, 7}), "1113341"},
            {"back and forth within the tolerance", every_30({5, 5.08, 5, 5.08, 5}), "11133"},
            {"a slow drift is no flat line", every_30({5, 5.08, 5.16, 5.24, 5.32}), "11111"},
            {"a missing value ends the span", every_30({5, 5, 5, kNaN, 5, 5, 5, 5}), "11191113"},
            {"an over-range value ends the span",
             {{0, 5}, {30, 5}, {60, 5}, {90, 5, 2}, {120, 5}, {150, 5}},
             "111211"},
            {"a gap ends the span",
             {{0, 5}, {30, 5}, {60, 5}, {150, 5}, {180, 5}, {210, 5}},
             "111111"},
            {"no time", {{0, 5}, {30, 5}, {kNaN, 5}, {90, 5}, {120, 5}}, "11211"},
            {"time going back", {{0, 5}, {30, 5}, {60, 5}, {40, 5}, {70, 5}}, "11111"},
            {"equal infinities stay flat", every_30({kInf, kInf, kInf, kInf, kInf}), "11133"},
        });
    // After 1.0000001 the span starts over. Rows at the same time stay joined: the fourth equal
    // value is 2.5 s from the first, past fail_seconds = 2.
    expect_cases(no_gap, QcTest::flat_line,
                 {{"tolerance 0", every_second({1, 1, 1, 1, 1.0000001, 1.0000001}), "111411"},
                  {"the same time twice", {{0, 1}, {0, 1}, {2, 1}, {2.5, 1}}, "1114"}});
    // Two values exactly twice the tolerance apart are both within the tolerance of the
    // value between them: a span may hold both. A hair farther, none may.
    const ArrayLayout half = array_testing(
        "{ flat_line = { tolerance = 0.5, suspect_seconds = 60, fail_seconds = 120 } }");
    // Each earlier row is compared only with the current row's value. So the 1 and the 2 both lie
    // within 0.5 of the first 1.5, and at 90 s the span reaches back to 0 s, while 2.0000001 stops
    // it at 60 s. In the last case 1.6 reaches back over all three 2s. Each 1.2 stops at the 2 at
    // 60 s, so its span starts at 90 s.
    expect_cases(half, QcTest::flat_line,
                 {{"twice the tolerance apart, then between", every_30({1, 2, 1.5, 1.5, 1.5, 1.5}),
                   "111334"},
                  {"farther than twice the tolerance, then between",
                   every_30({1, 2.0000001, 1.5, 1.5, 1.5, 1.5}), "111113"},
                  {"a run of equal values after a blocker",
                   every_30({3, 1.5, 1.5, 1.5, 1.5, 1.5, 1.2}), "1111334"},
                  {"the latest of a run of equal values blocks",
                   every_30({2, 2, 2, 1.6, 1.2, 1.2, 1.2, 1.2}), "11131133"}});
}

TEST(FlysplitQcFlags, SentinelsAsFlags) {
    // Sentinels -6999 (missing), 6999 and 7999 (over range), as the decoder marks them.
    const ArrayLayout a =
        array_testing("{ gross_range = { fail = [0, 10] }, spike = { fail = 1 } }");
    const std::vector<Sample> rows = {{0, 5}, {1, kNaN, 1}, {2, kNaN, 2}, {3, kNaN, 3}, {4, kNaN}};
    // The sentinel test fails marks 2 and 3 and calls mark 1 and an empty cell missing. Gross
    // range and spike do not evaluate over-range cells and do not use them as neighbours. The
    // aggregate takes the sentinel test's fail over their 2.
    EXPECT_EQ(test_flags(a, QcTest::sentinel, rows), "19449");
    EXPECT_EQ(test_flags(a, QcTest::gross_range, rows), "19229");
    EXPECT_EQ(test_flags(a, QcTest::spike, rows), "29229");
    EXPECT_EQ(aggregate_flags(a, rows), "19449");
    // An array with one sentinel has no over-range values: no sentinel test.
    ArrayLayout one = a;
    // With -6999 as the only sentinel no cell can be over range, so the plan drops the sentinel
    // test. A cell with mark 1 is still missing in the aggregate.
    one.sentinels = {-6999};
    EXPECT_FALSE(plan_flags(one).columns.at(0).runs(QcTest::sentinel));
    EXPECT_EQ(aggregate_flags(one, {{0, 5}, {1, kNaN, 1}, {2, 5}}), "191");
}

TEST(FlysplitQcFlags, AggregateIsTheWorstTestOrMissing) {
    // worse ranks unknown below good, good below suspect, and suspect below fail, so a test that
    // was not evaluated never hides a good one.
    const Flag G = Flag::good, U = Flag::unknown, S = Flag::suspect, F = Flag::fail;
    const struct {
        Flag a, b, worst;
    } rule[] = {{G, U, G}, {U, G, G}, {U, U, U}, {G, S, S}, {S, U, S},
                {S, F, F}, {F, G, F}, {U, F, F}, {G, G, G}};
    for (const auto& r : rule) {
        EXPECT_EQ(worse(r.a, r.b), r.worst) << int(r.a) << " " << int(r.b);
    }
    // Range, spike, rate: the worst of them; a first value's good range over its 2 and 2.
    const ArrayLayout a = array_testing(
        "{ gross_range = { suspect = [0, 10] }, spike = { fail = 5 }, rate_of_change = { "
        "suspect = 20 } }");
    // In {0, -30, 0}, -30 is outside the suspect range and is both a spike of 30 and a rate of 30
    // per second. The last 0 is in range and has no next value for a spike test, but its rate of
    // 30 is suspect.
    const std::vector<Case> cases = {
        {"good range beats not evaluated", every_second({5, 5}), "11"},
        {"suspect range", every_second({11, 11}), "33"},
        {"a failed spike over a good range", every_second({0, 10, 0}), "141"},
        {"a failed spike over a suspect rate", every_second({0, -30, 0}), "143"},
        {"missing is 9 whatever else", every_second({kNaN, 5, kNaN}), "919"},
    };
    for (const Case& c : cases) EXPECT_EQ(aggregate_flags(a, c.rows), c.flags) << c.what;
}

TEST(FlysplitQcFlags, PlanLaysOutFlagBytes) {
    // Array 1 has keep_raw and status bits on w. Array 2 has one sentinel and its qc given inline.
    // Array 3 has neither sentinels nor tests.
    Layout l = parse_layout(
        "[1]\ncolumns = [\"a\", \"b\", \"w\", \"c\"]\ncalibration = { factors = [1, 2, 1, 1], "
        "keep_raw = true }\nstatus = { positions = [3], bits = 2 }\n[1.qc]\nb = { spike = { fail "
        "= 1 }, gross_range = { fail = [0, 1] } }\n[2]\ncolumns = [\"a\", \"b\"]\nsentinels = "
        "[-6999]\nqc = { b = { flat_line = { tolerance = 0, fail_seconds = 1 } } }\n[3]\n"
        "columns = [\"a\"]\nsentinels = []\n",
        "t.toml", ".");
    const FlagPlan p = plan_flags(l.arrays[0]);
    // Cells: a a_raw b b_raw w w_raw w_b0 w_b1 c c_raw.
    ASSERT_EQ(p.columns.size(), 4u);
    // Each column takes its aggregate byte plus one byte per test: a takes 2 at 0, b 4 at 2, w 2
    // at 6 and c 2 at 8, a width of 10. cell counts every written cell, raw and bit columns
    // included.
    const struct {
        const char* name;
        std::size_t cell, offset;
        // b runs gross_range, spike and sentinel in that order, though its qc table gives spike
        // first. Its spike slot is 2 + 2 = 4.
        std::vector<QcTest> tests;
        // True only for b, the one column that the qc table names.
        bool layout_tests;
    } expected[] = {
        {"a", 0, 0, {QcTest::sentinel}, false},
        {"b", 2, 2, {QcTest::gross_range, QcTest::spike, QcTest::sentinel}, true},
        {"w", 4, 6, {QcTest::sentinel}, false},
        {"c", 8, 8, {QcTest::sentinel}, false},
    };
    for (std::size_t i = 0; i < p.columns.size(); ++i) {
        const FlaggedColumn& c = p.columns[i];
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.cell, expected[i].cell) << c.name;
        EXPECT_EQ(c.offset, expected[i].offset) << c.name;
        EXPECT_EQ(c.tests, expected[i].tests) << c.name;
        EXPECT_EQ(c.layout_tests, expected[i].layout_tests) << c.name;
    }
    EXPECT_EQ(p.width, 10u);
    EXPECT_EQ(p.columns[1].slot(QcTest::spike), 4u);
    // One sentinel: only the tested column; no sentinels and no tests: no flags at all.
    const FlagPlan two = plan_flags(l.arrays[1]);
    ASSERT_EQ(two.columns.size(), 1u);
    EXPECT_EQ(two.columns[0].tests, std::vector<QcTest>{QcTest::flat_line});
    EXPECT_EQ(two.width, 2u);
    EXPECT_TRUE(plan_flags(l.arrays[2]).empty());
}

TEST(FlysplitQcFlags, CountsByFlagAndTest) {
    const ArrayLayout a = array_testing("{ gross_range = { fail = [0, 10] } }");
    ArrayFlagger f(plan_flags(a));
    const std::vector<Sample> rows = {{0, 5}, {1, 11}, {2, kNaN, 1}, {3, kNaN, 2}, {4, 5}};
    // With gross range alone, all five rows are held until finish returns them together. A second
    // finish has none left.
    for (const Sample& s : rows) EXPECT_EQ(f.push(s.t, {&s.v, 1}, {&s.sentinel, 1}), 0u);
    EXPECT_EQ(f.finish(), rows.size());
    EXPECT_EQ(f.finish(), 0u);
    const FlagCounts& n = f.counts().at(0);
    // kFlags order: good, unknown, suspect, fail, missing.
    using Counts = std::array<std::uint64_t, 5>;
    // In the aggregate, the two 5s are good, 11 and the mark-2 cell fail, and the mark-1 cell is
    // missing. Gross range calls the mark-2 cell unknown. The sentinel test calls the three rows
    // without a mark good. Spike does not run, so its counts stay zero.
    EXPECT_EQ(n.aggregate, (Counts{2, 0, 0, 2, 1}));
    EXPECT_EQ(n.by_test[std::size_t(QcTest::gross_range)], (Counts{2, 1, 0, 1, 1}));
    EXPECT_EQ(n.by_test[std::size_t(QcTest::sentinel)], (Counts{3, 0, 0, 1, 1}));
    EXPECT_EQ(n.by_test[std::size_t(QcTest::spike)], (Counts{}));
}

namespace {

// The flat-line flag of every row, each span found by looking back over every earlier row.
std::string flat_line_directly(const std::vector<Sample>& rows, double tol, double suspect,
                               double fail, double max_gap) {
    // Two rows are joined when the earlier one has a value and no sentinel and the time step runs
    // from 0 up to max_gap. A NaN time fails both comparisons.
    auto joined = [&](std::size_t i) {  // rows i - 1 and i, both holding values
        const double dt = rows[i].t - rows[i - 1].t;
        return !std::isnan(rows[i - 1].v) && rows[i - 1].sentinel == 0 && dt >= 0 && dt <= max_gap;
    };
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double x = rows[i].v;
        // An empty cell with mark 2 or more is over range and not evaluated. Any other empty cell
        // is missing.
        if (std::isnan(x)) {
            out += rows[i].sentinel > 1 ? '2' : '9';
            continue;
        }
        if (std::isnan(rows[i].t)) {
            out += '2';
            continue;
        }
        // start walks back only while each earlier value lies within tol of x. With x infinite, x
        // - tol stays infinite, so only an equal infinity passes.
        std::size_t start = i;
        while (start > 0 && joined(start) && rows[start - 1].v >= x - tol &&
               rows[start - 1].v <= x + tol) {
            --start;
        }
        const double span = rows[i].t - rows[start].t;
        // The comparisons are strict, so a span equal to suspect_seconds is still good.
        out += span > fail ? '4' : span > suspect ? '3' : '1';
    }
    return out;
}

}  // namespace

TEST(FlysplitQcFlags, FlatLineStreamingMatchesEverySpanLookedUp) {
    // A fixed seed repeats every trial, so a failure can be found again by its trial number.
    std::mt19937_64 random(25);
    for (int trial = 0; trial < 400; ++trial) {
        // The thresholds are whole seconds, and fail is never below suspect. When gaps is false
        // the layout has no max_gap_seconds, and an infinite max_gap matches that here.
        const double tol = std::vector<double>{0, 0.05, 0.1, 0.3, 1}[random() % 5];
        const double suspect = static_cast<double>(random() % 40);
        const double fail = suspect + static_cast<double>(random() % 40);
        const bool gaps = random() % 2 == 0;
        const double max_gap = gaps ? 3.0 : kInf;
        std::vector<Sample> rows;
        double t = 0;
        double v = 0;
        const std::size_t n = 1 + random() % 1000;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned r = random() % 100;
            // About 3 steps in 100 jump 10 s, past the 3 s gap when gaps are on. About 5 in 100
            // stay at the same time and 2 in 100 go back 1.5 s. The rest step 0, 1 or 2 s.
            t += r < 3 ? 10.0 : r < 8 ? 0.0 : r < 10 ? -1.5 : static_cast<double>(random() % 3);
            // A walk on a coarse grid, so that values often stay within the tolerance.
            v += 0.1 * (static_cast<double>(random() % 5) - 2.0);
            Sample s{t, v};
            // About 3 rows in 100 get an empty cell, 1 an over-range mark, 1 no time and 1 an
            // infinite value. t itself runs on, so the row after one without a time has a time
            // again.
            const unsigned m = random() % 100;
            if (m < 3) s.v = kNaN;
            if (m == 3) s = {t, kNaN, 2};
            if (m == 4) s.t = kNaN;
            if (m == 5) s.v = kInf;
            rows.push_back(s);
        }
        // std::to_string writes six decimals, enough for the tolerances and whole seconds drawn
        // here.
        auto text = [](double d) { return std::isinf(d) ? std::string("inf") : std::to_string(d); };
        const std::string tests = "{ flat_line = { tolerance = " + text(tol) +
                                  ", suspect_seconds = " + text(suspect) +
                                  ", fail_seconds = " + text(fail) + " } }";
        const ArrayLayout a = array_testing(tests, gaps ? "max_gap_seconds = 3\n" : "");
        ASSERT_EQ(test_flags(a, QcTest::flat_line, rows),
                  flat_line_directly(rows, tol, suspect, fail, max_gap))
            << "trial " << trial << ": " << tests;
    }
}

TEST(FlysplitQcFlags, MovedFlaggerGoesOn) {
    // Its columns point into its own storage: a moved flagger must flag as if unmoved.
    const ArrayLayout a =
        array_testing("{ spike = { fail = 1 }, flat_line = { tolerance = 0, fail_seconds = 1 } }");
    const std::vector<Sample> rows = every_second({1, 1, 1, 5, 1, 1});
    // The first three rows go through first and the rest through moved, with no sentinel marks.
    // The flags must match those of a flagger that was never moved.
    ArrayFlagger first(plan_flags(a));
    std::string flags;
    const auto take = [&](const ArrayFlagger& f, std::size_t ready) {
        for (std::size_t i = 0; i < ready; ++i) flags += std::to_string(f.flags(i)[0]);
    };
    for (std::size_t i = 0; i < 3; ++i) take(first, first.push(rows[i].t, {&rows[i].v, 1}, {}));
    ArrayFlagger moved(std::move(first));
    for (std::size_t i = 3; i < rows.size(); ++i) {
        take(moved, moved.push(rows[i].t, {&rows[i].v, 1}, {}));
    }
    take(moved, moved.finish());
    EXPECT_EQ(flags, aggregate_flags(a, rows));
    EXPECT_EQ(flags, "114441");  // spikes of 2, 4, 2 around the 5; a flat 2 s
    // The three rows flagged 4 are counted as fails.
    EXPECT_EQ(moved.counts().at(0).aggregate[flag_index(Flag::fail)], 3u);
}
