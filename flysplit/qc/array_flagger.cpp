#include "flysplit/qc/array_flagger.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace flysplit {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The code of a row without a value: an empty cell or the first sentinel is missing, the
// other sentinels are over range.
constexpr FlagCode empty_code(std::uint8_t sentinel) {
    return sentinel >= 2 ? kOverRangeCode : kMissingCode;
}

Result gross_range(const Bounds& fail, const Bounds& suspect, double x) {
    return fail.outside(x) ? Result::fail : suspect.outside(x) ? Result::suspect : Result::good;
}

// The spike test of value x between its neighbours p and n.
Result spike(double p, double x, double n, double suspect, double fail) {
    // Halves first: no overflow for values near the largest double.
    const double d = std::fabs(x - (0.5 * p + 0.5 * n));
    if (d > fail) return Result::fail;
    if (d > suspect) return Result::suspect;
    return std::isnan(d) ? Result::unknown : Result::good;  // NaN: infinities of either sign
}

Result rate_of_change(double p, double x, double seconds, double suspect) {
    const double rate = std::fabs(x - p) / seconds;
    if (rate > suspect) return Result::suspect;
    return std::isnan(rate) ? Result::unknown : Result::good;  // infinities of one sign
}

}  // namespace

// How a row stands to the row before it (of the same array).
struct ArrayFlagger::Link {
    bool joined = false;   // there is a row before, and no gap between them
    double seconds = 0.0;  // the time between them (NaN when either has none)
    double time = 0.0;     // the row's (NaN: none)
    bool rate_ok() const { return joined && seconds > 0; }
    bool flat_ok() const { return joined && seconds >= 0; }
};

ArrayFlagger::ArrayFlagger(const FlagPlan& plan)
    : plan_(plan),
      histogram_(plan.columns.size() * kFlagCodes),
      ready_(plan.width + sizeof(FlagBytes::Bytes)) {
    columns_.reserve(plan_.columns.size());
    flat_lines_.reserve(plan_.columns.size());
    for (const FlaggedColumn& f : plan_.columns) {
        const FlagBytes* table = nullptr;
        for (const auto& t : tables_) {
            if (t->tests() == f.tests) table = t.get();
        }
        if (table == nullptr) table = tables_.emplace_back(new FlagBytes(f.tests)).get();
        const ColumnTests& s = f.settings;
        const FlatLineTest flat = s.flat_line.value_or(FlatLineTest{0, kInf, kInf});
        const GrossRangeTest gross = s.gross_range.value_or(GrossRangeTest{});
        const SpikeTest spike = s.spike.value_or(SpikeTest{});
        columns_.push_back(Column{
            .cell = f.cell,
            .offset = f.offset,
            .bytes = table,
            .table = table->data(),
            .histogram = &histogram_[columns_.size() * kFlagCodes],
            .flat_line =
                f.runs(QcTest::flat_line)
                    ? &flat_lines_.emplace_back(flat.tolerance, flat.suspect_seconds.value_or(kInf),
                                                flat.fail_seconds.value_or(kInf))
                    : nullptr,
            .gross = f.runs(QcTest::gross_range),
            .spike = f.runs(QcTest::spike),
            .rate = f.runs(QcTest::rate_of_change),
            .gross_fail = gross.fail.value_or(Bounds{-kInf, kInf}),
            .gross_suspect = gross.suspect.value_or(Bounds{-kInf, kInf}),
            .spike_suspect = spike.suspect.value_or(kInf),
            .spike_fail = spike.fail.value_or(kInf),
            .rate_suspect = s.rate_of_change ? s.rate_of_change->suspect : kInf});
    }
}

bool ArrayFlagger::push(double time, std::span<const double> cells,
                        std::span<const std::uint8_t> sentinel) {
    Link link;
    link.time = time;
    link.seconds = time - pending_time_;
    const std::optional<double>& gap = plan_.max_gap_seconds;
    link.joined = has_pending_ && (!gap || (link.seconds >= 0 && link.seconds <= *gap));
    const bool ready = has_pending_;
    const bool sentinels = !sentinel.empty();
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        Column& c = columns_[k];
        const double x = cells[c.cell];
        const std::uint8_t s = sentinels ? sentinel[c.cell] : 0;
        if (ready) complete(c, x, s == 0 && !std::isnan(x), link.joined);
        begin(c, link, x, s);
    }
    has_pending_ = true;
    pending_time_ = time;
    return ready;
}

bool ArrayFlagger::finish() {
    if (!has_pending_) return false;
    for (Column& c : columns_) complete(c, 0.0, false, false);
    has_pending_ = false;
    return true;
}

// The pending row's spike test, which needed this next row, then its flags and count.
void ArrayFlagger::complete(Column& c, double next, bool next_held, bool joined) {
    FlagCode code = c.code;
    if (c.spike && c.held && c.before_held && joined && next_held) {
        code |=
            code_of(QcTest::spike, spike(c.before, c.value, next, c.spike_suspect, c.spike_fail));
    }
    std::memcpy(ready_.data() + c.offset, c.table[code].data(), sizeof(FlagBytes::Bytes));
    ++c.histogram[code];
}

// The row's tests that need no later row.
void ArrayFlagger::begin(Column& c, const Link& link, double x, std::uint8_t sentinel) {
    c.before_held = link.joined && c.held;
    c.before = c.value;
    c.held = sentinel == 0 && !std::isnan(x);
    if (!c.held) {
        c.code = empty_code(sentinel);
        if (c.flat_line != nullptr) c.flat_line->reset();
        return;
    }
    c.value = x;
    c.code = tests_of(c, link, x);
}

FlagCode ArrayFlagger::tests_of(Column& c, const Link& link, double x) const {
    FlagCode code = 0;
    if (c.gross) {
        code |= code_of(QcTest::gross_range, gross_range(c.gross_fail, c.gross_suspect, x));
    }
    if (c.rate && c.before_held && link.rate_ok()) {
        code |= code_of(QcTest::rate_of_change,
                        rate_of_change(c.before, x, link.seconds, c.rate_suspect));
    }
    if (c.flat_line != nullptr) {
        if (!(c.before_held && link.flat_ok())) c.flat_line->reset();
        if (!std::isnan(link.time))
            code |= code_of(QcTest::flat_line, c.flat_line->next(x, link.time));
    }
    return code;
}

const std::vector<FlagCounts>& ArrayFlagger::counts() const {
    counts_.assign(columns_.size(), FlagCounts{});
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const FlagBytes& bytes = *columns_[k].bytes;
        FlagCounts& n = counts_[k];
        for (std::size_t code = 0; code < kFlagCodes; ++code) {
            const std::uint64_t rows = histogram_[k * kFlagCodes + code];
            if (rows == 0) continue;
            const FlagBytes::Bytes& b = bytes[static_cast<FlagCode>(code)];
            n.aggregate[flag_index(static_cast<Flag>(b[0]))] += rows;
            for (std::size_t i = 0; i < bytes.tests().size(); ++i) {
                const auto t = static_cast<std::size_t>(bytes.tests()[i]);
                n.by_test[t][flag_index(static_cast<Flag>(b[1 + i]))] += rows;
            }
        }
    }
    return counts_;
}

}  // namespace flysplit
