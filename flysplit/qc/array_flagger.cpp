#include "flysplit/qc/array_flagger.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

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

// A column's settings for the block tests; `flat` its flat-line state when it runs the test.
ColumnSettings settings_of(const FlaggedColumn& f, const FlatLineState* flat) {
    const ColumnTests& s = f.settings;
    const GrossRangeTest gross = s.gross_range.value_or(GrossRangeTest{});
    const Bounds fail = gross.fail.value_or(Bounds{-kInf, kInf});
    const Bounds suspect = gross.suspect.value_or(Bounds{-kInf, kInf});
    const SpikeTest spike = s.spike.value_or(SpikeTest{});
    return ColumnSettings{
        .gross_fail_low = fail.low,
        .gross_fail_high = fail.high,
        .gross_suspect_low = suspect.low,
        .gross_suspect_high = suspect.high,
        .spike_suspect = spike.suspect.value_or(kInf),
        .spike_fail = spike.fail.value_or(kInf),
        .rate_suspect = s.rate_of_change ? s.rate_of_change->suspect : kInf,
        .flat_reach = flat != nullptr ? flat->reach() : 0.0,
        .gross_mask = mask_of(f, QcTest::gross_range),
        .spike_mask = mask_of(f, QcTest::spike),
        .rate_mask = mask_of(f, QcTest::rate_of_change),
        .flat_good = flat != nullptr ? code_of(QcTest::flat_line, Result::good) : FlagCode{0},
        .flat_steps = flat != nullptr && flat->keeps()};
}

}  // namespace

ArrayFlagger::ArrayFlagger(const FlagPlan& plan)
    : plan_(plan),
      stride_(plan.width + sizeof(FlagBytes::Bytes)),
      width_((plan.columns.size() + 3) / 4 * 4),
      x_(width_ * BlockRows::kSlots, kEmptyCell),
      codes_(width_ * BlockRows::kSlots, kMissingCode),
      taking_(width_, 0),
      took_(plan.columns.size(), 0),
      histogram_(plan.columns.size() * kFlagCodes, 0),
      ready_(BlockRows::kRows * stride_) {
    columns_.reserve(plan_.columns.size());
    // The columns point at their states: room for every one at once.
    flat_.reserve(static_cast<std::size_t>(
        std::count_if(plan_.columns.begin(), plan_.columns.end(),
                      [](const FlaggedColumn& f) { return f.runs(QcTest::flat_line); })));
    for (const FlaggedColumn& f : plan_.columns) {
        const FlagBytes* table = nullptr;
        for (const auto& t : tables_) {
            if (t->tests() == f.tests) table = t.get();
        }
        if (table == nullptr) table = tables_.emplace_back(new FlagBytes(f.tests)).get();
        std::optional<FlatLineState> flat;
        if (f.runs(QcTest::flat_line)) {
            const FlatLineTest& t = *f.settings.flat_line;
            flat.emplace(t.tolerance, t.suspect_seconds.value_or(kInf),
                         t.fail_seconds.value_or(kInf));
        }
        settings_.push_back(settings_of(f, flat ? &*flat : nullptr));
        cells_in_order_ = cells_in_order_ && f.cell == cells_.size();
        cells_.push_back(static_cast<std::uint32_t>(f.cell));
        columns_.push_back(Column{
            .offset = f.offset,
            .bytes = table,
            .table = table->data(),
            .histogram = &histogram_[columns_.size()],
            // Only a state that keeps rows is kept.
            .flat = flat && flat->keeps() ? &flat_.emplace_back(std::move(*flat)) : nullptr});
    }
    settings_.resize(width_, ColumnSettings{});  // lanes past the last column: no test
}

std::size_t ArrayFlagger::push(double time, std::span<const double> cells,
                               std::span<const std::uint8_t> sentinel) {
    take_row(time, cells, sentinel);
    if (filled_ <= BlockRows::kRows) return 0;
    run(BlockRows::kRows);
    // The block's last row is the row before the next block, whose first row came.
    constexpr std::size_t kLast = BlockRows::kRows, kAfter = kLast + 1;
    const auto keep = [](auto& slots) {
        slots[0] = slots[kLast];
        slots[1] = slots[kAfter];
    };
    keep(rows_.time);
    keep(rows_.seconds);
    keep(rows_.joined);
    keep(rows_.rate_ok);
    keep(rows_.flat_ok);
    keep(rows_.timed);
    std::memcpy(row_cells(0), row_cells(kLast), 2 * width_ * sizeof(double));
    filled_ = 1;
    return BlockRows::kRows;
}

