// The gross range, spike and rate-of-change tests of an array's rows, and the flat line's
// first look, every column of a row at once. The columns go in blocks of four: each
// threshold and each part of the state is a vector of four lanes, one a column, and a row's
// step takes a block in a few vector instructions (one each with AVX2, where the processor
// has it). A block's fields lie at fixed places, so that the step needs one pointer for all
// of them. A test a column does not run has infinite thresholds and a zero mask: every
// column takes the same steps. Lanes past the last column hold no value and are never read.
//
// Codes as in flag_codes.hpp. A row's step completes the pending row (its spike test needed
// this row) and begins this one. A held value's flat line is good (unknown without a time)
// unless the column's flat-line state must take it (flat_taking(): joined to a held value not
// apart from it); a value apart from the one before, or after a break, begins a span of
// its own. The state's result then replaces it (set_flat()).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "flysplit/qc/flag_codes.hpp"

namespace flysplit {

namespace row_lanes {
// Four lanes of doubles, and of 64-bit masks and codes (GCC's and Clang's vector types).
using Doubles = double __attribute__((vector_size(32)));
using Words = std::uint64_t __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 4;

// All ones where a comparison holds, of one column or of lanes (whose comparison gives all
// ones already).
inline std::uint64_t holds(bool b) {
    return 0 - static_cast<std::uint64_t>(b);
}
template <class Compared>
Words holds(Compared lanes) {
    return std::bit_cast<Words>(lanes);
}

// A cell's rules, for one column or for lanes, without a branch. All ones when it holds a
// value (no sentinel, not empty), else zero:
template <class Sentinel, class Value>
auto held_mask(Sentinel sentinel, Value x) {
    return holds(sentinel == 0) & holds(x == x);
}
// and the code of a cell without a value, by its sentinel (0: an empty cell): an empty cell
// or the first sentinel is missing, the other sentinels over range.
static_assert(kOverRangeCode == kMissingCode + 1);
template <class Sentinel>
auto empty_code(Sentinel sentinel) {
    return kMissingCode - holds(sentinel >= 2);
}
}  // namespace row_lanes

class RowTests {
  public:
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
    // The next row. `done` has room for code_room() codes.
    void step(Cells row, std::uint64_t* done, Join join);
    std::size_t code_room() const { return blocks_.size() * row_lanes::kLanes; }
    // Whether a column runs one of the tests. Without, begin_sentinel() takes a row a column
    // at a time, alongside the copying of its flags (a netCDF run without tests).
    bool any_test() const { return any_test_; }
    // Column k of a row begun when no column runs a test (its code: held or which sentinel);
    // returns the code of the row before, now complete: no spike test is evaluated.
    std::uint64_t begin_sentinel(std::size_t k, double x, std::uint8_t sentinel, bool joined) {
        Block& b = block(k);
        const std::size_t i = lane(k);
        const std::uint64_t held = row_lanes::held_mask(sentinel, x);
        const std::uint64_t done = b.code[i];
        // No spike or rate test reads the row before's value.
        b.before_held[i] = joined ? b.held[i] : 0;
        b.held[i] = held;
        b.value[i] = x;
        b.code[i] = row_lanes::empty_code(sentinel) & ~held;
        return done;
    }
    // The pending row's codes when no row follows (no spike test is evaluated), one a
    // column into `out`.
    void pending_codes(std::uint64_t* out) const;

    // The pending row of column k: its value, and the row before's.
    double value(std::size_t k) const { return block(k).value[lane(k)]; }
    double before(std::size_t k) const { return block(k).before[lane(k)]; }
    // Which columns' flat-line states take the pending row's value (held, joined to a held
    // value not apart from it): bit k % 64 of word k / 64 for column k, flat_words() words,
    // set by step(). Then the result of each that does.
    std::size_t flat_words() const { return taking_.size(); }
    const std::uint64_t* flat_taking() const { return taking_.data(); }
    void set_flat(std::size_t k, Result r) {
        Block& b = block(k);
        const std::size_t i = lane(k);  // a lane is no reference
        b.code[i] = (b.code[i] & ~std::uint64_t{code_of(QcTest::flat_line, Result::fail)}) |
                    code_of(QcTest::flat_line, r);
    }

    // Four columns: their settings, then the state of the pending row: its value, the value
    // of the row before it, masks (all ones: so) of held and before-held, and its code, its
    // spike test not yet in. Aligned for AVX whatever the build's own vectors: every field
    // is 32 bytes.
    struct alignas(32) Block {
        row_lanes::Doubles gross_fail_low, gross_fail_high, gross_suspect_low, gross_suspect_high,
            spike_suspect, spike_fail, rate_suspect, flat_reach;
        // flat_bit: the column's bit in its word of flat_taking() when its state takes values.
        row_lanes::Words gross_mask, spike_mask, rate_mask, flat_good, flat_bit;
        row_lanes::Doubles value, before;
        row_lanes::Words held, before_held, code;
    };

  private:
    Block& block(std::size_t k) { return blocks_[k / row_lanes::kLanes]; }
    const Block& block(std::size_t k) const { return blocks_[k / row_lanes::kLanes]; }
    static std::size_t lane(std::size_t k) { return k % row_lanes::kLanes; }

    std::vector<Block> blocks_;
    std::size_t columns_ = 0;
    std::vector<std::uint64_t> taking_;  // a bit a column, 64 columns a word
    bool any_test_ = false;
    bool any_flat_ = false;  // a column runs the flat line
};

}  // namespace flysplit
