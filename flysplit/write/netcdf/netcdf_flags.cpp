/*
 * Defines the quality flag variables of one array's table and writes their records. The
 * constructor asks plan_flags for the flagged columns and, for each data variable whose cell is
 * one of them, defines an aggregate byte variable and one per test, each with attributes. During
 * the run, add() appends each row's flags to held_, and take() moves them into a Block with its
 * first record. press() is one job per variable: it gathers that variable's column into a
 * zero-padded chunk and compresses it. write() runs after all jobs of a block and hands every
 * chunk to DirectChunks.
 */
#include "flysplit/write/netcdf/netcdf_flags.hpp"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "flysplit/write/netcdf/direct_chunks.hpp"

namespace flysplit {

namespace {

// Written as the flag_values of every flag variable, in NC_BYTE, so each must fit a signed byte;
// CF pairs them in order with the words of kFlagMeanings.
constexpr std::array<std::int64_t, 5> kFlagValues{1, 2, 3, 4, 9};

std::string flagged_what(const ArrayLayout& a, const FlaggedColumn& c) {
    return c.name + " of array " + a.name;
}

// The layout's settings of test `t`, as attributes named by the layout's keys.
void settings(NetcdfFile& file, int var, const ArrayLayout& a, const FlaggedColumn& c, QcTest t) {
    // Each case dereferences that test's settings, so a column listing test t must carry them; an
    // absent optional bound or number writes no attribute.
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
            // Needs at least one sentinel: the first is the missing one, the rest are over-range.
            // The early return also skips max_gap_seconds.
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
    // Reached only for a value outside the listed tests.
    return "";
}

}  // namespace

NetcdfFlags::NetcdfFlags(NetcdfFile& file, const ArrayLayout& a, std::span<const DataVar> vars,
                         const Define& define, std::size_t chunk, std::string coordinates)
    : file_(file), coordinates_(std::move(coordinates)), chunk_(chunk) {
    const FlagPlan plan = plan_flags(a);
    width_ = plan.width;
    for (const FlaggedColumn& c : plan.columns) {
        for (const DataVar& v : vars) {
            // A flagged column with no matching data variable gets no flag variables.
            if (v.cell == c.cell) define_column(a, c, v, define);
        }
    }
}

int NetcdfFlags::define_flag(const Define& define, const std::string& name, std::size_t slot,
                             const std::string& long_name, std::size_t twin) {
    const int id = define(name, NC_BYTE);
    file_.ints(id, "flag_values", NC_BYTE, kFlagValues);
    file_.text(id, "flag_meanings", kFlagMeanings);
    file_.text(id, "long_name", long_name);
    file_.text(id, "coverage_content_type", "qualityInformation");
    if (!coordinates_.empty()) file_.text(id, "coordinates", coordinates_);
    // The position in vars_ is the job index used by press() and write(), and the index a twin
    // refers to.
    vars_.push_back(FlagVar{id, slot, twin});
    return id;
}

void NetcdfFlags::define_column(const ArrayLayout& a, const FlaggedColumn& c, const DataVar& v,
                                const Define& define) {
    std::string ancillary = v.name + "_qc";
    // The aggregate's index is vars_.size() before define_flag pushes it. With 4 variables already
    // defined, the aggregate becomes 4 and the only test's variable 5, with twin 4. With two or
    // more tests, no twin.
    const std::size_t twin = c.tests.size() == 1 ? vars_.size() : SIZE_MAX;
    const int aggregate =
        define_flag(define, ancillary, c.offset, "aggregate quality flag of " + flagged_what(a, c));
    file_.text(aggregate, "standard_name", "aggregate_quality_flag");
    for (QcTest t : c.tests) {
        const QcTestName& n = kQcTestNames[static_cast<std::size_t>(t)];
        const std::string name = v.name + "_qc_" + std::string(n.name);
        const int id = define_flag(define, name, c.slot(t),
                                   std::string(test_words(t)) + " of " + flagged_what(a, c), twin);
        if (!n.standard_name.empty()) file_.text(id, "standard_name", n.standard_name);
        settings(file_, id, a, c, t);
        // Builds, for example, "temp_qc temp_qc_spike temp_qc_flat_line".
        ancillary += ' ';
        ancillary += name;
    }
    file_.text(v.id, "ancillary_variables", ancillary);
}

// One per take(), shared by the jobs and the write. Job i touches only entry i of chunks, pressed
// and as_twin, and only reads table. as_twin holds char rather than bool because vector<bool>
// packs bits, so jobs setting neighbouring entries would share bytes.
struct NetcdfFlags::Block {
    std::size_t start = 0;
    std::size_t rows = 0;
    std::vector<std::uint8_t> table;                 // rows × width_ flags, as they came
    std::vector<std::vector<unsigned char>> chunks;  // per variable: its whole chunk
    std::vector<PressedChunk> pressed;               // per variable
    std::vector<char> as_twin;  // per variable: its records are its twin's, chunk and all
};

bool NetcdfFlags::add(std::span<const std::uint8_t> flags) {
    // take() swaps held_ with an empty vector, so the first row after each take reserves a whole
    // block again.
    if (held_.empty()) held_.reserve(chunk_ * width_);
    // Copies only the first width_ flags, so `flags` must hold at least that many.
    held_.insert(held_.end(), flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(width_));
    // True exactly at chunk_ rows. If take() is skipped, the count passes this size and is never
    // equal again.
    return held_.size() == chunk_ * width_;
}

std::shared_ptr<NetcdfFlags::Block> NetcdfFlags::take() {
    if (held_.empty()) return nullptr;
    auto b = std::make_shared<Block>();
    b->start = written_;
    // Fewer than chunk_ rows only for a block taken at the end.
    b->rows = held_.size() / width_;
    b->table.swap(held_);
    b->chunks.resize(vars_.size());
    b->pressed.resize(vars_.size());
    b->as_twin.resize(vars_.size());
    written_ += b->rows;
    return b;
}

// A last chunk is padded (with zeros) to the chunk's size; the extent leaves that out.
void NetcdfFlags::press(Block& b, std::size_t i, ChunkPress& press) const {
    const FlagVar& v = vars_[i];
    // A row's flags lie width_ apart. With width_ 3 and slot 2, rows 0, 1 and 2 read table bytes
    // 2, 5 and 8.
    const std::uint8_t* const from = b.table.data() + v.slot;
    if (v.twin != SIZE_MAX) {
        const std::uint8_t* const twin = b.table.data() + vars_[v.twin].slot;
        std::size_t r = 0;
        while (r < b.rows && from[r * width_] == twin[r * width_]) ++r;
        b.as_twin[i] = r == b.rows;
        if (b.as_twin[i]) return;
    }
    std::vector<unsigned char>& chunk = b.chunks[i];
    // Rows past b.rows stay zero; the extent written leaves them out.
    chunk.assign(chunk_, 0);
    for (std::size_t r = 0; r < b.rows; ++r) chunk[r] = from[r * width_];
    b.pressed[i] = press.press_bytes(chunk);
}

void NetcdfFlags::write(const Block& b, DirectChunks& chunks) const {
    for (std::size_t i = 0; i < vars_.size(); ++i) {
        // A twin copy writes the twin's compressed chunk and bytes under its own id, so the twin's
        // job must have run.
        const std::size_t k = b.as_twin[i] ? vars_[i].twin : i;
        chunks.put(vars_[i].id, 1, chunk_, b.start, b.rows, b.pressed[k], b.chunks[k].data());
    }
}

}  // namespace flysplit
