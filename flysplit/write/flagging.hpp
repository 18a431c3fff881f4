// The quality flags of a run: a RowSink in front of the writers that hands each row on at
// once and feeds it to its array's flagger. Rows are flagged in blocks (a spike test needs
// the next value): when a block's flags are ready, the writers get them, in row order,
// before the next row of the array, so that a writer holding rows for their flags holds
// ArrayFlagger::kHeldRows at most. finish() gives each array's last rows their flags
// before the writers finish.
//
// An array is flagged when the layout tests a column of it, or when it has over-range
// sentinels and a writer writes their flags (the netCDF file): a CSV table has no column for
// sentinel flags, and a run without tests then reads no more than it writes.
//
//   array 101 tested, blocks of 64 rows:  row(r0) ... row(r63)
//                                         row(r64) -> flags(r0) ... flags(r63), row(r64)
//                                         finish() -> flags(r64) ..., writers' finish()
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/qc/array_flagger.hpp"
#include "flysplit/write/row_sink.hpp"

namespace flysplit {

class Flagging : public RowSink {
  public:
    // `layout` as the writers see it (table files' arrays included); `next` gets everything.
    Flagging(const Layout& layout, RowSink& next);
    ~Flagging() override;

    void row(const Row& r) override;
    void log(const LogRecord& e) override { next_.log(e); }
    void finish() override;
    void publish() override { next_.publish(); }
    std::vector<std::string> outputs() const override { return next_.outputs(); }
    // The tests read every value, texts or not.
    bool reads_values() const override { return any_ || next_.reads_values(); }
    std::string array_file(std::size_t array) const override { return next_.array_file(array); }
    // The writers' lines, then the counts by flag and by test of each column the layout
    // tests, and of each column flagged for its sentinels alone that had an empty cell or a
    // sentinel (the others' lines would all read n/0/0/0/0).
    std::vector<std::string> summary_lines() const override;

    // Whether any array has flags.
    bool any() const { return any_; }

  private:
    struct Array;
    void ready(Array& a, std::size_t array, std::size_t ready);

    const Layout& layout_;
    RowSink& next_;
    std::vector<std::unique_ptr<Array>> arrays_;  // null: the array has no flags
    bool any_ = false;
};

// The summary lines of one flagged column: its counts by flag, then each test's, in the
// order 1 2 3 4 9.
//   "  ID 101 air_t: 10/2/1/0/3; gross_range 12/0/1/0/3, sentinel 15/0/0/0/1"
std::string flag_counts_line(const std::string& array, const FlaggedColumn& c, const FlagCounts& n);

}  // namespace flysplit
