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
    // A column's tests and its state between rows. A test not run has infinite thresholds
    // (its result is good) and a zero mask (its bits stay 0): every column takes the same
    // steps, without a branch a test.
    struct Column {
        std::size_t cell = 0, offset = 0;
        const FlagBytes* bytes = nullptr;
        const FlagBytes::Bytes* table = nullptr;  // bytes->data()
        std::uint64_t* histogram = nullptr;       // kFlagCodes cells
        FlagCode gross_mask = 0, spike_mask = 0, rate_mask = 0;
        Bounds gross_fail, gross_suspect;
        double spike_suspect = 0, spike_fail = 0, rate_suspect = 0;
        FlagCode code = kMissingCode;  // the pending row's, its spike not yet in
        bool held = false;             // the pending row held a value
        bool before_held = false;      // the row before it was joined to it and held a value
        double value = 0.0;            // the pending row's, when held
        double before = 0.0;           // the row before's, when before_held
    };
    // A column with the flat-line test, and its state.
    struct FlatColumn {
        std::size_t column = 0;  // in columns_
        FlatLineState state;
    };

    // With kValueTests false no column runs the range, spike or rate test: their steps are
    // left out (a run that writes no more than sentinel flags).
    template <bool kValueTests>
    void columns(std::span<const double> cells, const std::uint8_t* sentinels, bool ready,
                 bool joined, bool rate_ok, double seconds);
    template <bool kValueTests>
    static void complete(Column& c, std::uint8_t* ready, double next, bool next_held, bool joined);
    template <bool kValueTests>
    static void begin(Column& c, double x, std::uint8_t sentinel, bool joined, bool rate_ok,
                      double seconds);
    void flat_lines(double time, bool flat_ok);

    FlagPlan plan_;
    std::vector<std::unique_ptr<FlagBytes>> tables_;  // one per set of tests
    std::vector<Column> columns_;
    bool value_tests_ = false;              // a column runs the range, spike or rate test
    std::vector<FlatColumn> flat_;          // apart: they are large
    std::vector<std::uint64_t> histogram_;  // per column, kFlagCodes cells
    std::vector<std::uint8_t> ready_;       // the ready row's flags, and room for a copy's tail
    bool has_pending_ = false;
    double pending_time_ = 0.0;
    mutable std::vector<FlagCounts> counts_;
};

}  // namespace flysplit
