// Time buckets for the quick-look page, kept as rows come: a fixed number of buckets whose
// width doubles (neighbouring buckets merging pairwise) whenever a time falls outside the
// grid, so that memory stays bounded however long the input and whatever its span.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace flysplit {

// One doubling of a grid's width: the buckets lo to hi (the first and the last that hold
// anything) fold pairwise towards earlier buckets, or towards later ones when the grid grew
// towards earlier times.
struct GridFold {
    bool grew_earlier = false;
    std::size_t lo = 0, hi = 0;
};

// Folds storage of n buckets (each `stride` cells) as `f` says, in place: cells of buckets 2i
// and 2i+1 merge into bucket i, or into n/2 + i when the grid grew towards earlier times,
// and buckets left over are emptied. merge(a, b) merges b, the later bucket, into a.
template <class T, class Merge>
void fold_pairs(std::vector<T>& v, std::size_t stride, const GridFold& f, Merge&& merge) {
    if (stride == 0) return;  // an array of time fields alone has no cells
    const std::size_t half = v.size() / stride / 2;
    const auto fold_one = [&](std::size_t i, std::size_t to) {
        for (std::size_t c = 0; c < stride; ++c) {
            T m = v[2 * i * stride + c];
            merge(m, v[(2 * i + 1) * stride + c]);
            v[to * stride + c] = m;
        }
    };
    const auto clear = [&](std::size_t from, std::size_t to) {  // buckets [from, to)
        if (from >= to) return;
        std::fill(v.begin() + static_cast<std::ptrdiff_t>(from * stride),
                  v.begin() + static_cast<std::ptrdiff_t>(to * stride), T{});
    };
    // Bucket n/2 + i lies past its sources 2i and 2i+1, and bucket i not past them: walking
    // down, or up, reads every source before it is overwritten.
    if (f.grew_earlier) {
        for (std::size_t i = f.hi / 2 + 1; i-- > f.lo / 2;) fold_one(i, half + i);
        clear(f.lo, std::min(f.hi + 1, half + f.lo / 2));
    } else {
        for (std::size_t i = f.lo / 2; i <= f.hi / 2; ++i) fold_one(i, i);
        clear(std::max(f.lo, f.hi / 2 + 1), f.hi + 1);
    }
}

class BucketGrid {
  public:
    // Seconds, before the span is known. Widths are powers of two and the origin a multiple
    // of the first width, so that times fall in buckets without rounding: a time's bucket
    // after any number of doublings is the one it would have had on the final grid.
    static constexpr double kFirstWidth = 1.0 / 1024;

    explicit BucketGrid(std::size_t buckets) : n_(buckets + buckets % 2) {}

    std::size_t size() const { return n_; }
    double origin() const { return origin_; }
    double width() const { return width_; }

    // The bucket of time t. When t lies outside the grid, the grid doubles its width
    // (towards later or earlier times) until it holds t, calling fold(GridFold) once per
    // doubling so that the holder folds its storage alike (fold_pairs).
    template <class Fold>
    std::size_t place(double t, Fold&& fold) {
        if (!started_) {
            started_ = true;
            origin_ = std::floor(t / kFirstWidth) * kFirstWidth;
            lo_ = hi_ = 0;
        }
        for (;;) {
            const bool earlier = t < origin_;
            const double k = earlier ? 0 : std::floor((t - origin_) / width_);
            if (!earlier && k < static_cast<double>(n_)) {
                const auto b = static_cast<std::size_t>(k);
                lo_ = std::min(lo_, b);
                hi_ = std::max(hi_, b);
                return b;
            }
            fold(GridFold{earlier, lo_, hi_});
            const std::size_t shift = earlier ? n_ / 2 : 0;
            lo_ = shift + lo_ / 2;
            hi_ = shift + hi_ / 2;
            if (earlier) origin_ -= static_cast<double>(n_) * width_;
            width_ *= 2;
        }
    }

  private:
    std::size_t n_;
    bool started_ = false;
    double origin_ = 0.0;
    double width_ = kFirstWidth;
    std::size_t lo_ = 0, hi_ = 0;  // the first and the last bucket placed
};

// A bucket's minimum, maximum, first and last value (M4), each with its time: drawn in time
// order they keep every spike of the bucket. First and last are the values at the earliest
// and the latest time; of equal times the first one added is first and the last one last.
struct M4 {
    std::uint64_t count = 0;
    double first_t = 0, first_v = 0, last_t = 0, last_v = 0;
    double min_t = 0, min_v = 0, max_t = 0, max_v = 0;

    void add(double t, double v) {
        if (count++ == 0) {
            first_t = last_t = min_t = max_t = t;
            first_v = last_v = min_v = max_v = v;
            return;
        }
        if (t < first_t) {
            first_t = t;
            first_v = v;
        }
        if (t >= last_t) {
            last_t = t;
            last_v = v;
        }
        if (v < min_v) {
            min_t = t;
            min_v = v;
        }
        if (v > max_v) {
            max_t = t;
            max_v = v;
        }
    }
    // `later` holds the bucket after this one: all its times are later.
    void merge(const M4& later) {
        if (later.count == 0) return;
        if (count == 0) {
            *this = later;
            return;
        }
        count += later.count;
        last_t = later.last_t;
        last_v = later.last_v;
        if (later.min_v < min_v) {
            min_t = later.min_t;
            min_v = later.min_v;
        }
        if (later.max_v > max_v) {
            max_t = later.max_t;
            max_v = later.max_v;
        }
    }
};

}  // namespace flysplit
