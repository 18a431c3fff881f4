#include "flysplit/qc/flat_line.hpp"

#include <algorithm>
#include <cmath>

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
    : suspect_(suspect_seconds), fail_(fail_seconds), tolerance_(tolerance), reach_(2 * tolerance) {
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

// The span of x when its blocker is among the rows not yet in the queues, looked up from
// the latest back; the rows passed over bound the span exactly. False: none is.
bool FlatLineState::search_chunk(double x, double low, double high, double t) {
    double lo = x, hi = x;
    for (std::size_t k = chunk_size_; k-- > 0;) {
        const double v = chunk_[k].value;
        if (v > high || v < low) {
            blocked_ = true;
            blocker_ = v;
            start_ = k + 1 < chunk_size_ ? chunk_[k + 1].time : t;  // the row after it
            lo_ = lo;
            hi_ = hi;
            return true;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    lo_ = lo;
    hi_ = hi;
    return false;
}

// The span of x found in the queues, when no row of the chunk blocks it (lo_ and hi_ bound
// the chunk's): its blocker is the later of the latest value above high and the latest
// below low. The entry after each (the first within the tolerance) bounds every value
// from there on.
void FlatLineState::search(double low, double high) {
    const std::size_t na = prefix(above_, [&](double v) { return v > high; });
    const std::size_t nb = prefix(below_, [&](double v) { return v < low; });
    const SuffixQueue::Entry* blocker = na > 0 ? &above_[na - 1] : nullptr;
    if (nb > 0 && (blocker == nullptr || below_[nb - 1].row > blocker->row)) {
        blocker = &below_[nb - 1];
    }
    blocked_ = blocker != nullptr;
    start_ = blocked_ ? std::max(run_start_, blocker->after) : run_start_;
    if (blocked_) blocker_ = blocker->value;
    if (na < above_.size()) hi_ = std::max(hi_, above_[na].value);
    if (nb < below_.size()) lo_ = std::min(lo_, below_[nb].value);
}

// After a fold of rows from `first` on, which lie between low and high: a row before them
// apart from one of them is the oldest that may still matter.
void FlatLineState::forget_far_from(std::uint64_t first, double low, double high) {
    auto older_far = [&](SuffixQueue& q, std::size_t i, double level) {
        return i < q.size() && q[i].row < first && apart(q[i].value, level);
    };
    while (older_far(above_, 1, low)) above_.pop_front();
    while (older_far(below_, 1, high)) below_.pop_front();
    std::uint64_t oldest = 0;
    if (older_far(above_, 0, low)) oldest = above_.front().row;
    if (older_far(below_, 0, high)) oldest = std::max(oldest, below_.front().row);
    while (!above_.empty() && above_.front().row < oldest) above_.pop_front();
    while (!below_.empty() && below_.front().row < oldest) below_.pop_front();
}

namespace {

// Folds a chunk's rows into a queue of suffix extremes: a row stays while it is beyond every
// later one (above: greater; below: smaller). The chunk's own extremes are picked from the
// back without a branch; only the queue's back is popped in a loop, once. Returns the chunk's
// extreme. `chunk` holds the rows' values (`.value`), `after` the times of the rows after them.
template <class Chunk, std::size_t N, class Beyond>
double fold_into(SuffixQueue& q, const Chunk& chunk, const std::array<double, N>& after,
                 std::size_t n, std::uint64_t first_row, Beyond beyond) {
    std::array<std::uint8_t, N> kept{};  // rows of the chunk kept, from the back
    kept[0] = static_cast<std::uint8_t>(n - 1);
    std::size_t count = 1;
    double extreme = chunk[n - 1].value;
    for (std::size_t k = n - 1; k-- > 0;) {
        kept[count] = static_cast<std::uint8_t>(k);
        const bool in = beyond(chunk[k].value, extreme);
        count += in ? 1 : 0;
        extreme = in ? chunk[k].value : extreme;
    }
    while (!q.empty() && !beyond(q.back().value, extreme)) q.pop_back();
    for (std::size_t j = count; j-- > 0;) {
        const std::size_t k = kept[j];
        q.push_back({chunk[k].value, after[k], first_row + k});
    }
    return extreme;
}

}  // namespace

void FlatLineState::fold(double after) {
    const std::size_t n = chunk_size_;
    if (n == 0) return;
    std::array<double, kChunk> afters;
    for (std::size_t k = 0; k + 1 < n; ++k) afters[k] = chunk_[k + 1].time;
    afters[n - 1] = after;
    const double high =
        fold_into(above_, chunk_, afters, n, chunk_row_, [](double a, double b) { return a > b; });
    const double low =
        fold_into(below_, chunk_, afters, n, chunk_row_, [](double a, double b) { return a < b; });
    forget_far_from(chunk_row_, low, high);
    const double now = chunk_[n - 1].time;
    while (!above_.empty() && now - above_.front().after > horizon_) above_.pop_front();
    while (!below_.empty() && now - below_.front().after > horizon_) below_.pop_front();
    chunk_row_ += n;
    chunk_size_ = 0;
}

// The span of x when next() cannot take it inline: one whose span needs a search.
Result FlatLineState::next_in_span(double x, double t) {
    const double low = x - tolerance_, high = x + tolerance_;
    if (!search_chunk(x, low, high, t)) search(low, high);
    push(x, t);
    return judged(t - start_);
}

}  // namespace flysplit
