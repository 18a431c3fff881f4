#include "flysplit/read/mixed/infer_check.hpp"

#include <cstdint>

#include "flysplit/read/mixed/decode_mixed.hpp"

namespace flysplit {

namespace {

// The time fields at the first `k` positions of `t` (inference puts them there, in the
// order year, day, hhmm, seconds).
TimeFields leading(const TimeFields& t, int k) {
    TimeFields out;
    if (t.year > 0 && t.year <= k) out.year = t.year;
    if (t.day > 0 && t.day <= k) out.day = t.day;
    if (t.hhmm > 0 && t.hhmm <= k) out.hhmm = t.hhmm;
    if (t.seconds > 0 && t.seconds <= k) out.seconds = t.seconds;
    return out;
}

int field_count(const TimeFields& t) {
    return (t.year > 0) + (t.day > 0) + (t.hhmm > 0) + (t.seconds > 0);
}

// A time of day needs a day (here or from another array), a day a time of day or a year.
bool gives_time(const TimeFields& t) {
    return t.day ? (t.hhmm || t.year) : (t.hhmm && !t.year);
}

void read_with(ArrayLayout& a, const TimeFields& t) {
    a.time = t;
    a.columns.clear();
    for (int i = 1; i <= a.values - field_count(t); ++i) a.columns.push_back(made_up_column(i));
}

std::string describe(const TimeFields& t) {
    if (!t.any()) return "without time fields";
    std::string s;
    auto add = [&s](const char* name, int at) {
        if (at > 0)
            s += (s.empty() ? "" : ", ") + std::string(name) + " at value " + std::to_string(at);
    };
    add("year", t.year);
    add("day", t.day);
    add("hhmm", t.hhmm);
    add("seconds", t.seconds);
    return "with " + s;
}

// How the split would take the sampled lines of one ID.
struct Verdict {
    std::size_t lines = 0;
    std::size_t rejected = 0;
    std::string first_kind;  // of the first rejected line
    bool mostly_rejected() const { return rejected * 2 > lines; }
};

Verdict judge(const Layout& layout, std::int32_t id, const InferSample& sample,
              std::optional<int> year) {
    LineDecoder decoder(layout, year, true);
    Verdict v;
    for (const std::string& line : sample.lines()) {
        const Decoded& d = decoder.decode(line);
        if (d.id != id) continue;
        ++v.lines;
        if (d.is_row) continue;
        if (v.rejected++ == 0) v.first_kind = std::string(log_kind_name(d.kind));
    }
    return v;
}

// The array at `index` read with fewer time fields, or none, when the split would reject
// most of its lines; returns the note that says so, or "".
std::string check_array(Layout& layout, std::size_t index, const InferSample& sample,
                        std::optional<int> year) {
    ArrayLayout& a = layout.arrays[index];
    const TimeFields guess = a.time;
    const Verdict first = judge(layout, a.id, sample, year);
    if (!first.mostly_rejected()) return "";
    for (int k = field_count(guess) - 1; k >= 0; --k) {
        const TimeFields t = leading(guess, k);
        if (t.any() && !gives_time(t)) continue;
        read_with(layout.arrays[index], t);
        const Verdict v = judge(layout, a.id, sample, year);
        if (!v.mostly_rejected() || k == 0) {
            return "ID " + std::to_string(a.id) + ": read " + describe(t) + ": " + describe(guess) +
                   " the split would reject " + std::to_string(first.rejected) + " of its " +
                   std::to_string(first.lines) + " sampled lines (" + first.first_kind + ")" +
                   (guess.day && !guess.year ? "; --year gives its days a year" : "");
        }
    }
    return "";
}

}  // namespace

void check_time_readings(Layout& layout, const InferSample& sample, std::optional<int> year,
                         std::vector<std::string>* notes) {
    for (std::size_t i = 0; i < layout.arrays.size(); ++i) {
        if (!layout.arrays[i].time.any()) continue;
        std::string note = check_array(layout, i, sample, year);
        if (notes != nullptr && !note.empty()) notes->push_back(std::move(note));
    }
}

}  // namespace flysplit
