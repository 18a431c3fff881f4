/*
 * Keeps what an array's quality flags need until they arrive. keep stores each row's time and the
 * tested columns' values in a ring of kRecent slots chosen by row index mod kRecent; when a row's
 * flags come, the header's flags template counts them and, if the slot still holds that row with a
 * time, reports suspect and failed values as marks. FlagMark holds a count and the extremes, and
 * write_counts writes the counts.
 */
#include "flysplit/write/look/look_flags.hpp"

#include <algorithm>
#include <limits>

namespace flysplit {

// Linear search; the byte must equal a kFlags value exactly.
std::optional<std::size_t> flag_slot(std::uint8_t byte) {
    for (std::size_t i = 0; i < kFlags.size(); ++i) {
        if (static_cast<std::uint8_t>(kFlags[i]) == byte) return i;
    }
    return std::nullopt;
}

// Comparisons are strict, so of equal extremes the first added keeps its time.
void FlagMark::add(double t, double v) {
    if (n++ == 0) {
        lo_t = hi_t = t;
        lo_v = hi_v = v;
        return;
    }
    if (v < lo_v) {
        lo_t = t;
        lo_v = v;
    }
    if (v > hi_v) {
        hi_t = t;
        hi_v = v;
    }
}

// Strict too: on equal extremes the earlier bucket's time stays.
void FlagMark::merge(const FlagMark& later) {
    if (later.n == 0) return;
    if (n == 0) {
        *this = later;
        return;
    }
    n += later.n;
    if (later.lo_v < lo_v) {
        lo_t = later.lo_t;
        lo_v = later.lo_v;
    }
    if (later.hi_v > hi_v) {
        hi_t = later.hi_t;
        hi_v = later.hi_v;
    }
}

// marked_ holds the plan indices of the columns the layout tests; recent_values_ holds marked()
// values for each of the kRecent slots.
FlagKeeper::FlagKeeper(const ArrayLayout& a) : plan_(plan_flags(a)), counts_(plan_.columns.size()) {
    for (std::size_t i = 0; i < plan_.columns.size(); ++i) {
        if (plan_.columns[i].layout_tests) marked_.push_back(i);
    }
    recent_values_.resize(kRecent * marked_.size());
}

std::optional<std::size_t> FlagKeeper::flagged_of(std::size_t cell) const {
    for (std::size_t i = 0; i < plan_.columns.size(); ++i) {
        if (plan_.columns[i].cell == cell) return i;
    }
    return std::nullopt;
}

// Returns the position in marked_, not the plan index flagged_of gives.
std::optional<std::size_t> FlagKeeper::marked_of(std::size_t cell) const {
    for (std::size_t m = 0; m < marked_.size(); ++m) {
        if (plan_.columns[marked_[m]].cell == cell) return m;
    }
    return std::nullopt;
}

// A slot is overwritten kRecent rows later, so flags for a row whose slot was reused add no mark.
// A missing cell is stored as NaN, which flags never marks.
void FlagKeeper::keep(std::uint64_t index, std::optional<double> t, std::span<const double> cells) {
    if (plan_.empty()) return;
    const std::size_t slot = index % kRecent;
    recent_[slot] = Recent{index, t};
    for (std::size_t m = 0; m < marked_.size(); ++m) {
        const std::size_t cell = plan_.columns[marked_[m]].cell;
        recent_values_[slot * marked_.size() + m] =
            cell < cells.size() ? cells[cell] : std::numeric_limits<double>::quiet_NaN();
    }
}

// The aggregate flag sits at the column's offset and each test's at c.slot(t); bytes that are no
// flag are skipped.
void FlagKeeper::count(std::span<const std::uint8_t> flags) {
    for (std::size_t i = 0; i < plan_.columns.size(); ++i) {
        const FlaggedColumn& c = plan_.columns[i];
        FlagCounts& k = counts_[i];
        if (const auto s = flag_slot(flags[c.offset])) ++k.aggregate[*s];
        for (QcTest t : c.tests) {
            if (const auto s = flag_slot(flags[c.slot(t)])) {
                ++k.by_test[static_cast<std::size_t>(t)][*s];
            }
        }
    }
}

void FlagKeeper::write_counts(JsonText& j, std::size_t cell) const {
    const auto i = flagged_of(cell);
    if (!i) return;
    const auto counted = [&](const std::array<std::uint64_t, 5>& n) {
        j.open_array();
        for (std::uint64_t k : n) j.integer(static_cast<long long>(k));
        j.close_array();
    };
    j.key("qc").open_object().key("tested").integer(plan_.columns[*i].layout_tests ? 1 : 0);
    j.key("counts");
    counted(counts_[*i].aggregate);
    j.key("tests").open_array();
    for (QcTest t : plan_.columns[*i].tests) {
        j.open_array().string(kQcTestNames[static_cast<std::size_t>(t)].name);
        counted(counts_[*i].by_test[static_cast<std::size_t>(t)]);
        j.close_array();
    }
    j.close_array().close_object();
}

}  // namespace flysplit
