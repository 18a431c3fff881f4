#include "flysplit/read/infer.hpp"

#include <cmath>
#include <limits>

#include "recio/free_field.hpp"
#include "splitter/line_decode.hpp"

namespace flysplit {

namespace {

// Distinct IDs that inference keeps track of; lines of further IDs are left out, so that
// a file of garbage cannot make it grow without bound.
constexpr std::size_t kMaxIds = 1000;
constexpr std::size_t kMaxCount = 10000;

bool whole(double v, double lo, double hi) {
    return v >= lo && v <= hi && v == std::trunc(v);
}

// Reads the values after the ID into `values` (NaN where the read assigns none); their
// count is the position of the last one assigned. False when a value is no number.
bool read_all(std::string_view line, std::vector<double>& values, std::size_t& count) {
    std::int32_t id = 0;
    for (std::size_t cap = 64;; cap *= 2) {
        values.assign(cap, std::numeric_limits<double>::quiet_NaN());
        std::vector<recio::InItem> items{recio::InItem(id)};
        for (double& v : values) items.emplace_back(v);
        splitter::LineOutcome o = splitter::read_line_values(line, items);
        if (o == splitter::LineOutcome::bad_data) return false;
        count = cap;
        while (count > 0 && std::isnan(values[count - 1])) --count;
        if (o == splitter::LineOutcome::short_line || count < cap || cap >= kMaxCount) return true;
    }
}

}  // namespace

void IdShapes::add(const std::vector<double>& values, std::size_t count) {
    ++lines_;
    ++counts_[count];
    for (int p = 0; p < kLead && static_cast<std::size_t>(p) < count; ++p) {
        double v = values[static_cast<std::size_t>(p)];
        seen_[p] = true;
        fits_[p][year] = fits_[p][year] && whole(v, 1000, 9999);
        fits_[p][day] = fits_[p][day] && whole(v, 1, 366);
        fits_[p][hhmm] = fits_[p][hhmm] && whole(v, 0, 2400) && std::fmod(v, 100.0) < 60;
        fits_[p][seconds] = fits_[p][seconds] && v >= 0 && v < 60;
    }
    for (int p = 0; p + 1 < kLead && static_cast<std::size_t>(p + 1) < count; ++p) {
        if (has_prev_ && values[p] == prev_[p]) {
            ++repeats_[p];
            if (values[p + 1] > prev_[p + 1]) ++rises_[p];
        }
    }
    for (int p = 0; p < kLead; ++p) {
        prev_[p] = static_cast<std::size_t>(p) < count ? values[p]
                                                       : std::numeric_limits<double>::quiet_NaN();
    }
    has_prev_ = true;
}

// Nine in ten repeats of the hhmm value bring larger seconds: a few lines logged out of
// order do not hide the seconds.
bool IdShapes::rising_seconds(int hhmm_position) const {
    std::uint64_t r = repeats_[hhmm_position];
    return r > 0 && rises_[hhmm_position] * 10 >= r * 9;
}

ArrayLayout IdShapes::layout(std::int32_t id) const {
    ArrayLayout a;
    a.id = id;
    a.name = std::to_string(id);
    std::size_t best = 0;
    std::uint64_t best_lines = 0;
    for (const auto& [count, n] : counts_) {
        if (count > 0 && n >= best_lines) best = count, best_lines = n;
    }
    a.values = static_cast<int>(best);
    const int lead = std::min<int>(kLead, a.values);
    int p = 0;
    TimeFields t;
    if (p < lead && fits(p, year)) t.year = ++p;
    if (p < lead && fits(p, day)) t.day = ++p;
    if (p < lead && fits(p, hhmm)) t.hhmm = ++p;
    if (t.hhmm && p < lead && fits(p, seconds) && rising_seconds(p - 1)) t.seconds = ++p;
    // A time of day needs a day (here or from another array), a day needs a time of day or
    // a year; a year alone says nothing.
    if (t.day ? (t.hhmm || t.year) : (t.hhmm && !t.year)) a.time = t;
    for (int i = 1; i <= a.values - (a.time.any() ? p : 0); ++i) {
        a.columns.push_back(made_up_column(i));
    }
    return a;
}

std::string IdShapes::counts_note(std::int32_t id, int taken) const {
    std::size_t counted = 0;
    for (const auto& [count, n] : counts_) counted += count > 0 ? 1 : 0;
    if (counted < 2) return "";
    std::string note =
        "ID " + std::to_string(id) + ": lines of " + std::to_string(counted) + " value counts (";
    int listed = 0;
    for (auto it = counts_.rbegin(); it != counts_.rend() && listed < 5; ++it) {
        if (it->first == 0) continue;
        note += (listed++ > 0 ? ", " : "") + std::to_string(it->first) + " values in " +
                std::to_string(it->second) + (it->second == 1 ? " line" : " lines");
    }
    return note + (counted > 5 ? ", ...)" : ")") + "; the layout takes " + std::to_string(taken) +
           ", and lines of other counts are logged";
}

Layout infer_layout(InputStream& input, const std::string& source,
                    std::vector<std::string>* notes) {
    std::map<std::int32_t, IdShapes> ids;
    std::vector<double> values;
    std::string_view line;
    bool too_long = false;
    std::uint64_t lines = 0;
    while (input.next(line, too_long)) {
        ++lines;
        // A line that starts with a null value or a slash leaves the ID unread.
        std::int32_t id = std::numeric_limits<std::int32_t>::min();
        std::size_t count = 0;
        if (too_long || !splitter::read_line_id(line, id)) continue;
        if (id == std::numeric_limits<std::int32_t>::min()) continue;
        auto it = ids.find(id);
        if (it == ids.end() && ids.size() >= kMaxIds) continue;
        if (!read_all(line, values, count)) continue;
        ids[id].add(values, count);
    }
    Layout layout;
    layout.source = "inferred from " + source + ", " + std::to_string(lines) + " lines";
    for (const auto& [id, shapes] : ids) {
        ArrayLayout a = shapes.layout(id);
        if (a.values == 0) continue;
        std::string note = shapes.counts_note(id, a.values);
        if (notes != nullptr && !note.empty()) notes->push_back(std::move(note));
        layout.arrays.push_back(std::move(a));
    }
    return layout;
}

}  // namespace flysplit
