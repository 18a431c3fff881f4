#include "flysplit/write/netcdf/netcdf_flags.hpp"

#include <netcdf.h>

#include <array>
#include <memory>
#include <utility>

namespace flysplit {

namespace {

constexpr std::array<std::int64_t, 5> kFlagValues{1, 2, 3, 4, 9};

std::string flagged_what(const ArrayLayout& a, const FlaggedColumn& c) {
    return c.name + " of array " + a.name;
}

// The layout's settings of test `t`, as attributes named by the layout's keys.
void settings(NetcdfFile& file, int var, const ArrayLayout& a, const FlaggedColumn& c, QcTest t) {
    const ColumnTests& s = c.settings;
    auto range = [&](const char* key, const std::optional<Bounds>& b) {
        if (b) file.doubles(var, key, std::array{b->low, b->high});
    };
    auto number = [&](const char* key, const std::optional<double>& v) {
        if (v) file.doubles(var, key, std::array{*v});
    };
    switch (t) {
        case QcTest::gross_range:
            range("fail", s.gross_range->fail);
            range("suspect", s.gross_range->suspect);
            break;
        case QcTest::spike:
            number("suspect", s.spike->suspect);
            number("fail", s.spike->fail);
            break;
        case QcTest::rate_of_change:
            number("suspect", s.rate_of_change->suspect);
            break;
        case QcTest::flat_line:
            number("tolerance", s.flat_line->tolerance);
            number("suspect_seconds", s.flat_line->suspect_seconds);
            number("fail_seconds", s.flat_line->fail_seconds);
            break;
        case QcTest::sentinel:
            file.doubles(var, "missing_sentinel", std::span(a.sentinels).first(1));
            file.doubles(var, "over_range_sentinels", std::span(a.sentinels).subspan(1));
            return;
    }
    // The tests of neighbours: what counts as a gap.
    if (t != QcTest::gross_range) number("max_gap_seconds", a.qc.max_gap_seconds);
}

constexpr const char* test_words(QcTest t) {
    switch (t) {
        case QcTest::gross_range:
            return "gross range test";
        case QcTest::spike:
            return "spike test";
        case QcTest::rate_of_change:
            return "rate of change test";
        case QcTest::flat_line:
            return "flat line test";
        case QcTest::sentinel:
            return "over-range sentinel test";
    }
    return "";
}

}  // namespace

NetcdfFlags::NetcdfFlags(NetcdfFile& file, const ArrayLayout& a, std::span<const DataVar> vars,
                         const Define& define, std::size_t chunk, std::string coordinates)
    : file_(file), coordinates_(std::move(coordinates)), chunk_(chunk) {
    const FlagPlan plan = plan_flags(a);
    for (const FlaggedColumn& c : plan.columns) {
        for (const DataVar& v : vars) {
            if (v.cell == c.cell) define_column(a, c, v, define);
        }
    }
}

int NetcdfFlags::define_flag(const Define& define, const std::string& name, std::size_t slot,
                             const std::string& long_name) {
    const int id = define(name, NC_BYTE);
    file_.ints(id, "flag_values", NC_BYTE, kFlagValues);
    file_.text(id, "flag_meanings", kFlagMeanings);
    file_.text(id, "long_name", long_name);
    file_.text(id, "coverage_content_type", "qualityInformation");
    if (!coordinates_.empty()) file_.text(id, "coordinates", coordinates_);
    vars_.push_back(FlagVar{id, slot, {}});
    vars_.back().block.reserve(chunk_);
    return id;
}

void NetcdfFlags::define_column(const ArrayLayout& a, const FlaggedColumn& c, const DataVar& v,
                                const Define& define) {
    std::string ancillary = v.name + "_qc";
    const int aggregate =
        define_flag(define, ancillary, c.offset, "aggregate quality flag of " + flagged_what(a, c));
    file_.text(aggregate, "standard_name", "aggregate_quality_flag");
    for (QcTest t : c.tests) {
        const QcTestName& n = kQcTestNames[static_cast<std::size_t>(t)];
        const std::string name = v.name + "_qc_" + std::string(n.name);
        const int id = define_flag(define, name, c.slot(t),
                                   std::string(test_words(t)) + " of " + flagged_what(a, c));
        if (!n.standard_name.empty()) file_.text(id, "standard_name", n.standard_name);
        settings(file_, id, a, c, t);
        ancillary += ' ';
        ancillary += name;
    }
    file_.text(v.id, "ancillary_variables", ancillary);
}

bool NetcdfFlags::add(std::span<const std::uint8_t> flags) {
    for (FlagVar& v : vars_) v.block.push_back(static_cast<signed char>(flags[v.slot]));
    ++held_;
    return held_ == chunk_;
}

std::function<void()> NetcdfFlags::take() {
    auto blocks = std::make_shared<std::vector<std::pair<int, std::vector<signed char>>>>();
    for (FlagVar& v : vars_) {
        blocks->emplace_back(v.id, std::move(v.block));
        v.block = {};
        v.block.reserve(chunk_);
    }
    const std::size_t start = written_;
    written_ += held_;
    held_ = 0;
    return [this, start, blocks] {
        for (const auto& [id, block] : *blocks) {
            if (!block.empty()) file_.put(id, start, std::span<const signed char>(block));
        }
    };
}

}  // namespace flysplit
