/*
 * Gathers one array's quick-look summary as rows arrive, then writes it as one JSON object. add
 * places each timed row's time on the bucket grid, which may fold storage first, then feeds the
 * flag keeper, the interval statistics, the bucket's span and each column's cell; flags come later
 * through add_flags into per-bucket flag cells. spans_, cells_ and flag_cells_ are all indexed by
 * bucket, so fold must fold all three whenever the grid doubles.
 */
#include "flysplit/write/look/look_array.hpp"

#include <algorithm>
#include <cmath>

namespace flysplit {

namespace {

// Times in the page: seconds after the page's reference, to the millisecond.
double rel(double t, double t_ref) {
    // Rounds to milliseconds: t = 100.12345 with t_ref = 100 gives 0.123.
    return std::round((t - t_ref) * 1000.0) / 1000.0;
}

// Values in the page: seven significant digits, more than a drawing can show.
constexpr int kValueDigits = 7;

}  // namespace

// `later` is the next bucket; the larger gap wins, the earlier one on a tie, and sentinel counts
// add.
void LookCell::merge(const LookCell& later) {
    m4.merge(later.m4);
    if (later.gap > gap) {
        gap = later.gap;
        gap_at = later.gap_at;
    }
    missing += later.missing;
    over += later.over;
}

void LookSpan::add(double t) {
    if (rows++ == 0) {
        first_t = last_t = t;
        return;
    }
    first_t = std::min(first_t, t);
    last_t = std::max(last_t, t);
}

// first_t stays this bucket's and last_t becomes the later one's, which holds only because `later`
// lies after this bucket on the grid; an empty side yields the other.
void LookSpan::merge(const LookSpan& later) {
    if (later.rows == 0) return;
    if (rows == 0) {
        *this = later;
        return;
    }
    rows += later.rows;
    last_t = later.last_t;
}

// Members are built in declaration order, so grid_ (buckets rounded up to even) exists before the
// per-bucket sizes use grid_.size(), and columns_ and flags_ exist before cells_ and flag_cells_;
// reordering the declarations would break these sizes.
ArrayLook::ArrayLook(const ArrayLayout& a, std::size_t buckets)
    : layout_(&a),
      columns_(columns_of(a)),
      grid_(buckets),
      spans_(grid_.size()),
      cells_(grid_.size() * columns_.size()),
      flags_(a),
      flag_cells_(grid_.size() * flags_.marked()),
      last_value_t_(columns_.size()) {}

// Each store folds with its own stride per bucket, so a bucket index means the same time range in
// all three; last_value_t_ holds times, not buckets, and is not folded.
void ArrayLook::fold(const GridFold& f) {
    fold_pairs(spans_, 1, f, [](LookSpan& a, const LookSpan& b) { a.merge(b); });
    fold_pairs(cells_, columns_.size(), f, [](LookCell& a, const LookCell& b) { a.merge(b); });
    fold_pairs(flag_cells_, flags_.marked(), f,
               [](LookFlagCell& a, const LookFlagCell& b) { a.merge(b); });
}

void ArrayLook::add_untimed(const Row& r) {
    // The index counts all earlier rows, timed or not; with no time, this row's flags are counted
    // but never marked.
    flags_.keep(rows_ + untimed_, std::nullopt, r.cells);
    ++untimed_;
}

void ArrayLook::add_flags(const RowFlags& f) {
    flags_.flags(f, [this](std::size_t m, Flag flag, double t, double v) {
        // The row's time is on the grid already: placing it again folds nothing.
        const std::size_t b = grid_.place(t, [this](const GridFold& g) { fold(g); });
        LookFlagCell& cell = flag_cells_[b * flags_.marked() + m];
        (flag == Flag::fail ? cell.fail : cell.suspect).add(t, v);
    });
}

void ArrayLook::add(const Row& r) {
    const double t = seconds_since_epoch(*r.time);
    // place may fold the stores first, so b is valid on the grid as it stands after any doubling.
    const std::size_t b = grid_.place(t, [this](const GridFold& f) { fold(f); });
    flags_.keep(rows_ + untimed_, t, r.cells);
    ++rows_;
    if (last_row_t_) intervals_.add(*last_row_t_, *r.time);
    last_row_t_ = *r.time;
    spans_[b].add(t);
    LookCell* row_cells = cells_.data() + b * columns_.size();  // no columns: no cells
    const std::size_t n = std::min(columns_.size(), r.cells.size());
    for (std::size_t c = 0; c < n; ++c) {
        LookCell& cell = row_cells[c];
        const double v = r.cells[c];
        // NaN is a sentinel or an empty cell: sentinel byte 1 counts as missing, higher bytes as
        // over, and 0 or no byte counts nothing; none of them feed M4 or the gap.
        if (std::isnan(v)) {
            const std::uint8_t which = c < r.sentinel.size() ? r.sentinel[c] : 0;
            if (which == 1) ++cell.missing;
            if (which > 1) ++cell.over;
            continue;
        }
        cell.m4.add(t, v);
        std::optional<double>& last = last_value_t_[c];
        // The gap runs from the column's previous value, whatever bucket it fell in, and is
        // charged to this value's bucket; a time earlier than the last never beats gap's start of
        // 0.
        if (last && t - *last > cell.gap) {
            cell.gap = t - *last;
            cell.gap_at = t;
        }
        last = t;
    }
}

// Text and timestamp columns of table files have no values to draw: the page lists them.
bool ArrayLook::is_text(const Column& col) const {
    if (col.kind != Column::value) return false;
    const std::vector<int> positions = value_positions(*layout_);
    const auto at = std::find(positions.begin(), positions.end(), col.position);
    return !layout_->holds_numbers(static_cast<std::size_t>(at - positions.begin()));
}

void ArrayLook::write_column_meta(JsonText& j, const Column& col) const {
    j.key("name").string(col.name);
    const std::vector<int> positions = value_positions(*layout_);
    const auto at = std::find(positions.begin(), positions.end(), col.position);
    const auto i = static_cast<std::size_t>(at - positions.begin());
    // Status bits take only a longName, from bit_names by bit number; value columns take units and
    // longName from column_meta at their value position, when it has an entry there.
    if (col.kind == Column::status_bit) {
        const auto bit = static_cast<std::size_t>(col.bit);
        if (bit < layout_->bit_names.size()) j.key("longName").string(layout_->bit_names[bit]);
        return;
    }
    if (i >= layout_->column_meta.size()) return;
    const ColumnMeta& m = layout_->column_meta[i];
    if (!m.units.empty()) j.key("units").string(m.units);
    if (!m.long_name.empty()) j.key("longName").string(m.long_name);
}

namespace {

// A bucket's values: null (none), one number (all four alike) or the four values in time
// order [first, min or max, max or min, last].
void write_m4(JsonText& j, const M4& m) {
    if (m.count == 0) {
        j.null();
        return;
    }
    // At equal times the minimum goes first. E.g. max 5 at t=1 and min 0 at t=2 write [first, 5,
    // 0, last].
    const bool min_first = m.min_t <= m.max_t;
    const double mid1 = min_first ? m.min_v : m.max_v;
    const double mid2 = min_first ? m.max_v : m.min_v;
    if (m.first_v == mid1 && mid1 == mid2 && mid2 == m.last_v) {
        j.number(m.first_v, kValueDigits);
        return;
    }
    j.open_array();
    for (double v : {m.first_v, mid1, mid2, m.last_v}) j.number(v, kValueDigits);
    j.close_array();
}

}  // namespace

// "v": per used bucket its values (write_m4); "bb" and "bi": the buckets whose line breaks
// before them or inside them (an interval longer than `limit`); "miss" and "over":
// [bucket, count] of the sentinels.
void ArrayLook::write_column(JsonText& j, std::size_t c, const std::vector<std::size_t>& used,
                             double limit, double t_ref) const {
    j.open_object();
    write_column_meta(j, columns_[c]);
    if (is_text(columns_[c])) {
        j.key("text").integer(1).close_object();
        return;
    }
    flags_.write_counts(j, c);
    write_flag_marks(j, c, used, t_ref);
    j.key("v").open_array();
    // One entry per used bucket, so each k written below is a position in `used`, not a bucket
    // number.
    for (std::size_t b : used) write_m4(j, cell(b, c).m4);
    j.close_array();
    const auto breaks = [&](const char* key, bool before) {
        j.key(key).open_array();
        for (std::size_t k = 0; k < used.size(); ++k) {
            const LookCell& x = cell(used[k], c);
            // limit is 0 when there was no median, and then nothing breaks. A gap ending at the
            // bucket's first value breaks the line before it (bb), one ending later breaks it
            // inside (bi): with limit 0.2, a 0.5 s gap ending at first_t puts k in bb.
            if (limit > 0 && x.gap > limit && (x.gap_at == x.m4.first_t) == before) {
                j.integer(static_cast<long long>(k));
            }
        }
        j.close_array();
    };
    breaks("bb", true);
    breaks("bi", false);
    const auto sentinels = [&](const char* key, std::uint64_t LookCell::*count) {
        j.key(key).open_array();
        for (std::size_t k = 0; k < used.size(); ++k) {
            const std::uint64_t n = cell(used[k], c).*count;
            if (n == 0) continue;
            j.open_array().integer(static_cast<long long>(k));
            j.integer(static_cast<long long>(n)).close_array();
        }
        j.close_array();
    };
    sentinels("miss", &LookCell::missing);
    sentinels("over", &LookCell::over);
    j.close_object();
}

// "suspect" and "fail": per bucket with such values [bucket, count, time and value of the
// lowest, time and value of the highest].
void ArrayLook::write_flag_marks(JsonText& j, std::size_t c, const std::vector<std::size_t>& used,
                                 double t_ref) const {
    const auto m = flags_.marked_of(c);
    if (!m) return;
    for (const auto& [key, mark] :
         {std::pair{"suspect", &LookFlagCell::suspect}, {"fail", &LookFlagCell::fail}}) {
        j.key(key).open_array();
        for (std::size_t k = 0; k < used.size(); ++k) {
            const FlagMark& x = flag_cell(used[k], *m).*mark;
            if (x.n == 0) continue;
            j.open_array().integer(static_cast<long long>(k)).integer(static_cast<long long>(x.n));
            j.number(rel(x.lo_t, t_ref)).number(x.lo_v, kValueDigits);
            j.number(rel(x.hi_t, t_ref)).number(x.hi_v, kValueDigits).close_array();
        }
        j.close_array();
    }
}

void ArrayLook::write_json(JsonText& j, double t_ref) const {
    const double median = intervals_.median();
    // Intervals longer than twice the median count as gaps: rows every 0.1 s give a limit of 0.2,
    // so a 0.5 s interval is one.
    const double limit = 2 * median;
    j.open_object();
    j.key("name").string(layout_->name);
    j.key("id").integer(layout_->id);
    if (!layout_->table.empty()) j.key("table").string(layout_->table);
    j.key("rows").integer(static_cast<long long>(rows_ + untimed_));
    j.key("untimed").integer(static_cast<long long>(untimed_));
    j.key("median").number(median);
    j.key("gapCount")
        .integer(static_cast<long long>(median > 0 ? intervals_.count_above(limit) : 0));
    j.key("gaps").open_array();
    // longest() keeps at most kLongest gaps, so "gaps" may list fewer than gapCount.
    for (const IntervalStats::Gap& g : intervals_.longest()) {
        if (median > 0 && g.length() > limit) {
            j.open_array().number(rel(g.from, t_ref)).number(rel(g.to, t_ref)).close_array();
        }
    }
    j.close_array();
    j.key("sentinels").open_array();
    for (double s : layout_->sentinels) j.number(s);
    j.close_array();
    // Buckets without timed rows are left out; every per-bucket array below follows this order.
    std::vector<std::size_t> used;
    for (std::size_t b = 0; b < spans_.size(); ++b) {
        if (spans_[b].rows > 0) used.push_back(b);
    }
    for (const char* which : {"tf", "tl"}) {
        j.key(which).open_array();
        for (std::size_t b : used) {
            j.number(rel(which[1] == 'f' ? spans_[b].first_t : spans_[b].last_t, t_ref));
        }
        j.close_array();
    }
    j.key("columns").open_array();
    for (std::size_t c = 0; c < columns_.size(); ++c) write_column(j, c, used, limit, t_ref);
    j.close_array();
    j.close_object();
}

}  // namespace flysplit
