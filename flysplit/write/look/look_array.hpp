// One array of the quick-look page, gathered as rows come: per time bucket the rows' time
// span and per column its M4 values, its longest interval between values, and how many
// sentinels of each kind it held; per bucket of a tested column its suspect and failed
// values (look_flags); and the intervals between the array's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "flysplit/layout/columns.hpp"
#include "flysplit/layout/layout.hpp"
#include "flysplit/write/look/look_buckets.hpp"
#include "flysplit/write/look/look_flags.hpp"
#include "flysplit/write/look/look_intervals.hpp"
#include "flysplit/write/look/look_json.hpp"
#include "flysplit/write/row_sink.hpp"

namespace flysplit {

// One column in one bucket.
struct LookCell {
    M4 m4;                      // the column's values (sentinels and empty cells left out)
    double gap = 0;             // the longest interval between two values ending in this bucket,
    double gap_at = 0;          // and the time of the value that ends it
    std::uint64_t missing = 0;  // cells that held the first sentinel
    std::uint64_t over = 0;     // cells that held another sentinel (over range)

    void merge(const LookCell& later);
};

// The rows of one bucket.
struct LookSpan {
    std::uint64_t rows = 0;
    double first_t = 0, last_t = 0;

    void add(double t);
    void merge(const LookSpan& later);
};

class ArrayLook {
  public:
    ArrayLook(const ArrayLayout& a, std::size_t buckets);

    // A row of this array that has a time.
    void add(const Row& r);
    // A row of this array without a time: counted, not drawn.
    void add_untimed(const Row& r);
    // The flags of one of its rows, given after the row (RowSink::flags).
    void add_flags(const RowFlags& f);

    std::size_t columns() const { return columns_.size(); }
    const BucketGrid& grid() const { return grid_; }
    const LookSpan& span(std::size_t bucket) const { return spans_[bucket]; }
    const LookCell& cell(std::size_t bucket, std::size_t column) const {
        return cells_[bucket * columns_.size() + column];
    }
    const IntervalStats& intervals() const { return intervals_; }
    const FlagKeeper& flags() const { return flags_; }
    // Marked column m (FlagKeeper::marked_of) in a bucket.
    const LookFlagCell& flag_cell(std::size_t bucket, std::size_t m) const {
        return flag_cells_[bucket * flags_.marked() + m];
    }

    // The array as a JSON object, times in seconds after `t_ref`.
    void write_json(JsonText& j, double t_ref) const;

  private:
    void fold(const GridFold& f);
    void write_column(JsonText& j, std::size_t c, const std::vector<std::size_t>& used,
                      double limit, double t_ref) const;
    void write_column_meta(JsonText& j, const Column& col) const;
    void write_flag_marks(JsonText& j, std::size_t c, const std::vector<std::size_t>& used,
                          double t_ref) const;
    bool is_text(const Column& col) const;

    const ArrayLayout* layout_;
    std::vector<Column> columns_;
    BucketGrid grid_;
    std::vector<LookSpan> spans_;
    std::vector<LookCell> cells_;
    FlagKeeper flags_;
    std::vector<LookFlagCell> flag_cells_;             // per bucket, per marked column
    std::vector<std::optional<double>> last_value_t_;  // per column
    std::optional<Instant> last_row_t_;
    IntervalStats intervals_;
    std::uint64_t rows_ = 0, untimed_ = 0;
};

// Seconds since 1970 as a double.
inline double seconds_since_epoch(const Instant& t) {
    return static_cast<double>(t.whole) + t.fraction();
}

}  // namespace flysplit
