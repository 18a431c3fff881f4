// The gross range, spike and rate-of-change tests of an array's rows, and the flat line's
// first look, every column of a row at once: each threshold and each part of the state is an array
// over the columns, so that the compiler runs several columns in one instruction (four with AVX2,
// where the processor has it). A test a column does not run has infinite thresholds and a zero
// mask: every column takes the same steps.
//
// Codes as in flag_codes.hpp. A row's step completes the pending row (its spike test needed
// this row) and begins this one. A held value's flat line is good (unknown without a time)
// unless the column's flat-line state must take it (flat_taking(): joined to a held value not
// apart from it); a value apart from the one before, or after a break, begins a span of
// its own. The state's result then replaces it (set_flat()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flysplit/qc/flag_codes.hpp"

namespace flysplit {

class RowTests {
  public:
    RowTests() = default;
    // columns_ points into the vectors: moved with them, not copied.
    RowTests(const RowTests&) = delete;
    RowTests& operator=(const RowTests&) = delete;
    RowTests(RowTests&&) = default;
    RowTests& operator=(RowTests&&) = default;

    // One column's settings; infinities and zero masks for the tests it does not run.
    struct Settings {
        double gross_fail_low, gross_fail_high, gross_suspect_low, gross_suspect_high;
        double spike_suspect, spike_fail, rate_suspect;
        double flat_reach;  // twice the flat line's tolerance
        std::uint64_t gross_mask, spike_mask, rate_mask;
        // The flat line: its code when good (zero: not run), and all ones when its state
        // takes values (a span can be too long).
        std::uint64_t flat_good, flat_steps;
    };
    void add(const Settings& s);

    // How the next row stands to the pending row.
    struct Join {
        bool ready;    // a pending row exists: done[k] gets its code
        bool joined;   // no gap away
        bool rate_ok;  // later (counts only when joined)
        bool flat_ok;  // not earlier (counts only when joined and timed)
        bool timed;    // the row has a time
        double seconds;
    };
    // A row's cells, x[k] and sentinel[k] (0: none; 1: missing; 2 on: over range) per column.
    struct Cells {
        const double* x;
        const std::uint64_t* sentinel;
    };
    // The next row.
    void step(Cells row, std::uint64_t* done, Join join);
    // Whether a column runs one of the tests. Without, begin_sentinel() takes a row a column
    // at a time, alongside the copying of its flags (a netCDF run without tests).
    bool any_test() const { return any_test_; }
    // The state of the pending row, for a row taken a column at a time when no column
    // runs a test (begin_sentinel()).
    struct Pending {
        double* value;
        std::uint64_t *held, *before_held, *code;
    };
    Pending pending() { return {value_.data(), held_.data(), before_held_.data(), code_.data()}; }
    // All ones when a cell holds a value (no sentinel, not empty), else zero.
    static std::uint64_t held_mask(std::uint64_t sentinel, double x) {
        return 0 - static_cast<std::uint64_t>((sentinel == 0) & (x == x));
    }
    // Column k of a row begun when no column runs a test (its code: held or which sentinel).
    static void begin_sentinel(const Pending& p, std::size_t k, double x, std::uint8_t sentinel,
                               bool joined) {
        const std::uint64_t held = held_mask(sentinel, x);
        // No spike or rate test reads the row before's value.
        p.before_held[k] = joined ? p.held[k] : 0;
        p.held[k] = held;
        p.value[k] = x;
        p.code[k] = empty_code(sentinel) & ~held;
    }
    // The pending row's codes when no row follows: no spike test is evaluated.
    const std::uint64_t* pending_codes() const { return code_.data(); }

    // The pending row of column k: its value, and the row before's.
    double value(std::size_t k) const { return value_[k]; }
    double before(std::size_t k) const { return before_[k]; }
    // Which columns' flat-line states take the pending row's value (held, joined to a held
    // value not apart from it): bit k % 64 of words[k / 64] for column k, one word per 64
    // columns (flat_words()). Then the result of each that does.
    std::size_t flat_words() const { return (value_.size() + 63) / 64; }
    void flat_taking(std::uint64_t* words) const;
    void set_flat(std::size_t k, Result r) {
        code_[k] = (code_[k] & ~std::uint64_t{code_of(QcTest::flat_line, Result::fail)}) |
                   code_of(QcTest::flat_line, r);
    }

    // The arrays of the state and settings, apart: none overlaps another, which lets the
    // row step's loop take several columns at once. Set by add().
    struct Columns {
        const double* __restrict gross_fail_low;
        const double* __restrict gross_fail_high;
        const double* __restrict gross_suspect_low;
        const double* __restrict gross_suspect_high;
        const double* __restrict spike_suspect;
        const double* __restrict spike_fail;
        const double* __restrict rate_suspect;
        const double* __restrict flat_reach;
        const std::uint64_t* __restrict gross_mask;
        const std::uint64_t* __restrict spike_mask;
        const std::uint64_t* __restrict rate_mask;
        const std::uint64_t* __restrict flat_good;
        const std::uint64_t* __restrict flat_steps;
        double* __restrict value;
        double* __restrict before;
        std::uint64_t* __restrict held;
        std::uint64_t* __restrict before_held;
        std::uint64_t* __restrict code;
        std::uint64_t* __restrict flat_step;
    };

  private:
    std::vector<double> gross_fail_low_, gross_fail_high_, gross_suspect_low_, gross_suspect_high_,
        spike_suspect_, spike_fail_, rate_suspect_, flat_reach_;
    std::vector<std::uint64_t> gross_mask_, spike_mask_, rate_mask_, flat_good_, flat_steps_;
    bool any_test_ = false;
    bool any_flat_ = false;  // a column runs the flat line
    // The pending row's value, the value of the row before it, masks (all ones: so) of held
    // and before-held, and its code, its spike test not yet in.
    std::vector<double> value_, before_;
    std::vector<std::uint64_t> held_, before_held_, code_, flat_step_;
    Columns columns_{};
};

}  // namespace flysplit
