// The gross range, spike and rate-of-change tests of a block of an array's rows, and the
// flat line's first look. The columns go in groups of four: each value, neighbour and
// threshold is a vector of four lanes, one a column, so that a row of a group takes a few
// vector instructions (one each with AVX2, where the processor has it), and a group goes
// down the block's rows with its settings and its neighbours in registers. A test a column
// does not run has infinite thresholds and a zero mask: every column takes the same steps.
//
// A block's rows stand in slots: slot 0 holds the row before the block, slots 1 to m the m
// rows to test, and slot m + 1 the row after them (their spike tests need it), when it came.
//
// Codes as in flag_codes.hpp. A held value's flat line is good (unknown without a time)
// unless the column's flat-line state must take it (joined to a held value not apart from
// it): test_group() gives those rows as bits, and the state's result then replaces it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "flysplit/qc/flag_codes.hpp"

namespace flysplit {

// A cell as a block holds it: its value, or a NaN of its own for each kind of cell without
// one, so that a cell is one double.
//   value 12.5 -> 12.5     empty, or the first sentinel (missing) -> kEmptyCell
//   another sentinel (over range) -> kOverRangeCell     a NaN value -> kEmptyCell
inline constexpr std::uint64_t kOverRangeBits = 0x7ff80000000000a5;
inline constexpr double kEmptyCell = std::bit_cast<double>(std::uint64_t{0x7ff8000000000000});
inline constexpr double kOverRangeCell = std::bit_cast<double>(kOverRangeBits);
inline double block_cell(double v, std::uint8_t sentinel) {
    if (sentinel != 0) return sentinel >= 2 ? kOverRangeCell : kEmptyCell;
    return v == v ? v : kEmptyCell;
}

// The rows of a block, as every column shares them, by slot: each row's time and how it
// stands to the row in the slot before (masks: all ones when so).
struct BlockRows {
    static constexpr std::size_t kRows = 64;          // rows a block tests at most: a word of bits
    static constexpr std::size_t kSlots = kRows + 2;  // the row before, the rows, the row after

    std::array<double, kSlots> time{};
    std::array<double, kSlots> seconds{};         // since the row before
    std::array<std::uint64_t, kSlots> joined{};   // no gap away (and a row before exists)
    std::array<std::uint64_t, kSlots> rate_ok{};  // joined, and later
    std::array<std::uint64_t, kSlots> flat_ok{};  // joined, timed, and not earlier
    std::array<std::uint64_t, kSlots> timed{};    // the row has a time

    static std::uint64_t mask(bool b) { return 0 - static_cast<std::uint64_t>(b); }
};

// A block's cells or codes, aligned to a cache line: a group's four lanes (rows of a multiple
// of four values) never straddle two lines.
template <class T>
class BlockStore {
  public:
    BlockStore(std::size_t n, T fill)
        : p_(static_cast<T*>(::operator new[](n * sizeof(T), std::align_val_t{kAlign}))) {
        std::fill_n(p_.get(), n, fill);
    }
    T* data() { return p_.get(); }
    const T* data() const { return p_.get(); }

  private:
    static constexpr std::size_t kAlign = 64;
    struct Free {
        void operator()(T* p) const { ::operator delete[](p, std::align_val_t{kAlign}); }
    };
    std::unique_ptr<T[], Free> p_;
};

// One column's settings; infinities and zero masks for the tests it does not run.
struct ColumnSettings {
    double gross_fail_low, gross_fail_high, gross_suspect_low, gross_suspect_high;
    double spike_suspect, spike_fail, rate_suspect;
    double flat_reach;  // twice the flat line's tolerance (FlatReach of flat_line.hpp)
    std::uint64_t gross_mask, spike_mask, rate_mask;
    // The flat line: its code when good (zero: not run), and whether its state takes values
    // (a span can be too long).
    std::uint64_t flat_good;
    bool flat_steps;
    bool any_test() const { return (gross_mask | spike_mask | rate_mask | flat_good) != 0; }
};

// Cells 0 to n - 1 as a block holds them (block_cell(), no sentinels) into out.
void take_cells(double* out, const double* cells, std::size_t n);

// Four columns of a block, a group (lanes past the last column: no test and kEmptyCell).
// The block's cells (block_cell()) and codes are rows of `stride` values, the group's at x
// and codes. The codes of rows 1 to m (1 to kRows) into codes; slot m + 1 holds the row after
// them, or is not joined when none came. Per column of the group, taking[k] gets the rows
// whose flat-line state must take their value: bit i - 1 for row i.
void test_group(const ColumnSettings* s, const BlockRows& rows, const double* x, std::size_t stride,
                std::size_t m, std::uint64_t* codes, std::uint64_t* taking);

}  // namespace flysplit