std::size_t ArrayFlagger::finish() {
    const std::size_t m = filled_;
    filled_ = 0;  // the next row follows none
    if (m == 0) return 0;
    rows_.joined[m + 1] = 0;  // no row after the last: its spike test is not evaluated
    run(m);
    return m;
}

// The row into the block's next slot, with how it stands to the row before.
void ArrayFlagger::take_row(double time, std::span<const double> cells,
                            std::span<const std::uint8_t> sentinel) {
    const std::size_t j = ++filled_;
    const double seconds = time - rows_.time[j - 1];  // slot 0: the row before the block
    const std::optional<double>& gap = plan_.max_gap_seconds;
    const bool joined = j > 1 && (!gap || (seconds >= 0 && seconds <= *gap));
    const bool timed = !std::isnan(time);
    rows_.time[j] = time;
    rows_.seconds[j] = seconds;
    rows_.joined[j] = BlockRows::mask(joined);
    rows_.rate_ok[j] = BlockRows::mask(joined && seconds > 0);
    rows_.flat_ok[j] = BlockRows::mask(joined && seconds >= 0 && timed);
    rows_.timed[j] = BlockRows::mask(timed);
    double* const xs = row_cells(j);
    const double* const values = cells.data();
    const std::size_t n = cells_.size();
    const bool none = none_set(sentinel);  // also when the row has no sentinels at all
    if (none && cells_in_order_ && cells.size() == n) {
        take_cells(xs, values, n);
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t c = cells_[k];
        xs[k] = block_cell(values[c], none ? 0 : sentinel[c]);
    }
}

// A group of four columns at a time down the block's rows, then each column's flat line,
// then the flags of each row.
void ArrayFlagger::run(std::size_t m) {
    for (std::size_t g = 0; g < width_; g += 4) {
        test_group(settings_.data() + g, rows_, x_.data() + g, width_, m, codes_.data() + g,
                   taking_.data() + g);
    }
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (columns_[k].flat != nullptr) flat_lines(k, taking_[k], m);
    }
    for (std::size_t i = 1; i <= m; ++i) emit(i);
}

// The flat-line test of column k's rows whose state must take their value (bit i - 1 for
// row i; the others are good, or not evaluated). A row taken after one that was not begins
// the state's run at that one. The rows come as bits: noisy values take their value or not
// at random, and a loop over the set bits has no branch on that.
void ArrayFlagger::flat_lines(std::size_t k, std::uint64_t taking, std::size_t m) {
    FlatLineState& state = *columns_[k].flat;
    const std::size_t w = width_;
    const double* const xs = x_.data() + k;  // row i's: xs[i * w]
    const double* const times = rows_.time.data();
    std::uint64_t* const codes = codes_.data() + k;
    const std::uint64_t begins = taking & ~((taking << 1) | took_[k]);
    constexpr auto kFlatBits = std::uint64_t{code_of(QcTest::flat_line, Result::fail)};
    for (std::uint64_t b = taking; b != 0; b &= b - 1) {
        const auto bit = static_cast<std::size_t>(std::countr_zero(b));
        const std::size_t i = bit + 1;
        if (((begins >> bit) & 1) != 0) state.begin(xs[(i - 1) * w], times[i - 1]);
        const Result r = state.next(xs[i * w], times[i]);
        codes[i * w] = (codes[i * w] & ~kFlatBits) | code_of(QcTest::flat_line, r);
    }
    took_[k] = static_cast<std::uint8_t>((taking >> (m - 1)) & 1);
}

// Row i's flag bytes into ready row i - 1, and its counts. Each copy is 8 bytes, past the
// column's own: the columns go in the order of their flags, and a row has room past its
// last. A row at a time, not a column: a column's rows mostly share a code, and counting
// them one after another would wait on each count before the next.
void ArrayFlagger::emit(std::size_t i) {
    std::uint8_t* const out = ready_.data() + (i - 1) * stride_;
    const std::uint64_t* const codes = codes_.data() + i * width_;
    const Column* const columns = columns_.data();
    const std::size_t n = columns_.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Column& c = columns[k];
        const std::uint64_t code = codes[k];  // read once: the copy below may alias it
        std::memcpy(out + c.offset, c.table[code].data(), sizeof(FlagBytes::Bytes));
        ++c.histogram[code * n];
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
