/*
 * Summarises the intervals between an array's rows: a histogram keyed by interval rounded to the
 * microsecond, coarsened to four significant digits once it holds more than kDistinct keys, and a
 * heap of the kLongest longest gaps. median and count_above read the histogram, longest reads the
 * heap.
 */
#include "flysplit/write/look/look_intervals.hpp"

#include <algorithm>
#include <cmath>

namespace flysplit {

namespace {

double seconds_of(const Instant& t) {
    return static_cast<double>(t.whole) + t.fraction();
}

bool longer(const IntervalStats::Gap& a, const IntervalStats::Gap& b) {
    return a.length() > b.length();
}

// E.g. 0.0123456: floor(log10) is -2, scale 1e-5, result 0.01235.
double four_digits(double x) {
    const double scale = std::pow(10.0, std::floor(std::log10(x)) - 3);
    return std::round(x / scale) * scale;
}

}  // namespace

double IntervalStats::key(double seconds) const {
    // Microseconds: differences of decimal fractions read back as the decimals they are.
    const double us = std::round(seconds * 1e6) / 1e6;
    return coarse_ ? four_digits(us) : us;
}

// Keys that meet after rounding sum their counts; coarse_ never resets.
void IntervalStats::coarsen() {
    coarse_ = true;
    std::map<double, std::uint64_t> merged;
    for (const auto& [k, n] : hist_) merged[key(k)] += n;
    hist_.swap(merged);
}

void IntervalStats::add(const Instant& from, const Instant& to) {
    // Whole and fractional parts are subtracted separately to keep precision; zero or negative
    // intervals are dropped, as are ones that round to zero.
    const double d = static_cast<double>(to.whole - from.whole) + (to.fraction() - from.fraction());
    if (!(d > 0)) return;
    const double k = key(d);
    if (k <= 0) return;
    ++n_;
    ++hist_[k];
    if (hist_.size() > kDistinct) coarsen();
    const Gap g{seconds_of(from), seconds_of(to)};
    // With `longer` as comparator the front is the shortest kept gap, the one a longer new gap
    // replaces.
    if (heap_.size() < kLongest) {
        heap_.push_back(g);
        std::push_heap(heap_.begin(), heap_.end(), longer);
    } else if (g.length() > heap_.front().length()) {
        std::pop_heap(heap_.begin(), heap_.end(), longer);
        heap_.back() = g;
        std::push_heap(heap_.begin(), heap_.end(), longer);
    }
}

double IntervalStats::median() const {
    if (n_ == 0) return 0.0;
    // The middle one, or the mean of the two middle ones.
    const std::uint64_t lo = (n_ - 1) / 2, hi = n_ / 2;
    std::uint64_t seen = 0;
    double at_lo = 0;
    for (const auto& [k, n] : hist_) {
        if (seen <= lo && lo < seen + n) at_lo = k;
        if (seen <= hi && hi < seen + n) return (at_lo + k) / 2;
        seen += n;
    }
    return at_lo;
}

std::uint64_t IntervalStats::count_above(double limit) const {
    std::uint64_t n = 0;
    for (auto it = hist_.upper_bound(limit); it != hist_.end(); ++it) n += it->second;
    return n;
}

std::vector<IntervalStats::Gap> IntervalStats::longest() const {
    std::vector<Gap> out = heap_;
    std::sort(out.begin(), out.end(), [](const Gap& a, const Gap& b) {
        return a.length() != b.length() ? a.length() > b.length() : a.from < b.from;
    });
    return out;
}

}  // namespace flysplit
