// Record decoding: the ID and time fields of a CR10 line, the time stamp, the check for
// time going backwards, and the value list of the line's data channel.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "splitter/line_decode.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;

bool carries_time(std::int32_t id) {
    return id == 100 || id == 200 || id == 201;
}
bool fixes_reference(std::int32_t id) {
    return id == 100 || id == 201;
}

// Reads the ID, then, for the IDs that carry them, the time fields. False on bad data.
bool read_id_and_time(RunState& st, bool id_200_timed) {
    recio::FreeRecord& line = st.record;
    if (!read_line_id(line, st.id)) return false;
    recio::Outcome o = recio::Outcome::done;
    if (st.id == 100 || (st.id == 200 && id_200_timed)) {
        o = recio::FREE_READ(line, {st.id, st.year, st.day, st.hhmm, st.seconds},
                             recio::kErrBranch);
    } else if (st.id == 201) {
        o = recio::FREE_READ(line, {st.id, st.day, st.hhmm, st.seconds}, recio::kErrBranch);
    }
    return o == recio::Outcome::done;
}

// The hour and minute of the line's hhmm. False when the hour cannot be held in a 4-byte
// integer.
bool set_hour_minute(RunState& st) {
    return split_hhmm(st.hhmm, st.hour, st.minute);
}

double time_of_day(const RunState& st) {
    return static_cast<double>(st.hour) * 3600.0 + st.minute * 60.0 + st.seconds;
}

// Logs a time stamp that went backwards in the N file, then moves the previous time on.
void check_interval(RunState& st) {
    if (st.time < st.prev_time) {
        recio::FORMAT_WRITE(kNChannel, st.neg_format,
                            {st.line_no, st.time, st.prev_time, st.id, st.prev_id});
        ++st.neg_count;
    }
    st.prev_time = st.time;
}

}  // namespace

LineOutcome DECODE_TIME(RunState& st) {
    if (!read_id_and_time(st, true)) return LineOutcome::bad_data;
    if (carries_time(st.id) && !set_hour_minute(st)) return LineOutcome::bad_data;
    if (st.first_record) st.ref_day = st.day;
    std::int64_t day_seconds = (static_cast<std::int64_t>(st.day) - st.ref_day) *
                               static_cast<std::int64_t>(kSecondsPerDay);
    st.time = time_of_day(st) + static_cast<double>(day_seconds);
    if (fixes_reference(st.id)) st.first_record = false;
    check_interval(st);
    return LineOutcome::done;
}

LineOutcome basic::DECODE_TIME(RunState& st) {
    if (!read_id_and_time(st, false)) return LineOutcome::bad_data;
    if (fixes_reference(st.id) && !set_hour_minute(st)) return LineOutcome::bad_data;
    // One midnight roll-over: a time of day before that of the first timed line is
    // taken as the next day's.
    if (!st.first_record && time_of_day(st) < st.start_of_day) st.hour += 24;
    st.time = time_of_day(st);
    if (st.first_record) st.start_of_day = st.time;
    if (fixes_reference(st.id)) st.first_record = false;
    check_interval(st);
    return LineOutcome::done;
}

const IdRoute* find_route(const RunState& st, std::int32_t id) {
    for (const IdRoute& r : st.routes) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

IdRoute& route_of(RunState& st, std::int32_t id) {
    for (IdRoute& r : st.routes) {
        if (r.id == id) return r;
    }
    throw std::logic_error("the edition has no route for ID " + std::to_string(id));
}

LineOutcome READ_VALUES(RunState& st) {
    const auto n = static_cast<std::size_t>(st.route->value_count);
    std::span<const recio::InItem> items(st.value_items.data(), n + 1);
    return read_line_values(st.record, items);
}

}  // namespace splitter
