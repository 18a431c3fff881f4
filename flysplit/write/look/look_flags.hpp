// Quality flags on the quick-look page. Per time bucket of a column the layout tests: how
// many of its values were suspect and how many failed, with the lowest and the highest of
// each (what the marks on its panel need: a spike flagged stays where it is); per flagged
// column its values counted by flag and by test. Flags come a block of rows late, so the
// times and values of an array's last rows wait for theirs.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "flysplit/qc/array_flagger.hpp"
#include "flysplit/qc/flag_plan.hpp"
#include "flysplit/write/look/look_json.hpp"
#include "flysplit/write/row_sink.hpp"

namespace flysplit {

// A flag byte's place in kFlags; none for a byte that is no flag (such a byte is not
// counted).
//   flag_slot(1) == 0   flag_slot(9) == 4   flag_slot(5) == nullopt
std::optional<std::size_t> flag_slot(std::uint8_t byte);

// The values of one flag in one bucket: how many, the lowest and the highest with times.
struct FlagMark {
    std::uint64_t n = 0;
    double lo_t = 0, lo_v = 0, hi_t = 0, hi_v = 0;

    void add(double t, double v);
    void merge(const FlagMark& later);
};

// One tested column in one bucket.
struct LookFlagCell {
    FlagMark suspect, fail;

    void merge(const LookFlagCell& later) {
        suspect.merge(later.suspect);
        fail.merge(later.fail);
    }
};

// An array's rows as far as their flags need them: the last kRecent rows' times and the
// values of the tested columns, and the counts.
class FlagKeeper {
  public:
    // The rows whose flags may not have come.
    static constexpr std::size_t kRecent = ArrayFlagger::kHeldRows;

    explicit FlagKeeper(const ArrayLayout& a);

    const FlagPlan& plan() const { return plan_; }
    // The columns that get marks (the layout tests them), and which of them cell c is.
    std::size_t marked() const { return marked_.size(); }
    std::optional<std::size_t> marked_of(std::size_t cell) const;
    std::optional<std::size_t> flagged_of(std::size_t cell) const;
    const FlagCounts& counts(std::size_t flagged) const { return counts_[flagged]; }

    // Row `index` of the array: its time (none: untimed) and its cells.
    void keep(std::uint64_t index, std::optional<double> t, std::span<const double> cells);
    // The flags of row f.index: counted; when that row is still kept and has a time, each
    // tested column's suspect or failed value goes to mark(marked column, flag, t, v).
    // Flags of another width than the plan's are none of this array's and are dropped.
    template <class Mark>
    void flags(const RowFlags& f, Mark&& mark);

    // "qc" of column `cell`, when flagged: "tested" (1: the layout tests it; 0: the sentinel
    // test alone), "counts" by flag (kFlags order), "tests": [name, counts] per test.
    void write_counts(JsonText& j, std::size_t cell) const;

  private:
    struct Recent {
        std::uint64_t index = UINT64_MAX;
        std::optional<double> t;
    };
    void count(std::span<const std::uint8_t> flags);

    FlagPlan plan_;
    std::vector<std::size_t> marked_;  // flagged columns the layout tests, by plan index
    std::vector<FlagCounts> counts_;   // per flagged column
    std::array<Recent, kRecent> recent_;
    std::vector<double> recent_values_;  // kRecent x marked()
};

template <class Mark>
void FlagKeeper::flags(const RowFlags& f, Mark&& mark) {
    if (f.flags.size() != plan_.width) return;
    count(f.flags);
    const Recent& r = recent_[f.index % kRecent];
    if (r.index != f.index || !r.t) return;
    for (std::size_t m = 0; m < marked_.size(); ++m) {
        const auto flag = static_cast<Flag>(f.flags[plan_.columns[marked_[m]].offset]);
        const double v = recent_values_[(f.index % kRecent) * marked_.size() + m];
        // Over-range sentinels fail with no value: their own marks show them.
        if ((flag == Flag::suspect || flag == Flag::fail) && !std::isnan(v)) mark(m, flag, *r.t, v);
    }
}

}  // namespace flysplit
