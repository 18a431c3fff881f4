// The quick-look page's parts: decimation into M4 buckets checked against a direct
// computation on the final grid, the intervals' median and gaps, JSON that no input text can
// break out of, and the page a run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "flysplit/write/look/look_array.hpp"
#include "flysplit/write/look/look_json.hpp"
#include "flysplit/write/look/look_writer.hpp"
#include "support/run_program.hpp"

using namespace flysplit;
using namespace testsupport;

namespace {

// A quiet NaN stands for an empty cell in a point or row and, in the flag cases, for a row with no
// time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One sample of a single column: a time in seconds and its value.
struct Point {
    double t, v;
};

// Splits seconds into whole seconds and a fraction in [0, 1), because floor rounds down for
// negatives too: 12.25 gives {12, 0.25}, -1.25 gives {-2, 0.75}.
Instant instant(double t) {
    const double whole = std::floor(t);
    return Instant{static_cast<std::int64_t>(whole), t - whole};
}

// Array 1, named "a", with the single column x and one value per row; the tests change from this
// base what they need.
ArrayLayout one_column() {
    ArrayLayout a;
    a.id = 1;
    a.name = "a";
    a.values = 1;
    a.columns = {"x"};
    return a;
}

// The M4 of each bucket as a direct computation from all points on the grid's final origin
// and width: first and last are the values at the earliest and latest time (of equal times,
// the first and the last given).
std::map<std::size_t, M4> direct_m4(const std::vector<Point>& pts, const BucketGrid& g) {
    // Empty (NaN) values are left out. The bucket index is floor((t - origin) / width): with
    // origin 100 and width 0.5, t = 101.2 falls in floor(2.4) = 2.
    std::map<std::size_t, std::vector<Point>> by_bucket;
    for (const Point& p : pts) {
        if (std::isnan(p.v)) continue;
        by_bucket[static_cast<std::size_t>(std::floor((p.t - g.origin()) / g.width()))].push_back(
            p);
    }
    std::map<std::size_t, M4> out;
    for (const auto& [b, ps] : by_bucket) {
        M4 m;
        m.count = ps.size();
        // min_element with < returns the first of equal times, and max_element with <= returns the
        // last. For four points all at t = 100 given as 3, 1, 2, 5, first_v is 3 and last_v is 5.
        auto earliest = std::min_element(ps.begin(), ps.end(),
                                         [](const Point& x, const Point& y) { return x.t < y.t; });
        auto latest = std::max_element(ps.begin(), ps.end(),
                                       [](const Point& x, const Point& y) { return x.t <= y.t; });
        // Only the values of the extremes are taken here; which time an extreme keeps is checked
        // separately by the test, since ties leave it open.
        auto [lo, hi] = std::minmax_element(
            ps.begin(), ps.end(), [](const Point& x, const Point& y) { return x.v < y.v; });
        m.first_t = earliest->t;
        m.first_v = earliest->v;
        m.last_t = latest->t;
        m.last_v = latest->v;
        m.min_v = lo->v;
        m.max_v = hi->v;
        out[b] = m;
    }
    return out;
}

// A fixed pseudo-random sequence in [0, 1).
std::function<double()> uniform(unsigned seed) {
    // A linear congruential step on an unsigned state; the same seed always gives the same
    // sequence, so every case is repeatable. state >> 8 over 2^24 stays below 1 while the state
    // fits in 32 bits.
    return [state = seed * 2654435761u + 1u]() mutable {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
}

struct DecimationCase {
    const char* name;
    std::vector<Point> points;
};

// Each case is fed row by row to an ArrayLook and then compared bucket by bucket with direct_m4 on
// the grid it ended with.
std::vector<DecimationCase> decimation_cases() {
    std::vector<DecimationCase> cases;
    // All four at one time, so they land in one bucket whatever the grid; first_v must be 3 and
    // last_v 5.
    cases.push_back({"a few points in one bucket", {{100, 3}, {100, 1}, {100, 2}, {100, 5}}});
    std::vector<Point> steady, spiky, backwards, shuffled, holes;
    // 50000 points 0.1 s apart span about 5000 s. spiky is flat at 0.5 except one +1e6 and one
    // -1e6, which min and max must not lose. holes makes every seventh value NaN.
    for (int i = 0; i < 50000; ++i) {
        const double t = 1.7e9 + 0.1 * i;
        steady.push_back({t, std::sin(i / 500.0)});
        spiky.push_back({t, i == 31337 ? 1e6 : (i == 4242 ? -1e6 : 0.5)});
        holes.push_back({t, i % 7 == 0 ? kNaN : static_cast<double>(i % 13)});
    }
    // The clock starts late, goes back before the first time, and forward again.
    for (int i = 0; i < 30000; ++i) {
        // Times run 5000 to 14999 in 1 s steps, then 1000 to 3499.75 in 0.25 s steps, before the
        // first time, then from 110000 upward. The grid must widen towards earlier times as well
        // as later ones.
        const double t = i < 10000 ? 5000.0 + i : i < 20000 ? 1000.0 + (i - 10000) * 0.25 : 9e4 + i;
        backwards.push_back({t, static_cast<double>(i % 101) - 50});
    }
    auto u = uniform(7);
    // Two draws per point: a time anywhere in three days (259200 s) and a value in [-5, 5).
    for (int i = 0; i < 20000; ++i) shuffled.push_back({u() * 86400.0 * 3, u() * 10 - 5});
    cases.push_back({"a steady series across many doublings", steady});
    cases.push_back({"single spikes up and down", spiky});
    cases.push_back({"times going back before the first one", backwards});
    cases.push_back({"times in no order", shuffled});
    cases.push_back({"empty cells left out", holes});
    return cases;
}

}  // namespace

// Every point is added as a timed row with a single cell. Afterwards the grid is compared as it
// finally stands, so buckets merged on the way must equal a direct computation on that final grid.
TEST(FlysplitLookDecimation, BucketsMatchADirectComputation) {
    const ArrayLayout a = one_column();
    for (const DecimationCase& c : decimation_cases()) {
        ArrayLook look(a, LookWriter::kBuckets);
        for (const Point& p : c.points) {
            const Instant at = instant(p.t);
            const double cell[1] = {p.v};
            look.add(Row{0, &at, 1, cell, {}, {}});
        }
        const BucketGrid& g = look.grid();
        // The grid always ends with exactly kBuckets buckets, even when every point shares one
        // time.
        ASSERT_EQ(g.size(), LookWriter::kBuckets) << c.name;
        const std::map<std::size_t, M4> want = direct_m4(c.points, g);
        std::size_t filled = 0;
        for (std::size_t b = 0; b < g.size(); ++b) {
            const M4& got = look.cell(b, 0).m4;
            auto w = want.find(b);
            // A bucket that no point falls in must report no values.
            if (w == want.end()) {
                EXPECT_EQ(got.count, 0u) << c.name << " bucket " << b;
                continue;
            }
            ++filled;
            EXPECT_EQ(got.count, w->second.count) << c.name << " bucket " << b;
            EXPECT_EQ(got.min_v, w->second.min_v) << c.name << " bucket " << b;
            EXPECT_EQ(got.max_v, w->second.max_v) << c.name << " bucket " << b;
            EXPECT_EQ(got.first_t, w->second.first_t) << c.name << " bucket " << b;
            EXPECT_EQ(got.first_v, w->second.first_v) << c.name << " bucket " << b;
            EXPECT_EQ(got.last_t, w->second.last_t) << c.name << " bucket " << b;
            EXPECT_EQ(got.last_v, w->second.last_v) << c.name << " bucket " << b;
            // The extremes keep a time at which they occurred in that bucket.
            for (const std::pair<double, double>& extreme :
                 {std::pair{got.min_t, got.min_v}, {got.max_t, got.max_v}}) {
                EXPECT_TRUE(std::any_of(
                    c.points.begin(), c.points.end(),
                    [&](const Point& p) { return p.t == extreme.first && p.v == extreme.second; }))
                    << c.name << " bucket " << b;
            }
        }
        // Only buckets below g.size() are visited, so this equality also proves that no point was
        // placed beyond the grid.
        EXPECT_EQ(filled, want.size()) << c.name;
        // The grid is as narrow as the span allows: half the buckets would not hold it.
        if (c.points.size() > 100) {
            auto [lo, hi] =
                std::minmax_element(c.points.begin(), c.points.end(),
                                    [](const Point& x, const Point& y) { return x.t < y.t; });
            EXPECT_GT((hi->t - lo->t) * 4, g.width() * static_cast<double>(g.size())) << c.name;
        }
    }
}

// An array whose only field is the time: rows carry no cells. The times arrive out of order (5000
// after 100, then 20 before both), yet the rows of all buckets' spans must add up to the three
// rows given.
TEST(FlysplitLookDecimation, AnArrayOfTimeFieldsAloneSpansItsRows) {
    ArrayLayout a = one_column();
    a.columns.clear();
    a.values = 1;
    a.time.seconds = 1;
    ArrayLook look(a, 8);
    for (double t : {100.0, 5000.0, 20.0}) {
        const Instant at = instant(t);
        look.add(Row{0, &at, 1, {}, {}, {}});
    }
    std::uint64_t rows = 0;
    for (std::size_t b = 0; b < look.grid().size(); ++b) rows += look.span(b).rows;
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(look.columns(), 0u);
}

// Five rows at one time, each with one sentinel byte: 0 for the row whose value is 1.0, and four
// sentinel rows with NaN cells. The two kinds are each counted twice, and m4 counts only the row
// with a value.
TEST(FlysplitLookDecimation, SentinelsAreCountedByKind) {
    ArrayLayout a = one_column();
    ArrayLook look(a, 4);
    const std::uint8_t which[] = {0, 1, 2, 3, 1};
    for (int i = 0; i < 5; ++i) {
        const Instant at = instant(10);
        const double cell[1] = {which[i] == 0 ? 1.0 : kNaN};
        look.add(Row{0, &at, 1, cell, {}, std::span(which + i, 1)});
    }
    EXPECT_EQ(look.cell(0, 0).missing, 2u);
    EXPECT_EQ(look.cell(0, 0).over, 2u);
    EXPECT_EQ(look.cell(0, 0).m4.count, 1u);
}

// Memory does not grow with the columns past the cell budget: a page of many columns gets
// fewer buckets per column, a page of a few hundred the full count.
TEST(FlysplitLookDecimation, ManyColumnsShareABoundedNumberOfCells) {
    // The cases bear out the budget. 256 columns × 2000 buckets is 512,000 and keeps the full
    // count, 257 columns drop to 1992 (511,944), and 9998 columns get 50 (499,900).
    const struct {
        std::size_t columns, buckets;
    } cases[] = {
        {1, 2000},   {112, 2000}, {256, 2000}, {257, 1992},
        {512, 1000}, {9998, 50},  {300000, 2}, {5000000, 2},
    };
    // The bucket count is always even. At the floor of 2 it may pass the budget (300000 columns ×
    // 2), so the budget is only checked above 2.
    for (const auto& c : cases) {
        const std::size_t b = look_buckets(c.columns);
        EXPECT_EQ(b, c.buckets) << c.columns << " columns";
        EXPECT_EQ(b % 2, 0u) << c.columns << " columns";
        if (b > 2) {
            EXPECT_LE(b * c.columns, LookWriter::kLookCells) << c.columns << " columns";
        }
    }
}

// The page's writer gives every array of a wide layout the bounded grid.
TEST(FlysplitLookDecimation, AWideLayoutGetsFewerBucketsPerArray) {
    // Two arrays of 4999 columns each; 50 buckets is what look_buckets gives for their 9998
    // columns taken together, not for one array's 4999.
    Layout layout;
    for (int id : {1, 2}) {
        ArrayLayout a = one_column();
        a.id = id;
        a.name = std::to_string(id);
        a.columns.clear();
        for (int i = 0; i < 4999; ++i) a.columns.push_back("c" + std::to_string(i));
        a.values = static_cast<int>(a.columns.size());
        layout.arrays.push_back(a);
    }
    ScratchDir dir("fs_look_wide");
    LookWriter page(layout, dir.path().string(), "wide", {});
    EXPECT_EQ(page.buckets(), 50u);
    ArrayLook look(layout.arrays[0], page.buckets());
    // Each array's grid times its columns times 2 stays within the page's cells: 50 × 4999 × 2 =
    // 499,900.
    EXPECT_LE(look.grid().size() * look.columns() * 2, LookWriter::kLookCells);
}

// Each case is a list of times, the expected median of the intervals between neighbours, and how
// many intervals exceed twice that median.
TEST(FlysplitLookIntervals, MedianAndGaps) {
    struct Case {
        std::vector<double> times;
        double median;
        std::uint64_t above_twice_median;
    };
    // {0, 1, 3, 6, 10} has the intervals 1, 2, 3 and 4, so the median is the mean of the middle
    // two, 2.5. {0, 10, 10, 10, 4, ...} leaves out the zero and negative steps, keeping 10, 10,
    // 10, 10 and 56, so the median is 10 and only 56 exceeds 20.
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{5}, 0, 0},
        {{0, 1, 2, 3, 9}, 1, 1},
        {{0, 1, 3, 6, 10}, 2.5, 0},
        {{0, 1, 3, 6, 10, 30}, 3, 1},
        // Rows in one time step and a clock going back count for neither.
        {{0, 10, 10, 10, 4, 14, 24, 34, 90}, 10, 1},
        {{0, 0.1, 0.2, 0.3, 0.4, 1.0}, 0.1, 1},
    };
    for (const Case& c : cases) {
        IntervalStats s;
        for (std::size_t i = 1; i < c.times.size(); ++i) {
            // Times are moved up by 1e6 s so that instant() works on large positive seconds, as
            // real clocks give.
            s.add(instant(c.times[i - 1] + 1e6), instant(c.times[i] + 1e6));
        }
        EXPECT_DOUBLE_EQ(s.median(), c.median) << c.times.size() << " times";
        // With fewer than two times the median is 0, and count_above(0) must then also be 0.
        EXPECT_EQ(s.count_above(2 * s.median()), s.median() > 0 ? c.above_twice_median : 0u);
    }
}

