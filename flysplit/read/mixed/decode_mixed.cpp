// Line decoding by the layout, in one pass over the line's value texts: the ID, the values
// by their positions' kinds (integers for year, day and status words), the time, then the
// cells. Values that go to the tables as written also get their canonical text, so that a
// text writer copies them instead of formatting the double again.
#include "flysplit/read/mixed/decode_mixed.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "flysplit/text/decimal_text.hpp"
#include "flysplit/text/number_text.hpp"
#include "flysplit/read/mixed/time_rules.hpp"

namespace flysplit {

namespace {

constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
// The bits' texts, with room to be read kTextRoom characters from their start.
constexpr char kBitRoom[2][kTextRoom] = {"0", "1"};
constexpr std::string_view kBitText[2] = {{kBitRoom[0], 1}, {kBitRoom[1], 1}};

bool is_blank_line(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

std::string iso(const Instant& t) {
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

std::string shortest(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string count_of(std::size_t n) {
    return std::to_string(n);
}

}  // namespace

// What decoding one array needs, set up once: each position's kind and the storage of a
// line's numbers, cells and texts.
struct LineDecoder::Plan {
    // How the value at a position is read.
    enum Reading : std::uint8_t {
        any_number,
        integer,  // year, day, status words
        text,     // to the tables only as text, when no writer needs the values of such cells
    };

    Plan(const ArrayLayout& a, bool texts_suffice)
        : array(&a),
          columns(columns_of(a)),
          reading(static_cast<std::size_t>(a.values), texts_suffice ? text : any_number),
          numbers(static_cast<std::size_t>(a.values)),
          cells(columns.size(), kEmpty),
          sentinel(columns.size(), 0),
          texts(columns.size()),
          text_room(columns.size() * kDecimalTextMax),
          sentinels(a.sentinels.begin(),
                    a.sentinels.begin() + std::min<std::size_t>(a.sentinels.size(), 255)) {
        plan_steps();
        double floor = std::numeric_limits<double>::infinity();
        for (double v : sentinels) floor = std::min(floor, std::fabs(v));
        sentinel_floor = floor;
        sentinel_whole = floor < 1e18 ? static_cast<std::uint64_t>(floor) : UINT64_MAX;
        for (const Step& step : steps) {
            if (step.op == Step::scaled) reading[step.number] = any_number;
        }
        for (int p : {a.time.hhmm, a.time.seconds}) {
            if (p != 0) reading[p - 1] = any_number;
        }
        if (a.time.year) reading[a.time.year - 1] = integer;
        if (a.time.day) reading[a.time.day - 1] = integer;
        for (int p : a.status_positions) reading[p - 1] = integer;
    }

    void plan_steps() {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            const auto number = static_cast<std::uint32_t>(c.position - 1);
            if (c.kind == Column::status_bit && !steps.empty() && steps.back().op == Step::bits &&
                steps.back().number == number) {
                ++steps.back().run;
                continue;
            }
            const Step::Op op = c.kind == Column::status_bit                 ? Step::bits
                                : c.kind == Column::value && c.factor != 1.0 ? Step::scaled
                                                                             : Step::as_written;
            steps.push_back({static_cast<std::uint32_t>(i), number, 1, op,
                             op == Step::scaled ? c.factor : 1.0});
        }
    }
    const Number& number(int position) const {
        return numbers[static_cast<std::size_t>(position - 1)];
    }
    bool is_sentinel(double v) const { return sentinel_of(v) != 0; }
    // 0, or which of the array's sentinels `v` is (from 1).
    std::uint8_t sentinel_of(double v) const {
        if (!(std::fabs(v) >= sentinel_floor)) return 0;  // most values: smaller than any
        for (std::size_t i = 0; i < sentinels.size(); ++i) {
            if (v == sentinels[i]) return static_cast<std::uint8_t>(i + 1);
        }
        return 0;
    }
    // A pending number (Number::pending) whose text goes to the tables as it stands (or with
    // a 0 before its point) and whose integer part is below every sentinel's magnitude: no
    // need to read it further.
    bool text_suffices(const Number& n) const {
        return n.whole < sentinel_whole && (n.as_written || n.zero_first);
    }
    // A number's canonical text, kept in text_room at the place of cell i.
    std::string_view text_of(std::size_t i, const Number& n) {
        char* start = text_room.data() + i * kDecimalTextMax;
        char* end = n.zero_first ? write_zero_first(start, n)
                                 : write_decimal(start, n.negative, n.digits, n.exp10);
        return {start, static_cast<std::size_t>(end - start)};
    }

    const ArrayLayout* array;
    std::vector<Column> columns;
    std::vector<Reading> reading;  // per position
    std::vector<Number> numbers;   // per position, the current line's
    std::vector<double> cells;
    std::vector<std::uint8_t> sentinel;  // per cell: 0, or which sentinel it held
    std::vector<std::string_view> texts;
    std::vector<char> text_room;
    // How the cells are filled: per column, or per run of a status word's bit columns.
    struct Step {
        enum Op : std::uint8_t { as_written, scaled, bits };
        std::uint32_t cell = 0;    // the (first) cell
        std::uint32_t number = 0;  // its value's index in `numbers`
        std::uint32_t run = 1;     // bits: how many cells
        Op op = as_written;        // as written (factor 1, or the raw value), times its
                                   // factor, or the bits of a status word
        double factor = 1.0;
    };
    std::vector<Step> steps;
    std::vector<double> sentinels;     // the array's, as many as a cell can tell apart
    double sentinel_floor = 0;         // least |sentinel| (infinite without sentinels)
    std::uint64_t sentinel_whole = 0;  // its integer part (UINT64_MAX when huge)
    Instant time;
};

LineDecoder::LineDecoder(const Layout& layout, std::optional<int> year, bool texts_suffice)
    : layout_(layout),
      offset_seconds_(static_cast<std::int64_t>(std::llround(layout.utc_offset * 3600.0))) {
    plans_.reserve(layout.arrays.size());
    for (const ArrayLayout& a : layout.arrays) plans_.emplace_back(a, texts_suffice);
    clock_.year = year ? year : layout.year;
}

LineDecoder::~LineDecoder() = default;

// A NUL byte anywhere makes the line unreadable, whatever else is wrong with it. A NUL is
// no part of any number, so a line that holds one is rejected on its way or has it past
// its values: the check waits for that.
void LineDecoder::reject(LogKind k, std::string detail) {
    if (k != LogKind::unreadable && std::memchr(line_.data(), '\0', line_.size()) != nullptr) {
        k = LogKind::unreadable;
        detail = "a NUL byte in the line";
    }
    if (k == LogKind::unreadable) out_.id.reset();  // nothing of an unreadable line is read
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
    out_.extra_values.clear();
    // A rejected line has no cells: no views left from an earlier row.
    out_.cells = {};
    out_.texts = {};
    out_.sentinel = {};
    line_ = held_.hold(line);  // the texts of the row's cells are views into the copy
    FieldCursor values(line_, held_);
    Plan* plan = read_id(line_, values);
    if (plan == nullptr || !read_values(*plan, line_, values)) return out_;
    const bool timed = plan->array->time.any();
    if ((timed && !make_time(*plan, plan->time)) || !fill_cells(*plan)) return out_;
    note_extra_values(*plan, values);
    if (timed) advance_clock(*plan);
    out_.is_row = true;
    out_.array = static_cast<std::size_t>(plan - plans_.data());
    out_.time = clock_.latest ? &*clock_.latest : nullptr;
    out_.cells = plan->cells;
    out_.texts = plan->texts;
    out_.sentinel = plan->sentinel;
    return out_;
}

// The line's ID and the plan of its array; null when the line is rejected.
LineDecoder::Plan* LineDecoder::read_id(std::string_view line, FieldCursor& values) {
    if (values.done() || is_blank_line(line)) {
        reject(LogKind::bad_data, "blank line");
        return nullptr;
    }
    Number n;
    values.next_number(n);
    std::int32_t id = 0;
    if (n.form == Number::Form::empty) {
        reject(LogKind::bad_data, "no ID at the start of the line");
        return nullptr;
    }
    if (!as_int32(n, id)) {
        reject(LogKind::bad_data, "the ID is no integer");
        return nullptr;
    }
    out_.id = id;
    for (Plan& p : plans_) {
        if (p.array->id == id) return &p;
    }
    reject(LogKind::unknown_id, "ID " + std::to_string(id) + " is not in the layout");
    return nullptr;
}

// A slash anywhere among the values rejects the line: it once ended a line early, and what
// follows it would be lost. True when `text` (part of the line) holds one.
bool LineDecoder::reject_slash(std::string_view text) {
    if (std::memchr(text.data(), '/', text.size()) == nullptr) return false;
    fields_.scan(line_);
    reject(LogKind::bad_data, "a slash in value " + count_of(fields_.first_holding('/')));
    return true;
}

// Every value the array has, each a number of its position's kind; a slash rejects the line
// before any other fault of its values. A slash is no part of a number, so a value that
// holds one fails here, and only the text past the values needs a look of its own.
bool LineDecoder::read_values(Plan& plan, std::string_view line, FieldCursor& values) {
    const auto n = static_cast<std::size_t>(plan.array->values);
    std::size_t have = 0;
    for (; have < n && !values.done(); ++have) {
        Number& v = plan.numbers[have];
        const Plan::Reading reading = plan.reading[have];
        if (reading == Plan::text) {
            values.next_text(v);
        } else {
            values.next_number(v);
        }
        const bool integer = reading == Plan::integer;
        std::int32_t word = 0;
        if (v.form == Number::Form::empty || (integer ? as_int32(v, word) : v.is_number())) {
            continue;
        }
        if (reject_slash(line)) return false;
        reject(LogKind::bad_data, "value " + count_of(have + 1) +
                                      (v.form == Number::Form::too_large ? " is too large"
                                       : integer                         ? " is no integer"
                                                                         : " is no number"));
        return false;
    }
    if (reject_slash(have < n ? line : values.rest())) return false;
    if (have < n) {
        reject(LogKind::short_line, count_of(have) + " of " + count_of(n) + " values after the ID");
        return false;
    }
    if (std::memchr(values.rest().data(), '\0', values.rest().size()) != nullptr) {
        reject(LogKind::unreadable, "a NUL byte in the line");
        return false;
    }
    return true;
}

// Values past the array's count: the row keeps the first ones, the log says how many there
// were. Empty values past the count hold nothing and are no extra values.
void LineDecoder::note_extra_values(const Plan& plan, FieldCursor& values) {
    const auto n = static_cast<std::size_t>(plan.array->values);
    std::size_t found = n;
    for (std::size_t position = n + 1; !values.done(); ++position) {
        if (!values.next().empty()) found = position;
    }
    if (found > n) {
        out_.extra_values =
            count_of(found) + " values after the ID, " + count_of(n) + " in the layout";
    }
}

// The time field `f` at `pos`, when the field accepts it and it is no sentinel.
bool LineDecoder::accept_time_field(const Plan& plan, int pos, TimeField f) {
    const Number& n = plan.number(pos);
    const TimeVerdict verdict = judge_time_field(f, n);
    if (verdict == TimeVerdict::ok && !plan.is_sentinel(n.value)) return true;
    const std::string name(time_rule(f).name);
    if (verdict == TimeVerdict::bad_minutes) {
        int hour = 0, minute = 0;
        split_hhmm(n, hour, minute);
        reject(LogKind::bad_data,
               name + " " + shortest(n.value) + " has " + std::to_string(minute) + " minutes");
    } else {
        reject(LogKind::bad_data,
               name + " " + (n.is_number() ? shortest(n.value) : "empty") + " is out of range");
    }
    return false;
}

// Days since 1970-01-01 of `day` of `year`, computed once per run of rows of one day.
std::int64_t LineDecoder::day_number(int year, int day) {
    if (year != cached_year_ || day != cached_day_) {
        cached_year_ = year;
        cached_day_ = day;
        cached_day_number_ = days_from_civil(year, 1, 1) + day - 1;
    }
    return cached_day_number_;
}

// The line's time from its time fields; year and day come from earlier rows when the
// array lacks them, hhmm and seconds are 0 then.
bool LineDecoder::make_time(const Plan& plan, Instant& t) {
    const TimeFields& tf = plan.array->time;
    if (tf.year && !accept_time_field(plan, tf.year, TimeField::year)) return false;
    if (tf.day && !accept_time_field(plan, tf.day, TimeField::day)) return false;
    if (tf.hhmm && !accept_time_field(plan, tf.hhmm, TimeField::hhmm)) return false;
    if (tf.seconds && !accept_time_field(plan, tf.seconds, TimeField::seconds)) return false;
    const int year =
        tf.year ? static_cast<int>(plan.number(tf.year).value) : clock_.year.value_or(0);
    const int day = tf.day ? static_cast<int>(plan.number(tf.day).value) : clock_.day.value_or(0);
    if (year == 0 || day == 0) {
        reject(LogKind::no_year, year == 0 ? "no year known yet (give --year or year in the "
                                             "layout)"
                                           : "no day known yet");
        return false;
    }
    if (day > days_in_year(year)) {
        reject(LogKind::bad_data,
               "day " + std::to_string(day) + " is not a day of " + std::to_string(year));
        return false;
    }
    int hour = 0, minute = 0;
    if (tf.hhmm) split_hhmm(plan.number(tf.hhmm), hour, minute);
    const double seconds = tf.seconds ? plan.number(tf.seconds).value : 0.0;
    t = instant_at(day_number(year, day), hour, minute, seconds, offset_seconds_);
    return true;
}

void LineDecoder::advance_clock(const Plan& plan) {
    if (clock_.latest && plan.time < *clock_.latest) {
        out_.went_backwards = true;
        out_.detail = iso(plan.time) + " is before " + iso(*clock_.latest);
    }
    clock_.latest = plan.time;
    const TimeFields& tf = plan.array->time;
    if (tf.year) clock_.year = static_cast<int>(plan.number(tf.year).value);
    if (tf.day) clock_.day = static_cast<int>(plan.number(tf.day).value);
}

// The cells of a status word's run of bit columns: each bit as 0 or 1, all empty
// for an empty value or a sentinel (`which`); a negative word rejects the line.
bool LineDecoder::fill_bits(Plan& plan, std::uint32_t cell, std::uint32_t run, std::uint32_t number,
                            std::uint8_t which) {
    const Number& n = plan.numbers[number];
    const int first_bit = plan.columns[cell].bit;
    if (n.is_number() && which == 0 && n.value < 0) {
        reject(LogKind::bad_data, "status word " + shortest(n.value) + " at value " +
                                      count_of(std::size_t{number} + 1) + " is negative");
        return false;
    }
    const bool empty = !n.is_number() || which != 0;
    const auto word = empty ? 0 : static_cast<std::uint32_t>(static_cast<std::int32_t>(n.value));
    double* const cells = plan.cells.data() + cell;
    std::string_view* const texts = plan.texts.data() + cell;
    std::uint8_t* const sentinel = plan.sentinel.data() + cell;
    for (std::size_t k = 0; k < run; ++k) {
        const unsigned bit = (word >> (first_bit + static_cast<int>(k))) & 1U;
        cells[k] = empty ? kEmpty : bit;
        texts[k] = empty ? std::string_view() : kBitText[bit];
        sentinel[k] = which;
    }
    return true;
}

// Each column's cell: empty for empty values and sentinels, the value times its factor,
// the raw value, or a status bit. A value that goes to the table as written (factor 1)
// keeps its canonical text when its digits give it.
bool LineDecoder::fill_cells(Plan& plan) {
    // The plan's storage through local pointers: the compiler need not reload them after
    // each store into a cell.
    Number* const numbers = plan.numbers.data();
    double* const cells = plan.cells.data();
    std::uint8_t* const sentinel = plan.sentinel.data();
    std::string_view* const texts = plan.texts.data();
    for (const Plan::Step& step : plan.steps) {
        Number& n = numbers[step.number];
        if (n.pending && !plan.text_suffices(n)) n = read_number(n.text);
        // A byte store may alias anything: it comes after every read of the cell's number.
        const std::uint8_t which = n.is_number() && !n.pending ? plan.sentinel_of(n.value) : 0;
        if (step.op == Plan::Step::bits) {
            if (!fill_bits(plan, step.cell, step.run, step.number, which)) return false;
            continue;
        }
        const std::uint32_t i = step.cell;
        texts[i] = {};
        if (!n.is_number() || which != 0) {
            cells[i] = kEmpty;
        } else if (step.op == Plan::Step::as_written) {
            cells[i] = n.value;
            if (n.as_written) {
                texts[i] = n.text;
            } else if (n.decimal || n.zero_first) {
                texts[i] = plan.text_of(i, n);
            }
        } else {
            cells[i] = n.value * step.factor;
        }
        sentinel[i] = which;
    }
    return true;
}

}  // namespace flysplit
