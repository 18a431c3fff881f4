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

// The tests' results as Result values (0 unknown, 1 good, 2 suspect, 3 fail) picked by
// arithmetic, not branches: values of a noisy column pass or fail at random.

//   fail [-10, 10], suspect [-5, 5]: 7 -> 2 (suspect), 11 -> 3 (fail)
unsigned gross_range(const Bounds& fail, const Bounds& suspect, double x) {
    const auto f = static_cast<unsigned>((x < fail.low) | (x > fail.high));
    const auto s = static_cast<unsigned>((x < suspect.low) | (x > suspect.high));
    return 1 + (f | s) + f;
}

// The spike test of value x between its neighbours p and n.
unsigned spike(double p, double x, double n, double suspect, double fail) {
    // Halves first: no overflow for values near the largest double.
    const double d = std::fabs(x - (0.5 * p + 0.5 * n));
    const unsigned f = static_cast<unsigned>(d > fail);
    const unsigned s = static_cast<unsigned>(d > suspect);
    // NaN (infinities of either sign) is unknown.
    return static_cast<unsigned>(!std::isnan(d)) + (f | s) + f;
}

unsigned rate_of_change(double p, double x, double seconds, double suspect) {
    const double rate = std::fabs(x - p) / seconds;
    // NaN (infinities of one sign) is unknown.
    return static_cast<unsigned>(!std::isnan(rate)) + static_cast<unsigned>(rate > suspect);
}

// The bits of a test's result where it stands in a code, or none when `mask` is 0 (the
// test is not run) or `evaluated` is false.
FlagCode masked(unsigned result, QcTest t, FlagCode mask, bool evaluated) {
    const auto keep = static_cast<unsigned>(-static_cast<int>(evaluated));
    return static_cast<FlagCode>((result << code_shift(t)) & mask & keep);
}

FlagCode mask_of(const FlaggedColumn& f, QcTest t) {
    return f.runs(t) ? code_of(t, Result::fail) : 0;
}

}  // namespace

ArrayFlagger::ArrayFlagger(const FlagPlan& plan)
    : plan_(plan),
      histogram_(plan.columns.size() * kFlagCodes),
      ready_(plan.width + sizeof(FlagBytes::Bytes)) {
    columns_.reserve(plan_.columns.size());
    for (const FlaggedColumn& f : plan_.columns) {
        const FlagBytes* table = nullptr;
        for (const auto& t : tables_) {
            if (t->tests() == f.tests) table = t.get();
        }
        if (table == nullptr) table = tables_.emplace_back(new FlagBytes(f.tests)).get();
        const ColumnTests& s = f.settings;
        if (f.runs(QcTest::flat_line)) {
            const FlatLineTest flat = *s.flat_line;
            flat_.push_back(FlatColumn{
                columns_.size(), FlatLineState(flat.tolerance, flat.suspect_seconds.value_or(kInf),
                                               flat.fail_seconds.value_or(kInf))});
        }
        const GrossRangeTest gross = s.gross_range.value_or(GrossRangeTest{});
        const SpikeTest spike = s.spike.value_or(SpikeTest{});
        columns_.push_back(
            Column{.cell = f.cell,
                   .offset = f.offset,
                   .bytes = table,
                   .table = table->data(),
                   .histogram = &histogram_[columns_.size() * kFlagCodes],
                   .gross_mask = mask_of(f, QcTest::gross_range),
                   .spike_mask = mask_of(f, QcTest::spike),
                   .rate_mask = mask_of(f, QcTest::rate_of_change),
                   .gross_fail = gross.fail.value_or(Bounds{-kInf, kInf}),
                   .gross_suspect = gross.suspect.value_or(Bounds{-kInf, kInf}),
                   .spike_suspect = spike.suspect.value_or(kInf),
                   .spike_fail = spike.fail.value_or(kInf),
                   .rate_suspect = s.rate_of_change ? s.rate_of_change->suspect : kInf});
        const Column& c = columns_.back();
        value_tests_ = value_tests_ || (c.gross_mask | c.spike_mask | c.rate_mask) != 0;
    }
}

