// The quality flags of one array's values, fed its rows in order, in one pass and bounded
// memory. The spike test needs the next value, so a row's flags are ready one row late:
// push() readies the previous row's, finish() the last row's.
//
//   FlagPlan plan = plan_flags(array);
//   ArrayFlagger f(plan);
//   for each row: if (f.push(t, cells, sentinel)) write(previous row, f.flags());
//   if (f.finish()) write(last row, f.flags());
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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

    // The next row: its time in seconds since 1970 (NaN: none), its cells and, empty or one
    // per cell, which of the array's sentinels each was (0: none; 1: missing; 2 on: over
    // range), as a Row carries them. True when the previous row's flags are ready.
    bool push(double time, std::span<const double> cells, std::span<const std::uint8_t> sentinel);
    // No row follows: true when the last row's flags are ready.
    bool finish();
    // The ready row's flags, plan().width bytes laid out as the plan says.
    std::span<const std::uint8_t> flags() const { return ready_; }
    const FlagPlan& plan() const { return plan_; }
    // Per flagged column, the rows flagged so far.
    const std::vector<FlagCounts>& counts() const { return counts_; }

  private:
    // A column's tests: each flag's slot in the row's flags (-1: not run), and thresholds
    // (infinite where the layout gives none).
    struct Tests {
        int gross = -1, spike = -1, rate = -1, flat = -1, sentinel = -1;
        Bounds gross_fail, gross_suspect;
        double spike_suspect = 0, spike_fail = 0, rate_suspect = 0;
    };
    // A column's state between rows.
    struct ColumnState {
        Tests tests;
        bool held = false;         // the pending row held a value (no sentinel, not empty)
        bool missing = true;       // the pending row's cell was empty or the first sentinel
        double value = 0.0;        // the pending row's, when held
        double before = 0.0;       // the value of the row before it, when before_held
        bool before_held = false;  // the row before was joined to it and held a value
        FlatLineState flat;
    };
    struct Link;

    void complete(const Link& next, std::span<const double> cells,
                  std::span<const std::uint8_t> sentinel);
    void begin(const Link& link, std::span<const double> cells,
               std::span<const std::uint8_t> sentinel);
    void flag_value(ColumnState& s, const Link& link, double x);
    Flag aggregate(const FlaggedColumn& c) const;
    void count();

    FlagPlan plan_;
    std::vector<ColumnState> state_;
    std::vector<FlagCounts> counts_;
    std::vector<std::uint8_t> pending_, ready_;
    bool has_pending_ = false;
    double pending_time_ = 0.0;
};

}  // namespace flysplit
