// Every flag byte of arrays of several columns, each with its own set of tests, against a
// direct computation of each test from its definition, on random series: values on a coarse
// grid with infinities, empty cells and sentinels, times with gaps, repeats, steps back and
// rows without a time, thresholds one-sided or two-sided, and a flat line on long runs of
// nearly equal values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "flysplit/layout/layout_file.hpp"
#include "flysplit/qc/array_flagger.hpp"
#include "support/direct_flags.hpp"

using namespace flysplit;
using namespace direct_flags;

namespace {

Settings random_settings(std::mt19937_64& random) {
    Settings s;
    const unsigned which = 1 + random() % 15;  // at least one test
    s.gross = (which & 1U) != 0;
    s.spike = (which & 2U) != 0;
    s.rate = (which & 4U) != 0;
    s.flat = (which & 8U) != 0;
    const double edge = 0.1 * static_cast<double>(random() % 20);
    s.gross_suspect = {random() % 4 == 0 ? -kInf : -edge, edge};
    s.gross_fail = {s.gross_suspect.low - 0.5, random() % 4 == 0 ? kInf : edge + 0.5};
    s.spike_fail = 0.1 * static_cast<double>(random() % 6);
    s.spike_suspect = random() % 3 == 0 ? kInf : s.spike_fail / 2;
    s.rate_suspect = 0.1 * static_cast<double>(random() % 4);
    s.tolerance = std::vector<double>{0, 0.05, 0.1, 0.15, 0.3}[random() % 5];
    s.flat_suspect = static_cast<double>(random() % 60);
    s.flat_fail = random() % 4 == 0 ? kInf : s.flat_suspect + static_cast<double>(random() % 90);
    return s;
}

// A walk on a grid of 0.1 per column, with long stretches where it stands or drifts; of
// `rows` rows, or of 1 to 1500.
Series random_series(std::mt19937_64& random, std::size_t columns, std::size_t rows = 0) {
    Series out;
    const std::size_t n = rows != 0 ? rows : 1 + random() % 1500;
    double t = 0;
    std::vector<double> v(columns, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned r = random() % 100;
        t += r < 2 ? 10.0 : r < 6 ? 0.0 : r < 8 ? -1.5 : static_cast<double>(1 + random() % 2);
        out.times.push_back(random() % 100 == 0 ? kNaN : t);
        std::vector<Cell> row(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            const bool still = (i / 100 + c) % 3 == 0;  // stretches of 100 rows that stand
            if (!still) v[c] += 0.1 * (static_cast<double>(random() % 5) - 2.0);
            if (still && random() % 8 == 0) v[c] += 0.05 * (random() % 2 == 0 ? 1 : -1);
            row[c].v = v[c];
            const unsigned m = random() % 200;
            if (m < 3) row[c].v = kNaN;
            if (m >= 3 && m < 6) row[c] = {kNaN, static_cast<std::uint8_t>(1 + m - 3)};
            if (m == 6) row[c].v = random() % 2 == 0 ? kInf : -kInf;
        }
        out.rows.push_back(row);
    }
    return out;
}

// `trials` random arrays of `columns` columns, the last without tests of its own (its
// sentinel flags alone), each against the direct computation; of `rows` rows, or of 1 to 1500.
void check_random_arrays(std::size_t columns, int trials, std::uint64_t seed,
                         std::size_t rows = 0) {
    std::mt19937_64 random(seed);
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<Settings> settings;
        std::string names, tests;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::string name = columns <= 26 ? std::string(1, static_cast<char>('a' + c))
                                                   : "c" + std::to_string(c);
            names += (c == 0 ? "\"" : ", \"") + name + "\"";
            settings.push_back(random_settings(random));
            if (c + 1 < columns) tests += name + " = " + tests_text(settings.back()) + "\n";
        }
        const bool gaps = random() % 2 == 0;
        const std::string text = "[1]\ncolumns = [" + names +
                                 "]\nsentinels = [-6999, 6999, 7999]\n[1.qc]\n" +
                                 (gaps ? "max_gap_seconds = 3\n" : "") + tests;
        const Series s = random_series(random, columns, rows);
        const FlagPlan plan = plan_flags(parse_layout(text, "t.toml", ".").arrays.at(0));
        ASSERT_EQ(plan.columns.size(), columns);
        const std::optional<Difference> d =
            first_difference(plan, settings, s, gaps ? std::optional<double>(3.0) : std::nullopt);
        ASSERT_FALSE(d) << columns << " columns, trial " << trial << ", row " << d->row
                        << ", column " << plan.columns[d->column].name << ": "
                        << ::testing::PrintToString(d->got) << " for "
                        << ::testing::PrintToString(d->expected) << "; "
                        << tests_text(settings[d->column]);
    }
}

}  // namespace

