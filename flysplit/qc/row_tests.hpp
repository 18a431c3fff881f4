// The gross range, spike and rate-of-change tests of an array's rows, every column of a row
// at once: each threshold and each part of the state is an array over the columns, so that
// the compiler runs several columns in one instruction (four with AVX2, where the processor
// has it). A test a column does not run has infinite thresholds and a zero mask: every
// column takes the same steps.
//
// Codes as in flag_codes.hpp. A row's step completes the pending row (its spike test needed
// this row) and begins this one; the flat line is added to the begun codes from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flysplit/qc/flag_codes.hpp"

namespace flysplit {

class RowTests {
  public:
    // One column's settings; infinities and zero masks for the tests it does not run.
    struct Settings {
        double gross_fail_low, gross_fail_high, gross_suspect_low, gross_suspect_high;
        double spike_suspect, spike_fail, rate_suspect;
        std::uint64_t gross_mask, spike_mask, rate_mask;
    };
    void add(const Settings& s);

    // The next row, x[k] and sentinel[k] (0: none; 1: missing; 2 on: over range) per column;
    // `joined` to the pending row (no gap away), `rate_ok` when joined and later, `seconds`
    // since it. With `ready` (a pending row exists), done[k] gets the pending row's code.
    void step(const double* x, const std::uint64_t* sentinel, std::uint64_t* done, bool ready,
              bool joined, bool rate_ok, double seconds);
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

    // The pending row of column k: whether it holds a value, whether the row before it was
    // joined to it and held one, its value; its code, to add the flat line's bits to.
    bool held(std::size_t k) const { return held_[k] != 0; }
    bool before_held(std::size_t k) const { return before_held_[k] != 0; }
    double value(std::size_t k) const { return value_[k]; }
    void add_code(std::size_t k, std::uint64_t bits) { code_[k] |= bits; }

  private:
    std::vector<double> gross_fail_low_, gross_fail_high_, gross_suspect_low_, gross_suspect_high_,
        spike_suspect_, spike_fail_, rate_suspect_;
    std::vector<std::uint64_t> gross_mask_, spike_mask_, rate_mask_;
    bool any_test_ = false;
    // The pending row's value, the value of the row before it, masks (all ones: so) of held
    // and before-held, and its code, its spike test not yet in.
    std::vector<double> value_, before_;
    std::vector<std::uint64_t> held_, before_held_, code_;
};

}  // namespace flysplit
