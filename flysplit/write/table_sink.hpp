// Where decoded rows go: one table per array of the layout. The decoding knows nothing of
// file formats; each writer (CSV so far) is a TableSink.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "flysplit/read/calendar.hpp"

namespace flysplit {

class TableSink {
  public:
    virtual ~TableSink() = default;
    // One row of table `array` (the layout's index): its time (null when none is known)
    // and its cells as columns_of() names them, NaN for an empty cell.
    virtual void row(std::size_t array, const Instant* time, std::span<const double> cells) = 0;
    // Every row is in: make the tables complete on disk, not yet visible.
    virtual void finish() = 0;
    // Put the finished tables in place.
    virtual void publish() = 0;
    // The files written, one per table, for the summary.
    virtual std::vector<std::string> outputs() const = 0;
};

}  // namespace flysplit
