/*
 * Collects a run's rows, flags and log records as they arrive: each array goes into its own
 * ArrayLook and log entries go into a bucket grid of LogCells. Beside these it keeps only the time
 * range and the highest line number. finish() writes the page head, then the data as JSON straight
 * into the file's buffer, then the tail. After that, publish() puts the file in place.
 */
#include "flysplit/write/look/look_writer.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "flysplit/write/look/look_page.hpp"

namespace flysplit {

bool LookWriter::LogCell::empty() const {
    return std::all_of(n.begin(), n.end(), [](std::uint64_t k) { return k == 0; });
}

void LookWriter::LogCell::merge(const LogCell& later) {
    // An empty cell takes the later cell's time; otherwise it keeps its own time, which is the
    // earlier one.
    if (empty()) t = later.t;
    for (std::size_t k = 0; k < n.size(); ++k) n[k] += later.n[k];
}

std::size_t look_buckets(std::size_t columns) {
    // Up to 256 columns get all kBuckets. Beyond that, the quotient is rounded down to even: 700
    // columns give 512000 / 700 = 731, then 730. So many columns that the quotient falls below 2
    // still get 2.
    if (columns <= LookWriter::kLookCells / LookWriter::kBuckets) return LookWriter::kBuckets;
    return std::max<std::size_t>(2, LookWriter::kLookCells / columns / 2 * 2);
}

namespace {

std::size_t columns_in(const Layout& layout) {
    std::size_t n = 0;
    for (const ArrayLayout& a : layout.arrays) {
        n += columns_of(a).size();
        // A flagged column that the layout tests counts once more, for its flag marks.
        for (const FlaggedColumn& c : plan_flags(a).columns) n += c.layout_tests ? 1 : 0;
    }
    return n;
}

}  // namespace

LookWriter::LookWriter(const Layout& layout, const std::string& out_dir, const std::string& stem,
                       std::vector<std::string> inputs)
    : layout_(&layout),
      inputs_(std::move(inputs)),
      stem_(stem),
      buckets_(look_buckets(columns_in(layout))),
      log_cells_(log_grid_.size()),
      file_((std::filesystem::path(out_dir) / (stem + "_look.html")).string()) {
    // buckets_ is already set by the initializer list, so every array's grid gets the same bucket
    // count. log_cells_ was sized from log_grid_, which the class declares before it.
    arrays_.reserve(layout.arrays.size());
    for (const ArrayLayout& a : layout.arrays) arrays_.emplace_back(a, buckets_);
}

void LookWriter::row(const Row& r) {
    lines_ = std::max(lines_, r.line);
    ArrayLook& a = arrays_[r.array];
    // Untimed rows go to their array without touching the time range.
    if (r.time == nullptr) {
        a.add_untimed(r);
        return;
    }
    const double t = seconds_since_epoch(*r.time);
    if (!first_t_ || t < *first_t_) first_t_ = t;
    if (!last_t_ || t > *last_t_) last_t_ = t;
    a.add(r);
}

void LookWriter::flags(const RowFlags& f) {
    if (f.array < arrays_.size()) arrays_[f.array].add_flags(f);
}

void LookWriter::log(const LogRecord& e) {
    lines_ = std::max(lines_, e.line);
    const auto k = static_cast<std::size_t>(e.kind);
    // Until some row time is known, an entry has no place on the axis, so it is only counted by
    // kind.
    if (e.latest == nullptr) {
        ++log_before_.n[k];
        return;
    }
    const double t = seconds_since_epoch(*e.latest);
    // When the grid folds, neighbouring cells are merged in pairs: their counts are added and the
    // earlier time is kept. Only then is the entry's bucket returned.
    const std::size_t b = log_grid_.place(t, [this](const GridFold& f) {
        fold_pairs(log_cells_, 1, f, [](LogCell& a, const LogCell& c) { a.merge(c); });
    });
    LogCell& c = log_cells_[b];
    if (c.empty() || t < c.t) c.t = t;
    ++c.n[k];
}

// "kinds": the kinds' names; "rejects": whether each rejects its line; "counts": entries
// per kind; "before": entries before any time; "marks": [time, [entries per kind]] per
// bucket, at its earliest entry.
void LookWriter::write_log_json(JsonText& j, double t_ref) const {
    // The totals start from the entries made before any time was known and add every bucket.
    LogCell sum = log_before_;
    for (const LogCell& c : log_cells_) sum.merge(c);
    const LogCell& total = sum;
    j.open_object();
    j.key("kinds").open_array();
    for (const LogKindInfo& k : kLogKindTable) j.string(k.name);
    j.close_array().key("rejects").open_array();
    for (const LogKindInfo& k : kLogKindTable) j.integer(k.rejects ? 1 : 0);
    j.close_array();
    for (const auto& [name, cell] : {std::pair{"counts", &total}, {"before", &log_before_}}) {
        j.key(name).open_array();
        for (std::uint64_t n : cell->n) j.integer(static_cast<long long>(n));
        j.close_array();
    }
    j.key("marks").open_array();
    for (const LogCell& c : log_cells_) {
        if (c.empty()) continue;
        // Times are written relative to t_ref and rounded to milliseconds: 12.34567 s becomes
        // 12.346.
        j.open_array().number(std::round((c.t - t_ref) * 1000.0) / 1000.0).open_array();
        for (std::uint64_t n : c.n) j.integer(static_cast<long long>(n));
        j.close_array().close_array();
    }
    j.close_array().close_object();
}

// The data go straight into the page's file, written out array by array.
void LookWriter::write_page_data() {
    // t_ref is the first time floored to a whole second, which keeps offsets small: a first time
    // of 1000.75 gives t_ref 1000 and a range starting at 0.75.
    const double t_ref = first_t_ ? std::floor(*first_t_) : 0.0;
    JsonText j(file_.buffer());
    j.open_object();
    j.key("stem").string(stem_);
    j.key("layout").string(layout_->source);
    // The environment lines of table files, as their global attributes hold them.
    std::string logger;
    for (const auto& [name, value] : layout_->attributes) {
        const auto* text = std::get_if<std::string>(&value);
        // Only text attributes named logger_... count. The 7-character prefix is cut, so
        // logger_site "A" and logger_unit "B" become "site A; unit B".
        if (text == nullptr || name.rfind("logger_", 0) != 0) continue;
        logger += (logger.empty() ? "" : "; ") + name.substr(7) + " " + *text;
    }
    if (!logger.empty()) j.key("logger").string(logger);
    j.key("inputs").open_array();
    for (const std::string& in : inputs_) j.string(std::filesystem::path(in).filename().string());
    j.close_array();
    j.key("lines").integer(static_cast<long long>(lines_));
    j.key("tRef").number(t_ref);
    j.key("range");
    if (first_t_) {
        j.open_array().number(*first_t_ - t_ref).number(*last_t_ - t_ref).close_array();
    } else {
        j.null();
    }
    j.key("log");
    write_log_json(j, t_ref);
    j.key("arrays").open_array();
    for (const ArrayLook& a : arrays_) {
        a.write_json(j, t_ref);
        // maybe_flush after each array lets the file write out its buffer before the next array's
        // JSON is added.
        file_.maybe_flush();
    }
    j.close_array();
    j.close_object();
}

void LookWriter::finish() {
    // The order matters: the data complete the script element that the head opens, and the tail
    // closes it.
    file_.write(look_page_head());
    write_page_data();
    file_.write(look_page_tail());
    file_.finish();
}

void LookWriter::publish() {
    file_.publish();
}

std::vector<std::string> LookWriter::summary_lines() const {
    return {"look: " + file_.path()};
}

std::vector<std::string> LookWriter::outputs() const {
    return {file_.path()};
}

}  // namespace flysplit
