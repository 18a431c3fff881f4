// The quality flags of one array's values, fed its rows in order, in one pass and bounded
// memory. The rows are tested in blocks (block_tests.hpp): a block's flags are ready when
// the row after it comes (the spike test needs the next value), so that push() readies up
// to BlockRows::kRows rows at a time, the earliest first, and finish() the rest.
//
//   FlagPlan plan = plan_flags(array);
//   ArrayFlagger f(plan);
//   for each row: for (i < f.push(t, cells, sentinel)) write(a row held back, f.flags(i));
//   for (i < f.finish()) write(a row held back, f.flags(i));
//
// Each column's code a row (flag_codes.hpp) gives the row's flag bytes in one copy and its
// counts in one histogram cell.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "flysplit/qc/block_tests.hpp"
#include "flysplit/qc/flag_codes.hpp"
#include "flysplit/qc/flag_plan.hpp"
#include "flysplit/qc/flat_line.hpp"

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

    // At most this many rows pushed wait for their flags when the next comes.
    static constexpr std::size_t kHeldRows = BlockRows::kRows;

    // The next row: its time in seconds since 1970 (NaN: none), its cells and, empty or one
    // per cell, which of the array's sentinels each was (0: none; 1: missing; 2 on: over
    // range), as a Row carries them. Returns how many of the rows before it are ready now:
    // 0, or a block's.
    std::size_t push(double time, std::span<const double> cells,
                     std::span<const std::uint8_t> sentinel);
    // No row follows: returns how many rows are ready, every row not yet.
    std::size_t finish();
    // Ready row i (from the earliest) of the last push() or finish(): plan().width bytes
    // laid out as the plan says.
    std::span<const std::uint8_t> flags(std::size_t i) const {
        return {ready_.data() + i * stride_, plan_.width};
    }
    const FlagPlan& plan() const { return plan_; }
    // Per flagged column, the rows flagged so far.
    const std::vector<FlagCounts>& counts() const;

  private:
    // Where a column's flags go, its histogram, and its flat-line state.
    struct Column {
        std::size_t offset = 0;
        const FlagBytes* bytes = nullptr;
        const FlagBytes::Bytes* table = nullptr;  // bytes->data()
        std::uint64_t* histogram = nullptr;       // its cell of code 0 (histogram_)
        FlatLineState* flat = nullptr;            // when its state takes values (in flat_)
    };

    void take_row(double time, std::span<const double> cells,
                  std::span<const std::uint8_t> sentinel);
    // Tests rows 1 to m of the block and makes their flags ready.
    void run(std::size_t m);
    void flat_lines(std::size_t k, std::uint64_t taking, std::size_t m);
    void emit(std::size_t i);
    double* row_cells(std::size_t slot) { return x_.data() + slot * width_; }

    FlagPlan plan_;
    std::size_t stride_;  // a ready row's flags, and room past them for a copy's tail
    std::vector<std::unique_ptr<FlagBytes>> tables_;  // one per set of tests
    std::vector<Column> columns_;
    // The states of the columns with the flat-line test whose spans can be too long, apart
    // (they are large).
    std::vector<FlatLineState> flat_;
    std::vector<std::uint32_t> cells_;  // per column, its cell in a row
    bool cells_in_order_ = true;        // the columns are a row's cells
    // The block: its rows, and by slot a row of cells (block_cell()) and codes, width_ of
    // each: the columns, and lanes past them to a whole group of four.
    std::size_t width_;
    std::vector<ColumnSettings> settings_;  // width_
    BlockRows rows_{};
    BlockStore<double> x_;
    BlockStore<std::uint64_t> codes_;
    std::vector<std::uint64_t> taking_;  // per column, its rows whose states take their value
    // Rows in the block's slots from 1 on; none after a finish(), so that the next row is joined
    // to none.
    std::size_t filled_ = 0;
    // Per column, whether its state took the value of the row before the block (a row after
    // a finish() is joined to none, so the value left then never counts).
    std::vector<std::uint8_t> took_;
    // Per code, a cell per column: a row's cells of the usual codes share cache lines.
    std::vector<std::uint64_t> histogram_;
    std::vector<std::uint8_t> ready_;  // the ready rows' flags, a stride apart
    mutable std::vector<FlagCounts> counts_;
};

}  // namespace flysplit
