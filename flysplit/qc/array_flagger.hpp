// The quality flags of one array's values, fed its rows in order, in one pass and bounded
// memory. The spike test needs the next value, so a row's flags are ready one row late:
// push() readies the previous row's, finish() the last row's.
//
//   FlagPlan plan = plan_flags(array);
//   ArrayFlagger f(plan);
//   for each row: if (f.push(t, cells, sentinel)) write(previous row, f.flags());
//   if (f.finish()) write(last row, f.flags());
//
// A row's range, spike and rate tests run on all its columns at once (row_tests.hpp), each
// column's into a code (flag_codes.hpp); the code gives the row's flag bytes in one copy and
// its counts in one histogram cell.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "flysplit/qc/flag_codes.hpp"
#include "flysplit/qc/flag_plan.hpp"
#include "flysplit/qc/flat_line.hpp"
#include "flysplit/qc/row_tests.hpp"

namespace flysplit {

// A column's values counted by flag (kFlags order): the aggregate and each test's.
struct FlagCounts {
    std::array<std::uint64_t, 5> aggregate{};
    std::array<std::array<std::uint64_t, 5>, kQcTests> by_test{};  // by QcTest
};

class ArrayFlagger {
  public:
    explicit ArrayFlagger(const FlagPlan& plan);
    // Its columns point into its own storage: it moves, but is not copied.
    ArrayFlagger(const ArrayFlagger&) = delete;
    ArrayFlagger& operator=(const ArrayFlagger&) = delete;
    ArrayFlagger(ArrayFlagger&&) = default;
    ArrayFlagger& operator=(ArrayFlagger&&) = default;

    // The next row: its time in seconds since 1970 (NaN: none), its cells and, empty or one
    // per cell, which of the array's sentinels each was (0: none; 1: missing; 2 on: over
    // range), as a Row carries them. True when the previous row's flags are ready.
    bool push(double time, std::span<const double> cells, std::span<const std::uint8_t> sentinel);
    // No row follows: true when the last row's flags are ready.
    bool finish();
    // The ready row's flags, plan().width bytes laid out as the plan says.
    std::span<const std::uint8_t> flags() const { return {ready_.data(), plan_.width}; }
    const FlagPlan& plan() const { return plan_; }
    // Per flagged column, the rows flagged so far.
    const std::vector<FlagCounts>& counts() const;

  private:
    // Where a column's flags go, and its histogram.
    struct Column {
        std::size_t cell = 0, offset = 0;
        const FlagBytes* bytes = nullptr;
        const FlagBytes::Bytes* table = nullptr;  // bytes->data()
        std::uint64_t* histogram = nullptr;       // its cell of code 0 (histogram_)
    };

    RowTests::Cells gather(std::span<const double> cells, std::span<const std::uint8_t> sentinel);
    void sentinels_alone(std::span<const double> cells, std::span<const std::uint8_t> sentinel,
                         bool ready, bool joined);
    // The codes of the pending row into its flag bytes and counts.
    void emit(const std::uint64_t* codes);
    void flat_lines(double time);
    // Column k's flat-line state takes the pending row's value.
    void take_flat(std::size_t k, double time) {
        tests_.set_flat(k, flat_[flat_index_[k]].next(tests_.value(k), time));
    }

    FlagPlan plan_;
    std::vector<std::unique_ptr<FlagBytes>> tables_;  // one per set of tests
    std::vector<Column> columns_;
    RowTests tests_;
    // A row's cells and sentinels in the order of columns_ (when they are not the row's own,
    // cells_in_order_), no sentinels, and the pending row's codes.
    bool cells_in_order_ = true;
    std::vector<double> x_;
    std::vector<std::uint64_t> s_, zeros_;
    std::vector<std::uint64_t> done_;
    // The states of the columns with the flat-line test whose spans can be too long, apart
    // (they are large), and per column its state's index in flat_.
    std::vector<FlatLineState> flat_;
    std::vector<std::size_t> flat_index_;
    // The columns whose states took the value of the row before the pending row, a bit a
    // column (RowTests::flat_taking()).
    std::vector<std::uint64_t> took_;
    // Per code, a cell per column: the columns' cells of the usual codes share cache lines.
    std::vector<std::uint64_t> histogram_;
    std::vector<std::uint8_t> ready_;  // the ready row's flags, and room for a copy's tail
    bool has_pending_ = false;
    double pending_time_ = 0.0;
    mutable std::vector<FlagCounts> counts_;
};

}  // namespace flysplit
