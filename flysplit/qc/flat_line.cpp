#include "flysplit/qc/flat_line.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flysplit {

void SuffixQueue::grow() {
    // Unrolled into twice the room (a power of two, for the mask).
    std::vector<Entry> grown(std::max<std::size_t>(16, ring_.size() * 2));
    for (std::size_t i = 0; i < size_; ++i) grown[i] = (*this)[i];
    ring_ = std::move(grown);
    head_ = 0;
    mask_ = ring_.size() - 1;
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

// The span of x found in the queues: its blocker is the later of the latest value above
// high and the latest below low. The entry after each (the first within the tolerance)
// bounds every value from there on.
void FlatLineState::search(double x, double low, double high) {
    const std::size_t na = prefix(above_, [&](double v) { return v > high; });
    const std::size_t nb = prefix(below_, [&](double v) { return v < low; });
    const SuffixQueue::Entry* blocker = na > 0 ? &above_[na - 1] : nullptr;
    if (nb > 0 && (blocker == nullptr || below_[nb - 1].row > blocker->row)) {
        blocker = &below_[nb - 1];
    }
    blocked_ = blocker != nullptr;
    start_ = blocked_ ? std::max(run_start_, blocker->after) : run_start_;
    if (blocked_) blocker_ = blocker->value;
    hi_ = na < above_.size() ? std::max(above_[na].value, x) : x;
    lo_ = nb < below_.size() ? std::min(below_[nb].value, x) : x;
}

void FlatLineState::push(double x, double t) {
    while (!above_.empty() && t - above_.front().after > horizon_) above_.pop_front();
    while (!below_.empty() && t - below_.front().after > horizon_) below_.pop_front();
    while (!above_.empty() && above_.back().value <= x) above_.pop_back();
    above_.push_back({x, std::numeric_limits<double>::quiet_NaN(), row_});
    while (!below_.empty() && below_.back().value >= x) below_.pop_back();
    below_.push_back({x, std::numeric_limits<double>::quiet_NaN(), row_});
    ++row_;
    previous_ = x;
}

Result FlatLineState::next(double x, double t) {
    // Without a finite threshold no span is ever too long: nothing to keep.
    if (!std::isfinite(horizon_)) return Result::good;
    const double low = x - tolerance_, high = x + tolerance_;
    if (!running_) {
        running_ = true;
        run_start_ = start_ = t;
        row_ = 0;
        above_.clear();
        below_.clear();
        blocked_ = false;
        lo_ = hi_ = x;
    } else {
        // x is the row after the previous value, whose entries are at the queues' backs.
        above_.back().after = t;
        below_.back().after = t;
        if (previous_ > high || previous_ < low) {  // a new span, blocked by the value before
            start_ = t;
            blocked_ = true;
            blocker_ = previous_;
            lo_ = hi_ = x;
        } else if (lo_ >= low && hi_ <= high && (!blocked_ || blocker_ > high || blocker_ < low)) {
            lo_ = std::min(lo_, x);  // the span goes on from where it started
            hi_ = std::max(hi_, x);
        } else {
            search(x, low, high);
        }
    }
    push(x, t);
    const double span = t - start_;
    return span > fail_ ? Result::fail : span > suspect_ ? Result::suspect : Result::good;
}

}  // namespace flysplit
