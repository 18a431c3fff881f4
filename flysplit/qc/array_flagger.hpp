// The quality flags of one array's values, fed its rows in order, in one pass and bounded
// memory. The spike test needs the next value, so a row's flags are ready one row late:
// push() readies the previous row's, finish() the last row's.
//
//   FlagPlan plan = plan_flags(array);
//   ArrayFlagger f(plan);
//   for each row: if (f.push(t, cells, sentinel)) write(previous row, f.flags());
//   if (f.finish()) write(last row, f.flags());
//
// Each column's row is one pass over its tests into a code (flag_codes.hpp); the code gives
// the row's flag bytes in one copy and its counts in one histogram cell.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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
    struct Link;
    // A column's tests (thresholds infinite where the layout gives none) and its state
    // between rows.
    struct Column {
        std::size_t cell = 0, offset = 0;
        const FlagBytes* bytes = nullptr;
        const FlagBytes::Bytes* table = nullptr;  // bytes->data()
        std::uint64_t* histogram = nullptr;       // kFlagCodes cells
        FlatLineState* flat_line = nullptr;       // when the column has the test
        bool gross = false, spike = false, rate = false;
        Bounds gross_fail, gross_suspect;
        double spike_suspect = 0, spike_fail = 0, rate_suspect = 0;
        FlagCode code = kMissingCode;  // the pending row's, its spike not yet in
        bool held = false;             // the pending row held a value
        bool before_held = false;      // the row before it was joined to it and held a value
        double value = 0.0;            // the pending row's, when held
        double before = 0.0;           // the row before's, when before_held
    };

    void complete(Column& c, double next, bool next_held, bool joined);
    void begin(Column& c, const Link& link, double x, std::uint8_t sentinel);
    FlagCode tests_of(Column& c, const Link& link, double x) const;

    FlagPlan plan_;
    std::vector<std::unique_ptr<FlagBytes>> tables_;  // one per set of tests
    std::vector<FlatLineState> flat_lines_;           // apart: they are large and seldom all hot
    std::vector<Column> columns_;
    std::vector<std::uint64_t> histogram_;  // per column, kFlagCodes cells
    std::vector<std::uint8_t> ready_;       // the ready row's flags, and room for a copy's tail
    bool has_pending_ = false;
    double pending_time_ = 0.0;
    mutable std::vector<FlagCounts> counts_;
};

}  // namespace flysplit
