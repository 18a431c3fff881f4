#include "flysplit/read/mixed/infer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "flysplit/read/mixed/infer_check.hpp"
#include "flysplit/read/mixed/line_fields.hpp"
#include "flysplit/read/mixed/time_rules.hpp"

namespace flysplit {

namespace {

// Distinct IDs that inference keeps track of; lines of further IDs are left out, so that
// a file of garbage cannot make it grow without bound.
constexpr std::size_t kMaxIds = 1000;
constexpr std::size_t kMaxCount = 10000;

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

bool accepts(TimeField f, const Number& n) {
    return judge_time_field(f, n) == TimeVerdict::ok;
}

// Reads the values after the ID, in the same pass over the line as the split: the first
// IdShapes::kLead into `values` (the time fields are among them), the rest only checked.
// Their count is the position of the last one that is not empty (at most kMaxCount). False
// when the split would reject the line as bad data. A slash or NUL byte is no part of a
// number, so only text past kMaxCount values needs a look for them.
bool read_all(FieldCursor& cursor, IdShapes::Lead& values, std::size_t& count) {
    count = 0;
    std::size_t position = 0;
    for (; !cursor.done() && position < values.size(); ++position) {
        Number& n = values[position];
        cursor.next_number(n);
        if (n.form == Number::Form::empty) continue;
        if (n.form != Number::Form::number) return false;
        count = position + 1;
    }
    for (; !cursor.done() && position < kMaxCount; ++position) {
        const Number::Form form = cursor.next_form();
        if (form == Number::Form::empty) continue;
        if (form != Number::Form::number) return false;
        count = position + 1;
    }
    const std::string_view rest = cursor.rest();
    return rest.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

void IdShapes::add(const Lead& values, std::size_t count) {
    ++lines_;
    ++counts_[count];
    for (int p = 0; p < kLead && static_cast<std::size_t>(p) < count; ++p) {
        const Number& n = values[static_cast<std::size_t>(p)];
        const double v = n.value;
        seen_[p] = true;
        fits_[p][year] = fits_[p][year] && accepts(TimeField::year, n) && v >= 1000;
        fits_[p][day] = fits_[p][day] && accepts(TimeField::day, n);
        fits_[p][hhmm] = fits_[p][hhmm] && accepts(TimeField::hhmm, n) && v == std::trunc(v);
        fits_[p][seconds] = fits_[p][seconds] && accepts(TimeField::seconds, n) && v < 60;
    }
    auto value = [&](int p) {
        const auto i = static_cast<std::size_t>(p);
        return i < count && values[i].is_number() ? values[i].value : kNoValue;
    };
    for (int p = 0; p + 1 < kLead && static_cast<std::size_t>(p + 1) < count; ++p) {
        if (has_prev_ && value(p) == prev_[p]) {
            ++repeats_[p];
            if (value(p + 1) > prev_[p + 1]) ++rises_[p];
        }
    }
    for (int p = 0; p < kLead; ++p) prev_[p] = value(p);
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

namespace {

// The IDs met so far (at most kMaxIds), with a short cut to those met lately: lines cycle
// through a few IDs, and a map's entries stay where they are.
class IdTable {
  public:
    // Where the lines of `id` are added up: null for a new ID when the table is full.
    IdShapes* find(std::int32_t id) {
        auto& slot = recent_[static_cast<std::uint32_t>(id) % recent_.size()];
        if (slot.second != nullptr && slot.first == id) return slot.second;
        auto it = all_.find(id);
        if (it == all_.end() && all_.size() >= kMaxIds) return nullptr;
        IdShapes* shapes = &all_[id];
        slot = {id, shapes};
        return shapes;
    }
    const std::map<std::int32_t, IdShapes>& all() const { return all_; }

  private:
    std::map<std::int32_t, IdShapes> all_;
    std::array<std::pair<std::int32_t, IdShapes*>, 16> recent_{};
};

// The ID of a line and its values after it; false for a line that inference leaves out.
bool read_line(std::string_view line, PaddedLine& held, std::int32_t& id, IdShapes::Lead& values,
               std::size_t& count) {
    FieldCursor cursor(held.hold(line), held);
    Number first;
    if (cursor.done()) return false;
    cursor.next_number(first);
    return as_int32(first, id) && read_all(cursor, values, count);
}

}  // namespace

Layout infer_layout(InputStream& input, const std::string& source, std::vector<std::string>* notes,
                    std::optional<int> year) {
    IdTable ids;
    InferSample sample;
    IdShapes::Lead values;
    std::string_view line;
    PaddedLine held;
    bool too_long = false;
    std::uint64_t lines = 0;
    while (input.next(line, too_long)) {
        ++lines;
        if (!too_long) sample.add(line);
        std::int32_t id = 0;
        std::size_t count = 0;
        if (too_long || !read_line(line, held, id, values, count)) continue;
        // An ID enters the table with its first line that is not left out.
        if (IdShapes* shapes = ids.find(id)) shapes->add(values, count);
    }
    Layout layout;
    layout.source = "inferred from " + source + ", " + std::to_string(lines) + " lines";
    for (const auto& [id, shapes] : ids.all()) {
        ArrayLayout a = shapes.layout(id);
        if (a.values == 0) continue;
        std::string note = shapes.counts_note(id, a.values);
        if (notes != nullptr && !note.empty()) notes->push_back(std::move(note));
        layout.arrays.push_back(std::move(a));
    }
    check_time_readings(layout, sample, year, notes);
    return layout;
}

}  // namespace flysplit
