// The flat-line test, streaming: for each value of a run, how long the longest span ending
// at it has stayed within the tolerance of it, in bounded memory and amortised O(1) a value.
//
// The span ending at x_i starts just after the latest earlier value above x_i + tolerance
// or below x_i - tolerance (the blocker), or at the run's start. Most values keep the span
// of the value before: its blocker is still out of tolerance and every value of the span
// (held between bounds lo and hi) still within it, so the span's start stands. Otherwise
// the latest value above a level is a suffix maximum, so two monotonic queues (suffix
// maxima, suffix minima) answer by a search from the back. An entry whose following row is
// more than the longest threshold before the current time can only make a span longer than
// that threshold, so it is dropped: the queues hold at most the rows of one threshold.
// Values reach the queues in chunks of 64 rows: a chunk's suffix extremes are picked without
// a branch, so noisy values cost no mispredicted pops. A blocker among the rows not yet in
// the queues (the usual case: spans are short) is found by looking back over them.
//
// Two values more than twice the tolerance apart (flat_reach_of()) are never within the
// tolerance of one value: every later span starts at the later of them or after it. A value that
// far from the one before (noisy values, or steps of a resolution coarser than the tolerance)
// begins a run of its own: the caller finds these, for many columns at once, and the state need not
// take them until a value near comes. A chunk spread that far drops the queues' rows
// before its farthest older value. A fold then mostly folds a few rows into queues of a
// few.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "flysplit/qc/quality_flags.hpp"

namespace flysplit {

// A queue of (value, time of the row after it, row number) kept in value order by dropping
// the back, with random access for the search. Storage grows to the largest size held.
class SuffixQueue {
  public:
    struct Entry {
        double value;
        double after;       // the time of the row after this one (once it came)
        std::uint64_t row;  // the row's number in the run
    };
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Entry& operator[](std::size_t i) { return ring_[(head_ + i) & mask_]; }
    Entry& front() { return (*this)[0]; }
    Entry& back() { return (*this)[size_ - 1]; }
    void pop_front() {
        head_ = (head_ + 1) & mask_;
        --size_;
    }
    void pop_back() { --size_; }
    void push_back(const Entry& e) {
        if (size_ == ring_.size()) grow();
        ring_[(head_ + size_) & mask_] = e;
        ++size_;
    }
    void clear() { size_ = 0; }

  private:
    void grow();
    std::vector<Entry> ring_;
    std::size_t head_ = 0, size_ = 0, mask_ = 0;
};

// How far a value must be from x to be apart from it, for a tolerance of reach / 2: no
// value is then within the tolerance of both. With room for the rounding of x - tolerance
// and x + tolerance (a margin far above it and far below any tolerance's), taking the
// value's magnitude as at most |x| + reach (a value farther is apart anyway): reach +
// (2 |x| + 4 reach) margin, as base + slope |x|. Infinite for an infinite x: infinities are
// never apart.
constexpr double kFlatReachMargin = 0x1p-40;
struct FlatReach {
    double base, slope;
};
constexpr FlatReach flat_reach_of(double reach) {
    return {reach + 4.0 * reach * kFlatReachMargin, 2.0 * kFlatReachMargin};
}

class alignas(64) FlatLineState {
  public:
    // Thresholds in seconds; a missing one is infinite.
    FlatLineState(double tolerance, double suspect_seconds, double fail_seconds);

