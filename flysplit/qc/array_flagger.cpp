#include "flysplit/qc/array_flagger.hpp"

#include <cmath>
#include <limits>

namespace flysplit {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A cell as the tests see it.
enum class Cell : std::uint8_t { value, missing, over_range };

Cell cell_of(std::span<const double> cells, std::span<const std::uint8_t> sentinel, std::size_t i) {
    const std::uint8_t s = sentinel.empty() ? 0 : sentinel[i];
    if (s >= 2) return Cell::over_range;
    return s == 1 || std::isnan(cells[i]) ? Cell::missing : Cell::value;
}

constexpr std::uint8_t byte(Flag f) {
    return static_cast<std::uint8_t>(f);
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

namespace {

int slot_of(const FlaggedColumn& c, QcTest t) {
    return c.runs(t) ? static_cast<int>(c.slot(t)) : -1;
}

}  // namespace

ArrayFlagger::ArrayFlagger(const FlagPlan& plan)
    : plan_(plan), counts_(plan.columns.size()), pending_(plan.width), ready_(plan.width) {
    state_.reserve(plan.columns.size());
    for (const FlaggedColumn& c : plan_.columns) {
        const ColumnTests& s = c.settings;
        const FlatLineTest flat = s.flat_line.value_or(FlatLineTest{0, kInf, kInf});
        Tests t;
        t.gross = slot_of(c, QcTest::gross_range);
        t.spike = slot_of(c, QcTest::spike);
        t.rate = slot_of(c, QcTest::rate_of_change);
        t.flat = slot_of(c, QcTest::flat_line);
        t.sentinel = slot_of(c, QcTest::sentinel);
        const GrossRangeTest gross = s.gross_range.value_or(GrossRangeTest{});
        t.gross_fail = gross.fail.value_or(Bounds{-kInf, kInf});
        t.gross_suspect = gross.suspect.value_or(Bounds{-kInf, kInf});
        const SpikeTest spike = s.spike.value_or(SpikeTest{});
        t.spike_suspect = spike.suspect.value_or(kInf);
        t.spike_fail = spike.fail.value_or(kInf);
        t.rate_suspect = s.rate_of_change ? s.rate_of_change->suspect : kInf;
        state_.push_back(
            ColumnState{.tests = t,
                        .flat = FlatLineState(flat.tolerance, flat.suspect_seconds.value_or(kInf),
                                              flat.fail_seconds.value_or(kInf))});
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
    if (ready) complete(link, cells, sentinel);
    begin(link, cells, sentinel);
    has_pending_ = true;
    pending_time_ = time;
    return ready;
}

bool ArrayFlagger::finish() {
    if (!has_pending_) return false;
    complete(Link{}, {}, {});
    has_pending_ = false;
    return true;
}

namespace {

// The spike test of value x between its neighbours p and n.
Flag spike_flag(double p, double x, double n, double suspect, double fail) {
    // Halves first: no overflow for values near the largest double.
    const double d = std::fabs(x - (0.5 * p + 0.5 * n));
    if (d > fail) return Flag::fail;
    if (d > suspect) return Flag::suspect;
    return std::isnan(d) ? Flag::unknown : Flag::good;  // NaN: infinities of either sign
}

}  // namespace

// The pending row's last flag (its spike test, which needed this next row) and its
// aggregate; it becomes the ready row.
void ArrayFlagger::complete(const Link& next, std::span<const double> cells,
                            std::span<const std::uint8_t> sentinel) {
    for (std::size_t k = 0; k < state_.size(); ++k) {
        const ColumnState& s = state_[k];
        const FlaggedColumn& c = plan_.columns[k];
        if (s.tests.spike >= 0) {
            Flag f = s.missing ? Flag::missing : Flag::unknown;
            if (s.held && s.before_held && next.joined &&
                cell_of(cells, sentinel, c.cell) == Cell::value) {
                f = spike_flag(s.before, s.value, cells[c.cell], s.tests.spike_suspect,
                               s.tests.spike_fail);
            }
            pending_[static_cast<std::size_t>(s.tests.spike)] = byte(f);
        }
        pending_[c.offset] = byte(s.missing ? Flag::missing : aggregate(c));
    }
    std::swap(pending_, ready_);
    count();
}

// The worst of the pending row's tests of column c.
Flag ArrayFlagger::aggregate(const FlaggedColumn& c) const {
    Flag f = Flag::unknown;
    for (std::size_t i = 1; i <= c.tests.size(); ++i) {
        f = worse(f, static_cast<Flag>(pending_[c.offset + i]));
    }
    return f;
}

// The row's flags that need no later row.
void ArrayFlagger::begin(const Link& link, std::span<const double> cells,
                         std::span<const std::uint8_t> sentinel) {
    for (std::size_t k = 0; k < state_.size(); ++k) {
        ColumnState& s = state_[k];
        const FlaggedColumn& c = plan_.columns[k];
        const Cell cell = cell_of(cells, sentinel, c.cell);
        s.before_held = link.joined && s.held;
        s.before = s.value;
        s.held = cell == Cell::value;
        s.missing = cell == Cell::missing;
        if (s.held) {
            s.value = cells[c.cell];
            flag_value(s, link, s.value);
            continue;
        }
        // No value to test: every test missing, or, over range, not evaluated but failed by
        // its own test.
        s.flat.reset();
        const Flag f = s.missing ? Flag::missing : Flag::unknown;
        for (std::size_t i = 1; i <= c.tests.size(); ++i) pending_[c.offset + i] = byte(f);
        if (s.tests.sentinel >= 0 && !s.missing) {
            pending_[static_cast<std::size_t>(s.tests.sentinel)] = byte(Flag::fail);
        }
    }
}

void ArrayFlagger::flag_value(ColumnState& s, const Link& link, double x) {
    const Tests& t = s.tests;
    auto set = [&](int slot, Flag f) {
        if (slot >= 0) pending_[static_cast<std::size_t>(slot)] = byte(f);
    };
    set(t.gross, t.gross_fail.outside(x)      ? Flag::fail
                 : t.gross_suspect.outside(x) ? Flag::suspect
                                              : Flag::good);
    if (t.rate >= 0) {
        Flag f = Flag::unknown;
        if (s.before_held && link.rate_ok()) {
            const double rate = std::fabs(x - s.before) / link.seconds;
            f = rate > t.rate_suspect ? Flag::suspect
                : std::isnan(rate)    ? Flag::unknown  // infinities of one sign
                                      : Flag::good;
        }
        set(t.rate, f);
    }
    if (t.flat >= 0) {
        if (!(s.before_held && link.flat_ok())) s.flat.reset();
        set(t.flat, std::isnan(link.time) ? Flag::unknown : s.flat.next(x, link.time));
    }
    set(t.sentinel, Flag::good);
    // The spike's slot is set when the next row comes; until then it holds no flag.
    set(t.spike, Flag::unknown);
}

void ArrayFlagger::count() {
    for (std::size_t k = 0; k < state_.size(); ++k) {
        const FlaggedColumn& c = plan_.columns[k];
        FlagCounts& n = counts_[k];
        ++n.aggregate[flag_index(static_cast<Flag>(ready_[c.offset]))];
        for (std::size_t i = 0; i < c.tests.size(); ++i) {
            const Flag f = static_cast<Flag>(ready_[c.offset + 1 + i]);
            ++n.by_test[static_cast<std::size_t>(c.tests[i])][flag_index(f)];
        }
    }
}

}  // namespace flysplit
