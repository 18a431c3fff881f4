// Line decoding by the layout, on the splitter's shared line decoding: the ID and the value
// list read by free-field input, hhmm split as the editions split it, status bits as the
// editions expand them.
#include "flysplit/read/decode_mixed.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "splitter/line_decode.hpp"

namespace flysplit {

namespace {

// An integer item that the read left alone (a null value such as ",,") keeps this.
constexpr std::int32_t kNullInt = std::numeric_limits<std::int32_t>::min();
// NaN marks a value the read left empty. Every test uses std::isnan, since NaN compares unequal to
// everything, kEmpty included.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// An empty line counts as blank too, since find_first_not_of on an empty view gives npos. This
// only picks the message for a line without an ID.
bool is_blank_line(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

std::string iso(const Instant& t) {
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

// std::to_chars without a precision writes the shortest text that reads back as `v`, such as
// "12.5" or "2400". 32 chars hold any double.
std::string shortest(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

// What decoding one array needs, set up once: the item list of the free-field read (the ID,
// then one item per position, integers for year, day and status words) and its storage.
struct LineDecoder::Plan {
    // The items are bound to the elements of reals and ints, which the read fills in place, so
    // these vectors are never resized after this. Example: 5 values, year at 1, day at 2, status
    // word at 5 give the items ID(int), int, int, real, real, int.
    explicit Plan(const ArrayLayout& a)
        : array(&a),
          columns(columns_of(a)),
          reals(static_cast<std::size_t>(a.values), kEmpty),
          ints(static_cast<std::size_t>(a.values) + 1, kNullInt),
          integer(static_cast<std::size_t>(a.values), 0),
          cells(columns.size(), kEmpty),
          sentinel(columns.size(), 0) {
        // Time and status positions count from 1, and 0 means the array has no such field.
        if (a.time.year) integer[a.time.year - 1] = 1;
        if (a.time.day) integer[a.time.day - 1] = 1;
        for (int p : a.status_positions) integer[p - 1] = 1;
        items.reserve(reals.size() + 1);
        items.emplace_back(ints.back());  // the ID
        for (std::size_t i = 0; i < reals.size(); ++i) {
            if (integer[i]) {
                items.emplace_back(ints[i]);
            } else {
                items.emplace_back(reals[i]);
            }
        }
    }

    // The value at `position` (from 1) as a real; NaN when the read left it empty.
    double value(int position) const {
        // `position` must lie in 1..values; the index is position - 1.
        std::size_t i = static_cast<std::size_t>(position - 1);
        if (!integer[i]) return reals[i];
        // An integer slot still holding kNullInt was not assigned by the read, so it reads as
        // empty like an unassigned real.
        return ints[i] == kNullInt ? kEmpty : static_cast<double>(ints[i]);
    }
    bool is_sentinel(double v) const { return sentinel_of(v) != 0; }
    // 0, or which of the array's sentinels `v` is (from 1).
    std::uint8_t sentinel_of(double v) const {
        const std::vector<double>& s = array->sentinels;
        // At most 255 sentinels can be told apart, since 0 means none and the index must fit a
        // byte. The first match wins, so a duplicated sentinel reports its earlier place.
        for (std::size_t i = 0; i < s.size() && i < 255; ++i) {
            if (v == s[i]) return static_cast<std::uint8_t>(i + 1);
        }
        return 0;
    }

    const ArrayLayout* array;
    std::vector<Column> columns;
    std::vector<double> reals;
    std::vector<std::int32_t> ints;  // the last one is the ID
    std::vector<char> integer;
    std::vector<recio::InItem> items;
    std::vector<double> cells;
    std::vector<std::uint8_t> sentinel;  // per cell: 0, or which sentinel it held
    Instant time;
};

// utc_offset is in hours, rounded to whole seconds: -5.5 gives -19800. A given year takes
// precedence over the layout's year.
LineDecoder::LineDecoder(const Layout& layout, std::optional<int> year)
    : layout_(layout),
      offset_seconds_(static_cast<std::int64_t>(std::llround(layout.utc_offset * 3600.0))) {
    plans_.reserve(layout.arrays.size());
    for (const ArrayLayout& a : layout.arrays) plans_.emplace_back(a);
    clock_.year = year ? year : layout.year;
}

LineDecoder::~LineDecoder() = default;

void LineDecoder::reject(LogKind k, std::string detail) {
    out_.is_row = false;
    out_.kind = k;
    out_.detail = std::move(detail);
}

const Decoded& LineDecoder::decode(std::string_view line) {
    out_.is_row = false;
    out_.id.reset();
    out_.time = nullptr;
    out_.went_backwards = false;
    out_.detail.clear();
    // A NUL is refused before any read, so no field text can contain one.
    if (std::memchr(line.data(), '\0', line.size()) != nullptr) {
        reject(LogKind::unreadable, "a NUL byte in the line");
        return out_;
    }
    // A line that starts with a null value or a slash leaves the ID unread.
    std::int32_t id = kNullInt;
    // read_line_id fails when the ID is no integer. It succeeds with `id` still kNullInt when
    // nothing was read. A blank line is named first either way.
    if (!splitter::read_line_id(line, id) || id == kNullInt) {
        reject(LogKind::bad_data, is_blank_line(line) ? "blank line"
                                  : id == kNullInt    ? "no ID at the start of the line"
                                                      : "the ID is no integer");
        return out_;
    }
    out_.id = id;
    std::size_t k = 0;
    while (k < plans_.size() && plans_[k].array->id != id) ++k;
    if (k == plans_.size()) {
        reject(LogKind::unknown_id, "ID " + std::to_string(id) + " is not in the layout");
        return out_;
    }
    Plan& plan = plans_[k];
    const bool timed = plan.array->time.any();
    // The order matters: the time needs the values, and the cells come last. Each step that fails
    // has already called reject, so out_ goes back as it stands, with is_row false.
    if (!read_values(plan, line) || (timed && !make_time(plan, plan.time)) || !fill_cells(plan)) {
        return out_;
    }
    if (timed) {
        // A time earlier than the latest is flagged, but the row still goes out, and `latest`
        // moves back to it.
        if (clock_.latest && plan.time < *clock_.latest) {
            out_.went_backwards = true;
            out_.detail = iso(plan.time) + " is before " + iso(*clock_.latest);
        }
        clock_.latest = plan.time;
        const TimeFields& tf = plan.array->time;
        // make_time already checked year and day for range and sentinels. They are kept for later
        // rows of arrays that have no year or day field.
        if (tf.year) clock_.year = static_cast<int>(plan.value(tf.year));
        if (tf.day) clock_.day = static_cast<int>(plan.value(tf.day));
    }
    out_.is_row = true;
    out_.array = k;
    // An untimed array's row carries the latest time of an earlier timed row, or null when there
    // was none yet.
    out_.time = clock_.latest ? &*clock_.latest : nullptr;
    out_.cells = plan.cells;
    out_.sentinel = plan.sentinel;
    return out_;
}

bool LineDecoder::read_values(Plan& plan, std::string_view line) {
    // The read leaves unassigned items as they were, so each slot is reset first. The ID's slot at
    // the end of ints is left alone.
    std::fill(plan.reals.begin(), plan.reals.end(), kEmpty);
    std::fill(plan.ints.begin(), plan.ints.end() - 1, kNullInt);
    switch (splitter::read_line_values(line, plan.items)) {
        case splitter::LineOutcome::done:
            return true;
        case splitter::LineOutcome::short_line: {
            // `have` is the last filled position counted from the end. Example: 6 values expected,
            // 4 given, gives "4 of 6 values after the ID".
            int n = plan.array->values;
            int have = n;
            while (have > 0 && std::isnan(plan.value(have))) --have;
            reject(LogKind::short_line,
                   std::to_string(have) + " of " + std::to_string(n) + " values after the ID");
            return false;
        }
        default: {
            // The first empty position is taken as the value the read stopped at. If all before it
            // are filled, p stops at the last position.
            int p = 1;
            while (p < plan.array->values && !std::isnan(plan.value(p))) ++p;
            reject(LogKind::bad_data, "value " + std::to_string(p) + " is no " +
                                          (plan.integer[p - 1] ? "integer" : "number"));
            return false;
        }
    }
}

// The line's time from its time fields; year and day come from earlier rows when the
// array lacks them, hhmm and seconds are 0 then.
bool LineDecoder::make_time(const Plan& plan, Instant& t) {
    const TimeFields& tf = plan.array->time;
    // The check rejects NaN, a sentinel, or a value outside [lo, hi]. Fractions pass, and the
    // casts below truncate them: a day of 12.7 becomes 12.
    auto field = [&](int pos, const char* name, double lo, double hi, double& v) {
        v = plan.value(pos);
        if (std::isnan(v) || plan.is_sentinel(v) || !(v >= lo && v <= hi)) {
            reject(LogKind::bad_data, std::string(name) + " " +
                                          (std::isnan(v) ? "empty" : shortest(v)) +
                                          " is out of range");
            return false;
        }
        return true;
    };
    // 0 means unknown here. Every field's range starts at 1 for year and day, so a field never
    // yields 0.
    double year = clock_.year.value_or(0), day = clock_.day.value_or(0), hhmm = 0, seconds = 0;
    if (tf.year && !field(tf.year, "year", 1, 9999, year)) return false;
    if (tf.day && !field(tf.day, "day", 1, 366, day)) return false;
    if (tf.hhmm && !field(tf.hhmm, "hhmm", 0, 2400, hhmm)) return false;
    if (tf.seconds && !field(tf.seconds, "seconds", 0, 59.999999999, seconds)) return false;
    if (year == 0 || day == 0) {
        reject(LogKind::no_year, year == 0 ? "no year known yet (give --year or year in the "
                                             "layout)"
                                           : "no day known yet");
        return false;
    }
    const int y = static_cast<int>(year);
    // Catches day 366 in a year that is not a leap year.
    if (day > days_in_year(y)) {
        reject(LogKind::bad_data, "day " + shortest(day) + " is not a day of " + std::to_string(y));
        return false;
    }
    std::int64_t hour = 0;
    std::int32_t minute = 0;
    splitter::split_hhmm(hhmm, hour, minute);
    // A value such as 1275 is inside 0..2400, but its split gives 75 minutes.
    if (minute >= 60) {
        reject(LogKind::bad_data,
               "hhmm " + shortest(hhmm) + " has " + std::to_string(minute) + " minutes");
        return false;
    }
    t = calendar_instant(y, static_cast<int>(day), static_cast<int>(hour), minute, seconds,
                         offset_seconds_);
    return true;
}

bool LineDecoder::fill_cells(Plan& plan) {
    for (std::size_t i = 0; i < plan.columns.size(); ++i) {
        const Column& c = plan.columns[i];
        double v = plan.value(c.position);
        // Sentinels are matched on the value as read, before any factor. Empty and sentinel cells
        // are both NaN, and the sentinel index tells them apart.
        plan.sentinel[i] = std::isnan(v) ? 0 : plan.sentinel_of(v);
        if (std::isnan(v) || plan.sentinel[i] != 0) {
            plan.cells[i] = kEmpty;
        } else if (c.kind == Column::value) {
            plan.cells[i] = v * c.factor;
        } else if (c.kind == Column::raw) {
            plan.cells[i] = v;
        } else if (v < 0) {
            reject(LogKind::bad_data, "status word " + shortest(v) + " at value " +
                                          std::to_string(c.position) + " is negative");
            return false;
        } else {
            std::int32_t word = static_cast<std::int32_t>(v);
            // status_bit takes the bit counted from 1, while c.bit counts from 0.
            plan.cells[i] = splitter::status_bit(word, c.bit + 1);
        }
    }
    return true;
}

}  // namespace flysplit
