/*
 * Decides which value columns of an array get flags and where their bytes stand in a row.
 * plan_flags walks the row's cells and keeps each column the layout tests and, when the array has
 * sentinels past the first, each other column of numbers that is not a record number. Each kept
 * column gets the running width as its offset. FlaggedColumn's runs and slot then find a test's
 * flag in that layout.
 */
#include "flysplit/qc/flag_plan.hpp"

#include <algorithm>

#include "flysplit/layout/columns.hpp"

namespace flysplit {

bool FlaggedColumn::runs(QcTest t) const {
    return std::find(tests.begin(), tests.end(), t) != tests.end();
}

// The aggregate sits at offset, so the test at index k of tests sits at offset + 1 + k: b at
// offset 2 with [spike, sentinel] has its sentinel flag at 4.
std::size_t FlaggedColumn::slot(QcTest t) const {
    return offset + 1 +
           static_cast<std::size_t>(std::find(tests.begin(), tests.end(), t) - tests.begin());
}

namespace {

std::vector<QcTest> tests_of(const ColumnTests* c, bool sentinel) {
    std::vector<QcTest> out;
    if (c != nullptr && c->gross_range) out.push_back(QcTest::gross_range);
    if (c != nullptr && c->spike) out.push_back(QcTest::spike);
    if (c != nullptr && c->rate_of_change) out.push_back(QcTest::rate_of_change);
    if (c != nullptr && c->flat_line) out.push_back(QcTest::flat_line);
    if (sentinel) out.push_back(QcTest::sentinel);
    return out;
}

}  // namespace

FlagPlan plan_flags(const ArrayLayout& a) {
    FlagPlan plan;
    plan.max_gap_seconds = a.qc.max_gap_seconds;
    const bool over_range = a.sentinels.size() > 1;
    if (over_range) plan.over_range.assign(a.sentinels.begin() + 1, a.sentinels.end());
    const std::vector<Column> cells = columns_of(a);
    // Counts value columns only, apart from i, which also counts the other cells.
    std::size_t value = 0;  // the index of a value column in a.columns
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].kind != Column::value) continue;
        const ColumnTests* c = a.qc.find(cells[i].name);
        // A table's record number is never a sentinel: no sentinel test unless asked.
        const bool record = value < a.column_meta.size() && a.column_meta[value].record;
        const bool numbers = a.holds_numbers(value++) && !record;
        if (c == nullptr && !(over_range && numbers)) continue;
        FlaggedColumn f;
        f.name = cells[i].name;
        f.cell = i;
        f.offset = plan.width;
        f.tests = tests_of(c, over_range);
        f.layout_tests = c != nullptr;
        if (c != nullptr) f.settings = *c;
        plan.width += 1 + f.tests.size();
        plan.columns.push_back(std::move(f));
    }
    return plan;
}

}  // namespace flysplit
