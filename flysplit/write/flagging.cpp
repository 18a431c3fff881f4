#include "flysplit/write/flagging.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace flysplit {

struct Flagging::Array {
    explicit Array(const FlagPlan& plan) : flagger(plan) {}
    ArrayFlagger flagger;
    std::uint64_t rows = 0;  // rows pushed
    // The input lines of the rows whose flags have not come, by row index.
    std::array<std::uint64_t, ArrayFlagger::kHeldRows> lines{};
};

Flagging::Flagging(const Layout& layout, RowSink& next) : layout_(layout), next_(next) {
    const bool sentinels_alone = next.writes_sentinel_flags();
    for (const ArrayLayout& a : layout.arrays) {
        FlagPlan plan = plan_flags(a);
        const bool tested = std::any_of(plan.columns.begin(), plan.columns.end(),
                                        [](const FlaggedColumn& c) { return c.layout_tests; });
        if (plan.empty() || !(tested || sentinels_alone)) {
            arrays_.push_back(nullptr);
            continue;
        }
        arrays_.push_back(std::make_unique<Array>(plan));
        any_ = true;
    }
}

Flagging::~Flagging() = default;

// The flags of the `ready` rows that the flagger readied: the last rows pushed (before the
// one coming in, or at finish the last of all), the earliest first.
void Flagging::ready(Array& a, std::size_t array, std::size_t ready) {
    for (std::size_t i = 0; i < ready; ++i) {
        const std::uint64_t index = a.rows - ready + i;
        next_.flags(RowFlags{array, index, a.lines[index % a.lines.size()], a.flagger.flags(i)});
    }
}

void Flagging::row(const Row& r) {
    Array* a = r.array < arrays_.size() ? arrays_[r.array].get() : nullptr;
    if (a != nullptr) {
        // A row without a time: NaN, which the tests take as no time (a gap where one counts).
        const double time = r.time == nullptr
                                ? std::numeric_limits<double>::quiet_NaN()
                                : static_cast<double>(r.time->whole) + r.time->fraction();
        ready(*a, r.array, a->flagger.push(time, r.cells, r.sentinel));
        a->lines[a->rows % a->lines.size()] = r.line;
        ++a->rows;
    }
    next_.row(r);
}

void Flagging::finish() {
    for (std::size_t i = 0; i < arrays_.size(); ++i) {
        Array* a = arrays_[i].get();
        if (a != nullptr) ready(*a, i, a->flagger.finish());
    }
    next_.finish();
}

namespace {

std::string counts_text(const std::array<std::uint64_t, 5>& n) {
    std::string out;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (i > 0) out += '/';
        out += std::to_string(n[i]);
    }
    return out;
}

// A column flagged for its sentinels alone is counted in the summary when it had an empty
// cell or a sentinel.
bool sentinel_seen(const FlagCounts& n) {
    const auto& s = n.by_test[static_cast<std::size_t>(QcTest::sentinel)];
    return s[flag_index(Flag::fail)] + s[flag_index(Flag::missing)] > 0;
}

}  // namespace

std::string flag_counts_line(const std::string& array, const FlaggedColumn& c,
                             const FlagCounts& n) {
    std::string out = "  " + array + " " + c.name + ": " + counts_text(n.aggregate);
    const char* sep = "; ";
    for (QcTest t : c.tests) {
        const auto i = static_cast<std::size_t>(t);
        out += sep;
        out += kQcTestNames[i].name;
        out += ' ';
        out += counts_text(n.by_test[i]);
        sep = ", ";
    }
    return out;
}

std::vector<std::string> Flagging::summary_lines() const {
    std::vector<std::string> out = next_.summary_lines();
    std::vector<std::string> counted;
    for (std::size_t i = 0; i < arrays_.size(); ++i) {
        if (arrays_[i] == nullptr) continue;
        const ArrayLayout& a = layout_.arrays[i];
        const std::string name = a.table.empty() ? "ID " + std::to_string(a.id) : "table " + a.name;
        const ArrayFlagger& f = arrays_[i]->flagger;
        for (std::size_t c = 0; c < f.plan().columns.size(); ++c) {
            const FlaggedColumn& column = f.plan().columns[c];
            const FlagCounts& n = f.counts()[c];
            if (column.layout_tests || sentinel_seen(n)) {
                counted.push_back(flag_counts_line(name, column, n));
            }
        }
    }
    if (counted.empty()) return out;
    out.emplace_back("quality flags (values flagged 1 good/2 unknown/3 suspect/4 fail/9 missing):");
    for (std::string& l : counted) out.push_back(std::move(l));
    return out;
}

}  // namespace flysplit