TEST(FlysplitQcFlags, EveryFlagMatchesTheTestsLookedUpDirectly) {
    check_random_arrays(4, 300, 2024);
}

// Columns go in groups of four: a last group part full, and many groups.
TEST(FlysplitQcFlags, WideArraysMatchTheTestsLookedUpDirectly) {
    check_random_arrays(7, 60, 7);
    check_random_arrays(70, 6, 70);
}

// Rows are flagged in blocks: a last block part full, empty, or whole, and a spike, a rate
// or a flat span across the blocks' edges.
TEST(FlysplitQcFlags, BlockEdgesMatchTheTestsLookedUpDirectly) {
    constexpr std::size_t k = BlockRows::kRows;
    for (std::size_t rows : {std::size_t{1}, k - 1, k, k + 1, k + 2, 2 * k, 2 * k + 1, 3 * k + 5}) {
        check_random_arrays(5, 25, rows, rows);
    }
}

namespace {

// Long series of one column for the flat line: drifts, plateaus, noise around a level and
// steps on a grid finer or coarser than the tolerance, so that spans grow past a chunk of
// rows, values come and go out of tolerance at either end, and old rows are forgotten.
Series flat_series(std::mt19937_64& random) {
    Series out;
    const std::size_t n = 500 + random() % 4000;
    const double grid = std::vector<double>{0.001, 0.01, 0.1, 0.25}[random() % 4];
    double t = 0;
    double level = 0;
    double drift = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 300 == 0) drift = grid * (static_cast<double>(random() % 5) - 2.0) / 4;
        const unsigned r = random() % 1000;
        t += r < 3 ? 20.0 : r < 6 ? 0.0 : r < 8 ? -1.0 : static_cast<double>(1 + random() % 3);
        level += drift;
        const double noise =
            (i / 700) % 2 == 0 ? 0 : grid * (static_cast<double>(random() % 3) - 1.0);
        Cell c{std::round((level + noise) / grid) * grid};
        if (random() % 500 == 0) c.v = kNaN;
        if (random() % 700 == 0) c = {kNaN, 2};
        out.times.push_back(random() % 800 == 0 ? kNaN : t);
        out.rows.push_back({c});
    }
    return out;
}

}  // namespace

TEST(FlysplitQcFlags, FlatLineOverLongSeriesMatchesEverySpanLookedUp) {
    std::mt19937_64 random(77);
    for (int trial = 0; trial < 150; ++trial) {
        Settings s;
        s.flat = true;
        s.tolerance = std::vector<double>{0, 0.0005, 0.001, 0.005, 0.02, 0.1, 0.5}[random() % 7];
        s.flat_suspect = static_cast<double>(random() % 400);
        s.flat_fail =
            random() % 3 == 0 ? kInf : s.flat_suspect + static_cast<double>(random() % 800);
        const bool gaps = random() % 2 == 0;
        const std::string text = "[1]\ncolumns = [\"a\"]\nsentinels = [-6999, 6999]\n[1.qc]\n" +
                                 std::string(gaps ? "max_gap_seconds = 5\n" : "") +
                                 "a = " + tests_text(s) + "\n";
        const Series series = flat_series(random);
        const FlagPlan plan = plan_flags(parse_layout(text, "t.toml", ".").arrays.at(0));
        const std::size_t slot = plan.columns.at(0).slot(QcTest::flat_line);
        const Direct d{series, 0, gaps ? std::optional<double>(5.0) : std::nullopt};
        ArrayFlagger f(plan);
        std::string got, expected;
        const auto take = [&](std::size_t ready) {
            for (std::size_t r = 0; r < ready; ++r) got += std::to_string(f.flags(r)[slot]);
        };
        for (std::size_t i = 0; i < series.rows.size(); ++i) {
            const Cell& c = series.rows[i][0];
            take(f.push(series.times[i], {&c.v, 1}, {&c.sentinel, 1}));
            expected += std::to_string(static_cast<int>(c.held()          ? d.flat(i, s)
                                                        : c.sentinel >= 2 ? Flag::unknown
                                                                          : Flag::missing));
        }
        take(f.finish());
        ASSERT_EQ(got, expected) << "trial " << trial << ": " << tests_text(s);
    }
}
