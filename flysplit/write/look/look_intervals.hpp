// The intervals between an array's consecutive timed rows, kept in bounded memory: their
// median, how many exceed a limit (the gaps) and the longest of them with their place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "flysplit/text/calendar.hpp"

namespace flysplit {

class IntervalStats {
  public:
    struct Gap {
        double from = 0, to = 0;  // seconds since 1970
        double length() const { return to - from; }
    };
    static constexpr std::size_t kLongest = 50;

    // The interval from one row to the next; intervals of zero or less (rows in one time
    // step, clocks going back) count for neither the median nor the gaps.
    void add(const Instant& from, const Instant& to);

    std::uint64_t count() const { return n_; }
    // The median interval in seconds; 0 without any interval.
    double median() const;
    // How many intervals are longer than `limit` seconds.
    std::uint64_t count_above(double limit) const;
    // The kLongest longest intervals, longest first.
    std::vector<Gap> longest() const;

  private:
    // Distinct intervals and how often each occurred. Past kDistinct of them, intervals are
    // kept to four significant digits, which bounds the table.
    static constexpr std::size_t kDistinct = 4096;
    void coarsen();
    double key(double seconds) const;

    std::map<double, std::uint64_t> hist_;
    std::uint64_t n_ = 0;
    bool coarse_ = false;
    std::vector<Gap> heap_;  // the longest ones, a min-heap by length
};

}  // namespace flysplit