// 100000 intervals taking 9973 distinct lengths. The median is only required to fall within 2e-3
// of the exact middle value, 1 + 4986e-5. A final 500 s step is the one interval above twice the
// median and the longest kept.
TEST(FlysplitLookIntervals, ManyDistinctIntervalsStayBoundedAndNearTheMedian) {
    IntervalStats s;
    double t = 1e9;
    for (int i = 0; i < 100000; ++i) {
        const double next = t + 1.0 + (i % 9973) * 1e-5;  // 9973 distinct intervals
        s.add(instant(t), instant(next));
        t = next;
    }
    s.add(instant(t), instant(t + 500));
    EXPECT_NEAR(s.median(), 1.0 + 4986 * 1e-5, 2e-3);
    EXPECT_EQ(s.count_above(2 * s.median()), 1u);
    ASSERT_FALSE(s.longest().empty());
    EXPECT_DOUBLE_EQ(s.longest().front().length(), 500);
}

// Each case pairs an input with its expected JSON string, quotes included.
TEST(FlysplitLookJson, NoTextEndsTheScriptElementOrBreaksTheDocument) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"plain", "\"plain\""},
        {"</script><b>x</b>", "\"\\u003c/script\\u003e\\u003cb\\u003ex\\u003c/b\\u003e\""},
        {"<!-- & -->", "\"\\u003c!-- \\u0026 --\\u003e\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\n\t\0\x1f\x7f", 5), "\"\\u000a\\u0009\\u0000\\u001f\\u007f\""},
        {"\xc2\xb0"
         "C",
         "\"\xc2\xb0"
         "C\""},
        {"\xe2\x80\xa8|\xe2\x80\xa9", "\"\\u2028|\\u2029\""},
        {"bad \xff\xc3( \xed\xa0\x80", "\"bad \\ufffd\\ufffd( \\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        std::string out;
        append_json_string(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

// Calls are chained and commas come between members by themselves. number(0.1 + 0.2, 7) prints at
// seven significant digits as 0.3, NaN prints as null, and an empty object as {}.
TEST(FlysplitLookJson, MembersAndNumbers) {
    JsonText j;
    j.open_object().key("a").open_array().number(1.5).number(0.1 + 0.2, 7).number(kNaN).integer(-3);
    j.close_array().key("b").null().key("c").open_object().close_object().close_object();
    EXPECT_EQ(j.text(), "{\"a\":[1.5,0.3,null,-3],\"b\":null,\"c\":{}}");
}

// Runs the built program end to end. Without uPlot the test is skipped, except under CI, where it
// fails instead.
TEST(FlysplitLookRun, WritesOneSelfContainedPageBesideTheTables) {
    if (!look_available()) {
        if (std::getenv("CI") != nullptr) FAIL() << "built without uPlot under CI";
        GTEST_SKIP() << "flysplit was built without uPlot (scripts/setup look)";
    }
    ScratchDir dir("fs_look_run");
    // The second row's value is the text "</script>" and the column name also tries to close the
    // element; neither may reach the page as markup.
    write_file(dir / "in.dat", "7,2025,1,100,1.5\n7,2025,1,101,</script>\n");
    write_file(dir / "layout.toml",
               "[7]\nvalues = 4\ntime = { year = 1, day = 2, hhmm = 3 }\n"
               "columns = [\"a</script><b>\"]\n");
    RunResult r = run_program(built_program("flysplit/flysplit"), dir.path(), "", {},
                              {"--layout", "layout.toml", "--look", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("look: ./in_look.html"), std::string::npos) << r.out;
    const std::string page = read_file(dir / "in_look.html");
    // The page's script and style are the project's source files, whole.
    EXPECT_NE(page.find(read_file(std::string(FT_SOURCE_DIR) + "/flysplit/write/look/look.js")),
              std::string::npos);
    EXPECT_NE(page.find(read_file(std::string(FT_SOURCE_DIR) + "/flysplit/write/look/look.css")),
              std::string::npos);
    EXPECT_NE(page.find("http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
              std::string::npos);
    EXPECT_NE(page.find("Permission is hereby granted"), std::string::npos);  // uPlot's licence
    // Input text never closes an element: one </script> per script element.
    std::size_t closes = 0;
    // Counts every "</script>" on the page. Three means only the page's own script elements close,
    // and no input text adds another.
    for (std::size_t at = page.find("</script>"); at != std::string::npos;
         at = page.find("</script>", at + 1)) {
        ++closes;
    }
    EXPECT_EQ(closes, 3u);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // The page is written beside the tables: one CSV per array, named by the input's stem and the
    // array's ID, plus the log.
    EXPECT_TRUE(file_exists(dir / "in_7.csv"));
    EXPECT_TRUE(file_exists(dir / "in_log.csv"));
}

namespace {

// Columns x (gross range tested) and y (the sentinel test alone, as every column of numbers
// of an array with an over-range sentinel gets): flags laid out as plan_flags says.
ArrayLayout tested_array() {
    // x's gross range is suspect beyond ±5 and failed beyond ±10; y has no tests of its own.
    ArrayLayout a = one_column();
    a.columns = {"x", "y"};
    a.values = 2;
    ColumnTests x;
    x.column = "x";
    x.gross_range = GrossRangeTest{Bounds{-10, 10}, Bounds{-5, 5}};
    a.qc.columns.push_back(x);
    return a;
}

// One row as the flagging stage would see it: its time (NaN: none), x and x's aggregate
// flag (y is 1.0 and good).
struct FlaggedRow {
    double t, x;
    std::uint8_t flag;
};

// The flag bytes of a row: x's aggregate, its gross range and sentinel tests; y's.
std::vector<std::uint8_t> flag_bytes(const FlagPlan& plan, std::uint8_t x_flag) {
    // Every byte starts as 1, good. Only x's aggregate and its gross range slot take the row's
    // flag, so x's sentinel slot and all of y's stay good.
    std::vector<std::uint8_t> out(plan.width, 1);
    const FlaggedColumn& x = plan.columns.at(0);
    out[x.offset] = x_flag;
    out[x.slot(QcTest::gross_range)] = x_flag;
    return out;
}

struct FlagCase {
    const char* name;
    std::vector<FlaggedRow> rows;
    // With lag 1, row 0's flags are given just after row 1 is added.
    std::size_t lag;  // flags of row i come after row i + lag (0: right after row i)
    std::size_t buckets;
};

std::vector<FlagCase> flag_cases() {
    std::vector<FlagCase> cases;
    // The values fit their flags: 8 and 6 lie between 5 and 10 and are suspect, while 12 and -20
    // lie beyond 10 and fail.
    const std::vector<FlaggedRow> few = {
        {100, 8, 3}, {101, 6, 3}, {102, 12, 4}, {103, -7, 3}, {104, 0, 1}, {105, -20, 4},
    };
    cases.push_back({"flags one row late", few, 1, 8});
    cases.push_back({"flags right after their row", few, 0, 8});
    cases.push_back({"flags three rows late", few, 3, 8});
    // Rows with NaN time go through add_untimed, and a NaN x has no value to mark. Both still add
    // to the counts.
    cases.push_back({"untimed rows and over-range sentinels (no value) are counted only",
                     {{100, 6, 3}, {kNaN, 7, 3}, {101, kNaN, 4}, {102, -8, 3}, {kNaN, 20, 4}},
                     1,
                     8});
    // The first rows' flags come after their rows are no longer kept.
    cases.push_back({"flags of a row no longer kept are counted only", few, 5, 8});
    // 7 and 0 are not flag bytes (flag_slot gives no slot), so only the 4 is counted.
    cases.push_back({"flag bytes that are no flag are not counted",
                     {{100, 1, 7}, {101, 6, 0}, {102, 12, 4}},
                     1,
                     8});
    std::vector<FlaggedRow> many;
    auto u = uniform(11);
    for (int i = 0; i < 20000; ++i) {
        const double r = u();
        // About 90% good, 5% suspect, 4% failed and 1% the byte 9. After row 15000 the times jump
        // an hour, so the grid has to widen again.
        const std::uint8_t flag = r < 0.9 ? 1 : r < 0.95 ? 3 : r < 0.99 ? 4 : 9;
        many.push_back({1.7e9 + 0.05 * i + (i > 15000 ? 3600 : 0), u() * 100 - 50, flag});
    }
    cases.push_back({"many rows across many doublings", many, 1, 16});
    return cases;
}

}  // namespace

// Each bucket's suspect and failed values (count, lowest, highest) and each column's counts
// by flag and test, against a direct computation on the grid's final origin and width.
TEST(FlysplitLookFlags, MarksAndCountsMatchADirectComputation) {
    const ArrayLayout a = tested_array();
    const FlagPlan plan = plan_flags(a);
    ASSERT_EQ(plan.columns.size(), 2u);
    for (const FlagCase& c : flag_cases()) {
        ArrayLook look(a, c.buckets);
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const FlaggedRow& r : c.rows) bytes.push_back(flag_bytes(plan, r.flag));
        const auto give = [&](std::size_t i) { look.add_flags(RowFlags{0, i, i + 1, bytes[i]}); };
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            // The Instant for an untimed row is built but never used, since the row gets a null
            // time.
            const Instant at = instant(std::isnan(c.rows[i].t) ? 0 : c.rows[i].t);
            const double cells[2] = {c.rows[i].x, 1.0};
            const Row row{0, std::isnan(c.rows[i].t) ? nullptr : &at, i + 1, cells, {}, {}};
            if (row.time == nullptr) {
                look.add_untimed(row);
            } else {
                look.add(row);
            }
            // During the loop, row i - lag's flags follow row i. The tail loop then gives the last
            // min(lag, n) rows theirs: with six rows and lag 1, rows 0 to 4 are flagged in the
            // loop and row 5 after it.
            if (i >= c.lag) give(i - c.lag);
        }
        for (std::size_t i = c.rows.size() - std::min(c.lag, c.rows.size()); i < c.rows.size();
             ++i) {
            give(i);
        }

        // Counts: every valid flag byte of every row, x's by test, y's all good.
        const FlagCounts& x = look.flags().counts(0);
        const FlagCounts& y = look.flags().counts(1);
        // Indexed by flag_slot, so good, 2, suspect, failed and 9 each have their own count, and
        // bytes with no slot are skipped.
        std::array<std::uint64_t, 5> want{};
        for (const FlaggedRow& r : c.rows) {
            if (const auto s = flag_slot(r.flag)) ++want[*s];
        }
        EXPECT_EQ(x.aggregate, want) << c.name;
        EXPECT_EQ(x.by_test[static_cast<std::size_t>(QcTest::gross_range)], want) << c.name;
        // y is never tested by the gross range, so every row counts as good in its first slot.
        EXPECT_EQ(y.aggregate[0], c.rows.size()) << c.name;

        // Marks: rows still among the last kRecent added when their flags came, timed, with
        // a value.
        const BucketGrid& g = look.grid();
        std::map<std::pair<std::size_t, int>, std::vector<double>> marks;  // bucket, flag
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const FlaggedRow& r = c.rows[i];
            // Index of the last row added when row i's flags arrived. A row is marked only if
            // fewer than FlagKeeper::kRecent rows were added after it by then; with six rows and
            // lag 5, row 0 is five rows back.
            const std::size_t last_added = std::min(i + c.lag, c.rows.size() - 1);
            if (last_added - i >= FlagKeeper::kRecent || std::isnan(r.t) || std::isnan(r.x) ||
                (r.flag != 3 && r.flag != 4)) {
                continue;
            }
            // Marks are placed on the final grid, like the M4 check.
            const auto b = static_cast<std::size_t>(std::floor((r.t - g.origin()) / g.width()));
            marks[{b, r.flag}].push_back(r.x);
        }
        std::size_t seen = 0;
        for (std::size_t b = 0; b < g.size(); ++b) {
            for (int flag : {3, 4}) {
                // Column 0 is x, the only column whose flags can be suspect or failed.
                const LookFlagCell& cell = look.flag_cell(b, 0);
                const FlagMark& got = flag == 3 ? cell.suspect : cell.fail;
                const auto w = marks.find({b, flag});
                if (w == marks.end()) {
                    EXPECT_EQ(got.n, 0u) << c.name << " bucket " << b << " flag " << flag;
                    continue;
                }
                ++seen;
                const auto [lo, hi] = std::minmax_element(w->second.begin(), w->second.end());
                EXPECT_EQ(got.n, w->second.size()) << c.name << " bucket " << b;
                EXPECT_EQ(got.lo_v, *lo) << c.name << " bucket " << b << " flag " << flag;
                EXPECT_EQ(got.hi_v, *hi) << c.name << " bucket " << b << " flag " << flag;
            }
        }
        // Every expected mark was found in some bucket on the grid.
        EXPECT_EQ(seen, marks.size()) << c.name;
    }
}

// The flags carry two bytes, not plan.width. They must change neither the counts nor the marks,
// even though the value 20 would fail.
TEST(FlysplitLookFlags, FlagsOfAnotherWidthAreDropped) {
    ArrayLook look(tested_array(), 8);
    const Instant at = instant(100);
    const double cells[2] = {20, 1};
    look.add(Row{0, &at, 1, cells, {}, {}});
    const std::uint8_t short_flags[2] = {4, 4};
    look.add_flags(RowFlags{0, 0, 1, short_flags});
    EXPECT_EQ(look.flags().counts(0).aggregate, (std::array<std::uint64_t, 5>{}));
    EXPECT_EQ(look.flag_cell(0, 0).fail.n, 0u);
}

// The five flag bytes 1, 2, 3, 4 and 9 map to slots 0 to 4 in order; every other byte maps to
// none.
TEST(FlysplitLookFlags, FlagBytes) {
    const struct {
        std::uint8_t byte;
        std::optional<std::size_t> slot;
    } cases[] = {{1, 0},
                 {2, 1},
                 {3, 2},
                 {4, 3},
                 {9, 4},
                 {0, std::nullopt},
                 {5, std::nullopt},
                 {255, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(flag_slot(c.byte), c.slot) << int(c.byte);
}

// The page's data for a flagged column, a text column and a table file's table.
TEST(FlysplitLookFlags, ThePageDataHoldsCountsMarksTextsAndTheTable) {
    // Three rows at 100, 101 and 102 s with x = 1 good, 7 suspect and 12 failed. y is always 1.0
    // and "site" is a text column holding NaN.
    ArrayLayout a = tested_array();
    a.table = "sapflow";
    a.columns.push_back("site");
    a.values = 3;
    ColumnMeta text;
    text.kind = ColumnMeta::Kind::text;
    a.column_meta = {ColumnMeta{}, ColumnMeta{}, text};
    ArrayLook look(a, 8);
    const FlagPlan plan = plan_flags(a);
    const double xs[] = {1, 7, 12};
    for (std::size_t i = 0; i < 3; ++i) {
        const Instant at = instant(100 + static_cast<double>(i));
        const double cells[3] = {xs[i], 1.0, kNaN};
        look.add(Row{0, &at, i + 1, cells, {}, {}});
        const std::vector<std::uint8_t> f = flag_bytes(plan, i == 0 ? 1 : i == 1 ? 3 : 4);
        look.add_flags(RowFlags{0, i, i + 1, f});
    }
    JsonText j;
    look.write_json(j, 100);
    const std::string& t = j.text();
    // Each fragment must appear in the JSON as written. It covers x's counts with its sentinel
    // test all good, one suspect and one failed mark, y tested by the sentinel alone, and "site"
    // listed as text.
    for (const char* want : {
             "\"table\":\"sapflow\"",
             "\"qc\":{\"tested\":1,\"counts\":[1,0,1,1,0],\"tests\":[[\"gross_range\","
             "[1,0,1,1,0]],[\"sentinel\",[3,0,0,0,0]]]}",
             "\"suspect\":[[1,1,1,7,1,7]],\"fail\":[[2,1,2,12,2,12]]",
             "\"qc\":{\"tested\":0,\"counts\":[3,0,0,0,0],\"tests\":[[\"sentinel\",[3,0,0,0,0]]]}",
             "{\"name\":\"site\",\"text\":1}",
         }) {
        EXPECT_NE(t.find(want), std::string::npos) << want << "\nin " << t;
    }
}

// Columns the layout tests count twice towards the page's cells; the sentinel test alone
// does not count.
TEST(FlysplitLookFlags, TestedColumnsShareTheCellBudget) {
    // 4999 columns, of which 2000 carry tests. Counting the tested ones twice gives
    // look_buckets(4999 + 2000 = 6999).
    Layout layout;
    ArrayLayout a = one_column();
    a.columns.clear();
    for (int i = 0; i < 4999; ++i) a.columns.push_back("c" + std::to_string(i));
    a.values = static_cast<int>(a.columns.size());
    for (int i = 0; i < 2000; ++i) {
        ColumnTests t;
        t.column = "c" + std::to_string(i);
        a.qc.columns.push_back(t);
    }
    layout.arrays = {a};
    ScratchDir dir("fs_look_tested");
    LookWriter page(layout, dir.path().string(), "tested", {});
    EXPECT_EQ(page.buckets(), look_buckets(6999));
}