    // The result of the next value x of a run at time t (not before the previous value's),
    // x not apart from the previous value (flat_reach_of()): every run starts with begin(),
    // and a value apart begins one. Values within tolerance: x - tolerance <= v <= x + tolerance
    // (so a run of equal infinities is flat too).
    //   tolerance 0.1, suspect 60 s, fail 120 s: 5.0 @0, 5.05 @30, 4.98 @90 -> good, good,
    //   suspect
    Result next(double x, double t) {
        // A value equal to the one before has its span, one row longer. It stays out of the
        // chunk: the latest row of a run of equal values is found as the first, whose
        // following row's time is that of the row after the run (and a chunk folds only when
        // that row comes).
        if (x == previous_) return judged(t - start_);
        // A full chunk goes to the queues when the next row comes, its time the last row's
        // `after`.
        if (chunk_size_ == kChunk) fold(t);
        const double low = x - tolerance_, high = x + tolerance_;
        // The common cases left, inline: a value starts a new span, blocked by the value
        // before, or goes on with the span before; both are taken without a branch.
        const bool fresh = (previous_ > high) | (previous_ < low);
        const bool goes_on =
            (lo_ >= low) & (hi_ <= high) & (!blocked_ | (blocker_ > high) | (blocker_ < low));
        if (!(fresh | goes_on)) return next_in_span(x, t);
        start_ = fresh ? t : start_;
        blocker_ = fresh ? previous_ : blocker_;
        blocked_ = blocked_ | fresh;
        lo_ = fresh ? x : std::min(lo_, x);
        hi_ = fresh ? x : std::max(hi_, x);
        push(x, t);
        return judged(t - start_);
    }
    // A run begins at x at time t: after a missing value, a gap or an unknown time, or at a
    // value apart from the one before.
    // The span of every later value starts at it or after it, so it is good. Only while
    // keeps().
    void begin(double x, double t) {
        run_start_ = start_ = t;
        chunk_row_ = 0;
        chunk_size_ = 0;
        above_.clear();
        below_.clear();
        blocked_ = false;
        lo_ = hi_ = x;
        push(x, t);
    }
    // Whether a span can be too long (a threshold is finite). Without, every value is good
    // and the state is not used.
    bool keeps() const { return std::isfinite(horizon_); }
    double reach() const { return reach_; }  // twice the tolerance

  private:
    static constexpr std::size_t kChunk = 64;
    Result next_in_span(double x, double t);
    bool search_chunk(double x, double low, double high, double t);
    void search(double low, double high);
    // Whether no value can be within the tolerance of both a and b (margin as in
    // flat_reach_of()). Infinities and NaN are never apart.
    bool apart(double a, double b) const {
        return std::fabs(a - b) >
               reach_ + (std::fabs(a) + std::fabs(b) + 2 * reach_) * kFlatReachMargin;
    }
    Result judged(double span) const {
        return span > fail_ ? Result::fail : span > suspect_ ? Result::suspect : Result::good;
    }
    // x at time t joins the chunk as the latest row.
    void push(double x, double t) {
        chunk_[chunk_size_] = {x, t};
        ++chunk_size_;
        previous_ = x;
    }
    // The chunk's rows into the queues; `after` is the time of the row after its last.
    void fold(double after);
    void forget_far_from(std::uint64_t first, double low, double high);

    // What a value of a run takes, in the first cache line: a row's states are many, and
    // each that takes a value should cost one line and its chunk's row.
    double previous_ = 0.0;
    // The span of the previous value: its start, bounds of its values, and its blocker.
    double start_ = 0.0;
    double suspect_, fail_;
    std::uint32_t chunk_size_ = 0;  // rows in the chunk
    bool blocked_ = false;          // false: the span starts at the run's start
    double lo_ = 0.0, hi_ = 0.0;
    double blocker_ = 0.0;
    // Then what a value that begins a run or needs a search takes, next to each other.
    double tolerance_;
    double reach_;    // twice the tolerance
    double horizon_;  // the longest finite threshold; past it a span's length is moot
    double run_start_ = 0.0;
    // Rows not yet in the queues, from row chunk_row_ on; while a run goes on, the latest
    // row is among them.
    std::uint64_t chunk_row_ = 0;
    SuffixQueue above_;  // suffix maxima: values falling from front to back
    SuffixQueue below_;  // suffix minima: values rising from front to back
    struct Held {
        double value, time;
    };
    std::array<Held, kChunk> chunk_{};
};

}  // namespace flysplit
