#include "flysplit/qc/flat_line.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flysplit {

void SuffixQueue::push_back(Entry e) {
    if (size_ == ring_.size()) {
        // Full: unroll into twice the room (a power of two, for the mask).
        std::vector<Entry> grown(std::max<std::size_t>(16, ring_.size() * 2));
        for (std::size_t i = 0; i < size_; ++i) grown[i] = (*this)[i];
        ring_ = std::move(grown);
        head_ = 0;
        mask_ = ring_.size() - 1;
    }
    ring_[(head_ + size_) & mask_] = e;
    ++size_;
}

FlatLineState::FlatLineState(double tolerance, double suspect_seconds, double fail_seconds)
    : tolerance_(tolerance), suspect_(suspect_seconds), fail_(fail_seconds) {
    horizon_ = std::isfinite(fail_) ? fail_ : suspect_;
}

namespace {

// The number of leading entries for which `before` holds (it holds for a prefix). The
// prefix mostly ends near the back (values seldom stay flat long): galloping from the back
// finds it in O(log distance).
template <class Before>
std::size_t prefix(SuffixQueue& q, Before before) {
    std::size_t hi = q.size();  // before fails at hi and past it (or hi is the end)
    std::size_t step = 1;
    while (hi > 0 && !before(q[hi - 1].value)) {
        const std::size_t probe = hi > step ? hi - step : 0;
        if (before(q[probe].value)) {
            std::size_t lo = probe + 1;  // binary search within (probe, hi - 1)
            --hi;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (before(q[mid].value)) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            return lo;
        }
        hi = probe;
        step *= 2;
    }
    return hi;
}

}  // namespace

// The time of the first value of the longest span ending at x.
double FlatLineState::latest_start(double x, double t) {
    // The previous value's entries are at the back of both queues: x is the row after it.
    above_.back().after = t;
    below_.back().after = t;
    while (!above_.empty() && t - above_.front().after > horizon_) above_.pop_front();
    while (!below_.empty() && t - below_.front().after > horizon_) below_.pop_front();
    const double high = x + tolerance_, low = x - tolerance_;
    double start = run_start_;
    if (std::size_t n = prefix(above_, [&](double v) { return v > high; })) {
        start = std::max(start, above_[n - 1].after);
    }
    if (std::size_t n = prefix(below_, [&](double v) { return v < low; })) {
        start = std::max(start, below_[n - 1].after);
    }
    return start;
}

Flag FlatLineState::next(double x, double t) {
    // Without a finite threshold no span is ever too long: nothing to keep.
    if (!std::isfinite(horizon_)) return Flag::good;
    double span = 0.0;
    if (running_) {
        span = t - latest_start(x, t);
    } else {
        running_ = true;
        run_start_ = t;
    }
    while (!above_.empty() && above_.back().value <= x) above_.pop_back();
    above_.push_back({x, std::numeric_limits<double>::quiet_NaN()});
    while (!below_.empty() && below_.back().value >= x) below_.pop_back();
    below_.push_back({x, std::numeric_limits<double>::quiet_NaN()});
    if (span > fail_) return Flag::fail;
    return span > suspect_ ? Flag::suspect : Flag::good;
}

}  // namespace flysplit
