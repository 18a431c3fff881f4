#include "flysplit/qc/array_flagger.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace flysplit {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Whether every byte is 0 (a row without sentinels, the usual one): eight at a time.
bool none_set(std::span<const std::uint8_t> bytes) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, bytes.data() + i, sizeof w);
        any |= w;
    }
    for (; i < bytes.size(); ++i) any |= bytes[i];
    return any == 0;
}

FlagCode mask_of(const FlaggedColumn& f, QcTest t) {
    return f.runs(t) ? code_of(t, Result::fail) : 0;
}

}  // namespace

ArrayFlagger::ArrayFlagger(const FlagPlan& plan)
    : plan_(plan),
      flat_index_(plan.columns.size()),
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
        const bool flat_runs = f.runs(QcTest::flat_line);
        double flat_reach = 0.0;
        bool flat_steps = false;
        if (flat_runs) {
            const FlatLineTest flat = *s.flat_line;
            FlatLineState state(flat.tolerance, flat.suspect_seconds.value_or(kInf),
                                flat.fail_seconds.value_or(kInf));
            flat_reach = state.reach();
            flat_steps = state.keeps();
            if (flat_steps) {
                flat_index_[columns_.size()] = flat_.size();
                flat_.push_back(std::move(state));
            }
        }
        const GrossRangeTest gross = s.gross_range.value_or(GrossRangeTest{});
        const Bounds fail = gross.fail.value_or(Bounds{-kInf, kInf});
        const Bounds suspect = gross.suspect.value_or(Bounds{-kInf, kInf});
        const SpikeTest spike = s.spike.value_or(SpikeTest{});
        columns_.push_back(Column{.cell = f.cell,
                                  .offset = f.offset,
                                  .bytes = table,
                                  .table = table->data(),
                                  .histogram = &histogram_[columns_.size()]});
        tests_.add(RowTests::Settings{
            .gross_fail_low = fail.low,
            .gross_fail_high = fail.high,
            .gross_suspect_low = suspect.low,
            .gross_suspect_high = suspect.high,
            .spike_suspect = spike.suspect.value_or(kInf),
            .spike_fail = spike.fail.value_or(kInf),
            .rate_suspect = s.rate_of_change ? s.rate_of_change->suspect : kInf,
            .flat_reach = flat_reach,
            .gross_mask = mask_of(f, QcTest::gross_range),
            .spike_mask = mask_of(f, QcTest::spike),
            .rate_mask = mask_of(f, QcTest::rate_of_change),
            .flat_good = flat_runs ? code_of(QcTest::flat_line, Result::good) : FlagCode{0},
            .flat_steps = flat_steps ? ~std::uint64_t{0} : 0});
    }
    x_.resize(columns_.size());
    s_.resize(columns_.size());
    zeros_.resize(columns_.size());
    took_.resize(tests_.flat_words());
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        cells_in_order_ = cells_in_order_ && columns_[k].cell == k;
    }
    done_.resize(tests_.code_room());
}

bool ArrayFlagger::push(double time, std::span<const double> cells,
                        std::span<const std::uint8_t> sentinel) {
    const double seconds = time - pending_time_;
    const std::optional<double>& gap = plan_.max_gap_seconds;
    const bool joined = has_pending_ && (!gap || (seconds >= 0 && seconds <= *gap));
    const bool ready = has_pending_;
    if (tests_.any_test()) {
        tests_.step(gather(cells, sentinel), done_.data(),
                    RowTests::Join{.ready = ready,
                                   .joined = joined,
                                   .rate_ok = seconds > 0,
                                   .flat_ok = seconds >= 0,
                                   .timed = !std::isnan(time),
                                   .seconds = seconds});
        if (ready) emit(done_.data());
        if (!flat_.empty()) flat_lines(time);
    } else {
        sentinels_alone(cells, sentinel, ready, joined);
    }
    has_pending_ = true;
    pending_time_ = time;
    return ready;
}

bool ArrayFlagger::finish() {
    if (!has_pending_) return false;
    tests_.pending_codes(done_.data());
    emit(done_.data());
    has_pending_ = false;
    return true;
}

// The row's cells and sentinels in the order of the columns: as they come when the columns
// are the row's cells in order, else gathered. Without sentinels, zeros.
RowTests::Cells ArrayFlagger::gather(std::span<const double> cells,
                                     std::span<const std::uint8_t> sentinel) {
    const Column* const columns = columns_.data();
    const std::size_t n = columns_.size();
    const bool in_order = cells_in_order_ && cells.size() == n;
    double* const x = x_.data();
    if (!in_order) {
        for (std::size_t k = 0; k < n; ++k) x[k] = cells[columns[k].cell];
    }
    const double* const xs = in_order ? cells.data() : x;
    if (none_set(sentinel)) return {xs, zeros_.data()};
    std::uint64_t* const s = s_.data();
    for (std::size_t k = 0; k < n; ++k) s[k] = sentinel[columns[k].cell];
    return {xs, s};
}

// A row when no column runs a test (their sentinel test alone, as in a netCDF run without
// tests), a column at a time: each one's pending code goes out as its row begins.
void ArrayFlagger::sentinels_alone(std::span<const double> cells,
                                   std::span<const std::uint8_t> sentinel, bool ready,
                                   bool joined) {
    std::uint8_t* const out = ready_.data();
    const Column* const columns = columns_.data();
    const std::size_t n = columns_.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Column& c = columns[k];
        const std::uint64_t code = tests_.begin_sentinel(
            k, cells[c.cell], sentinel.empty() ? 0 : sentinel[c.cell], joined);
        if (ready) {
            std::memcpy(out + c.offset, c.table[code].data(), sizeof(FlagBytes::Bytes));
            ++c.histogram[code * n];
        }
    }
}

// Local copies of the pointers and the count: a store of flag bytes could alias the
// vectors' own otherwise.
void ArrayFlagger::emit(const std::uint64_t* codes) {
    std::uint8_t* const out = ready_.data();
    const Column* const columns = columns_.data();
    const std::size_t n = columns_.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Column& c = columns[k];
        const std::uint64_t code = codes[k];  // read once: the copy below may alias it
        std::memcpy(out + c.offset, c.table[code].data(), sizeof(FlagBytes::Bytes));
        ++c.histogram[code * n];
    }
}

// The flat-line test of the row just begun, for the values its column's state must take
// (the others are good, or not evaluated). A value taken after one that was not begins
// the state's run at that one, the row before's. The columns come as bits: noisy values
// take their value or not at random, and a loop over the set bits has no branch on that.
void ArrayFlagger::flat_lines(double time) {
    const std::uint64_t* const words = tests_.flat_taking();
    for (std::size_t w = 0; w < took_.size(); ++w) {
        const std::uint64_t taking = words[w];
        const std::size_t first = 64 * w;
        for (std::uint64_t b = taking & ~took_[w]; b != 0; b &= b - 1) {
            const std::size_t k = first + static_cast<std::size_t>(std::countr_zero(b));
            flat_[flat_index_[k]].begin(tests_.before(k), pending_time_);
        }
        for (std::uint64_t b = taking; b != 0; b &= b - 1) {
            take_flat(first + static_cast<std::size_t>(std::countr_zero(b)), time);
        }
        took_[w] = taking;
    }
}

const std::vector<FlagCounts>& ArrayFlagger::counts() const {
    counts_.assign(columns_.size(), FlagCounts{});
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const FlagBytes& bytes = *columns_[k].bytes;
        FlagCounts& n = counts_[k];
        for (std::size_t code = 0; code < kFlagCodes; ++code) {
            const std::uint64_t rows = histogram_[code * columns_.size() + k];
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
