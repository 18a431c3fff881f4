// Which columns of an array get quality flags, which tests each runs, and where their flags
// stand in a row's flag bytes.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/qc/quality_flags.hpp"

namespace flysplit {

struct FlaggedColumn {
    std::string name;
    std::size_t cell = 0;  // its place among the row's cells (columns_of)
    // Its aggregate flag is a row's flags[offset]; the flags of its tests follow, in QcTest
    // order, one per test run.
    std::size_t offset = 0;
    std::vector<QcTest> tests;
    bool layout_tests = false;  // the layout asks for a test of it (more than the sentinel)
    ColumnTests settings;       // the layout's

    bool runs(QcTest t) const;
    // The place of test t's flag in a row's flags; requires runs(t).
    std::size_t slot(QcTest t) const;
};

struct FlagPlan {
    std::vector<FlaggedColumn> columns;  // in the order of the row's cells
    std::optional<double> max_gap_seconds;
    std::vector<double> over_range;  // the array's sentinels after the first
    std::size_t width = 0;           // flag bytes per row
    bool empty() const { return columns.empty(); }
};

// The flags of an array: every column the layout tests, and, when the array has sentinels
// beyond the first (over range), every column of numbers with the sentinel test, so that
// -6999 and 6999 stay apart in the flags. Raw and status bit columns get none.
//   columns a, b; sentinels [-6999, 6999]; qc b = spike
//     -> a: offset 0, [sentinel]; b: offset 2, [spike, sentinel]; width 5
FlagPlan plan_flags(const ArrayLayout& a);

}  // namespace flysplit
