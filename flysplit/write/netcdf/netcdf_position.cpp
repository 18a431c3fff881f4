#include "flysplit/write/netcdf/netcdf_position.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace flysplit {

namespace {

constexpr std::size_t kBlock = 1 << 16;
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// A variable of the file read a block at a time, for walking it back and forth.
class BlockReader {
  public:
    BlockReader(const NetcdfFile& file, int var, std::size_t rows)
        : file_(file), var_(var), rows_(rows) {}
    double at(std::size_t i) {
        if (i < begin_ || i >= begin_ + buf_.size()) {
            begin_ = i / kBlock * kBlock;
            buf_.resize(std::min(kBlock, rows_ - begin_));
            file_.get(var_, begin_, buf_);
        }
        return buf_[i - begin_];
    }

  private:
    const NetcdfFile& file_;
    int var_;
    std::size_t rows_;
    std::size_t begin_ = 0;
    std::vector<double> buf_;
};

// The rows k, k + 1 of the source whose times enclose t, walking from the last pair found
// (rows in input order: a walk, not a search, so that times need not be sorted).
class Bracket {
  public:
    Bracket(BlockReader& times, std::size_t rows) : times_(times), rows_(rows) {}
    std::optional<std::size_t> find(double t) {
        if (rows_ == 0) return std::nullopt;
        if (rows_ == 1) return times_.at(0) == t ? std::optional<std::size_t>(0) : std::nullopt;
        if (t < times_.at(k_)) {
            while (k_ > 0 && t < times_.at(k_)) --k_;
            if (t < times_.at(k_)) return std::nullopt;
        } else {
            while (k_ + 2 < rows_ && t > times_.at(k_ + 1)) ++k_;
            if (t > times_.at(k_ + 1)) return std::nullopt;
        }
        return k_;
    }

  private:
    BlockReader& times_;
    std::size_t rows_;
    std::size_t k_ = 0;
};

bool missing(double v, const std::vector<double>& sentinels) {
    return std::isnan(v) || std::find(sentinels.begin(), sentinels.end(), v) != sentinels.end();
}

}  // namespace

double interpolate_longitude(double a, double b, double w) {
    double d = b - a;
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    double v = a + w * d;
    if (v < -180.0) v += 360.0;
    if (v >= 360.0) v -= 360.0;
    if (v > 180.0 && std::max(a, b) <= 180.0) v -= 360.0;
    if (v < 0.0 && std::min(a, b) >= 0.0) v += 360.0;
    return v;
}

namespace {

// The position at any time, from the source's rows around it.
class PositionAt {
  public:
    PositionAt(const NetcdfFile& file, const PositionSource& src)
        : src_(src), times_(file, src.time, src.rows), bracket_(times_, src.rows) {
        for (int v : src.values) values_.emplace_back(file, v, src.rows);
    }

    // Sets out[v] for each source value; NaN where the position is unknown at t.
    void at(double t, std::vector<double>& out) {
        std::fill(out.begin(), out.end(), kMissing);
        std::optional<std::size_t> k = bracket_.find(t);
        if (!k) return;
        // Rows k and k + 1 around t; when t is on a row, that row alone.
        std::size_t lo = *k, hi = *k;
        double w = 0.0;
        double t0 = times_.at(*k);
        if (t != t0) {
            double t1 = times_.at(*k + 1);
            if (t == t1) {
                lo = hi = *k + 1;
            } else {
                hi = *k + 1;
                w = (t - t0) / (t1 - t0);
            }
        }
        for (std::size_t v = 0; v < out.size(); ++v) {
            double a = values_[v].at(lo);
            double b = values_[v].at(hi);
            if (missing(a, src_.sentinels) || missing(b, src_.sentinels)) continue;
            out[v] = v == 1 ? interpolate_longitude(a, b, w) : a + w * (b - a);
        }
    }

  private:
    const PositionSource& src_;
    BlockReader times_;
    std::vector<BlockReader> values_;
    Bracket bracket_;
};

}  // namespace

void interpolate_position(NetcdfFile& file, const PositionSource& src, int times, std::size_t rows,
                          const std::vector<int>& out, std::size_t chunk) {
    PositionAt position(file, src);
    std::vector<double> t, here(out.size());
    std::vector<std::vector<double>> result(out.size());
    for (std::size_t start = 0; start < rows; start += chunk) {
        t.resize(std::min(chunk, rows - start));
        file.get(times, start, t);
        for (auto& r : result) r.resize(t.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            position.at(t[i], here);
            for (std::size_t v = 0; v < out.size(); ++v) result[v][i] = here[v];
        }
        for (std::size_t v = 0; v < out.size(); ++v) file.put(out[v], start, result[v]);
    }
}

}  // namespace flysplit