bool ArrayFlagger::push(double time, std::span<const double> cells,
                        std::span<const std::uint8_t> sentinel) {
    const double seconds = time - pending_time_;
    const std::optional<double>& gap = plan_.max_gap_seconds;
    const bool joined = has_pending_ && (!gap || (seconds >= 0 && seconds <= *gap));
    const bool ready = has_pending_;
    const bool rate_ok = joined && seconds > 0;
    const std::uint8_t* const sentinels = sentinel.empty() ? nullptr : sentinel.data();
    if (value_tests_) {
        columns<true>(cells, sentinels, ready, joined, rate_ok, seconds);
    } else {
        columns<false>(cells, sentinels, ready, joined, rate_ok, seconds);
    }
    if (!flat_.empty()) flat_lines(time, joined && seconds >= 0);
    has_pending_ = true;
    pending_time_ = time;
    return ready;
}

template <bool kValueTests>
void ArrayFlagger::columns(std::span<const double> cells, const std::uint8_t* sentinels, bool ready,
                           bool joined, bool rate_ok, double seconds) {
    std::uint8_t* const out = ready_.data();
    for (Column& c : columns_) {
        const double x = cells[c.cell];
        const std::uint8_t s = sentinels != nullptr ? sentinels[c.cell] : 0;
        if (ready) complete<kValueTests>(c, out, x, s == 0 && !std::isnan(x), joined);
        begin<kValueTests>(c, x, s, joined, rate_ok, seconds);
    }
}

bool ArrayFlagger::finish() {
    if (!has_pending_) return false;
    // No row follows: no spike test is evaluated.
    for (Column& c : columns_) complete<false>(c, ready_.data(), 0.0, false, false);
    has_pending_ = false;
    return true;
}

// The pending row's spike test, which needed this next row, then its flags and count.
template <bool kValueTests>
void ArrayFlagger::complete(Column& c, std::uint8_t* ready, double next, bool next_held,
                            bool joined) {
    FlagCode code = c.code;
    if constexpr (kValueTests) {
        const bool evaluated = c.held & c.before_held & joined & next_held;
        code |= masked(spike(c.before, c.value, next, c.spike_suspect, c.spike_fail), QcTest::spike,
                       c.spike_mask, evaluated);
    }
    std::memcpy(ready + c.offset, c.table[code].data(), sizeof(FlagBytes::Bytes));
    ++c.histogram[code];
}

// The row's tests that need no later row, but the flat line (flat_lines()).
template <bool kValueTests>
void ArrayFlagger::begin(Column& c, double x, std::uint8_t sentinel, bool joined, bool rate_ok,
                         double seconds) {
    c.before_held = joined & c.held;
    c.before = c.value;
    c.held = sentinel == 0 && !std::isnan(x);
    c.value = x;
    FlagCode tests = 0;
    if constexpr (kValueTests) {
        tests = masked(gross_range(c.gross_fail, c.gross_suspect, x), QcTest::gross_range,
                       c.gross_mask, true) |
                masked(rate_of_change(c.before, x, seconds, c.rate_suspect), QcTest::rate_of_change,
                       c.rate_mask, c.before_held & rate_ok);
    }
    c.code = c.held ? tests : empty_code(sentinel);
}

// The flat-line test of the row just begun: a run of values ends at an empty cell, a gap,
// or a time going back.
void ArrayFlagger::flat_lines(double time, bool flat_ok) {
    const bool timed = !std::isnan(time);
    for (FlatColumn& f : flat_) {
        Column& c = columns_[f.column];
        if (!c.held) {
            f.state.reset();
            continue;
        }
        if (!(c.before_held && flat_ok)) f.state.reset();
        if (timed) c.code |= code_of(QcTest::flat_line, f.state.next(c.value, time));
    }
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
