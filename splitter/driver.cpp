// The run driver: start-up, the record loop over the CR10 file, and the end of run.
#include <stdexcept>
#include <string>

#include "recio/format/format.hpp"
#include "recio/run/command_line.hpp"
#include "recio/run/stop.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

bool is_calibrated_id(std::int32_t id) {
    return id >= 201 && id <= 204;
}

// An edition table whose value count does not fit the value list is a fault of the
// program, found before any file is touched.
void check_value_counts(const Edition& ed) {
    for (const IdRoute& r : ed.routes) {
        if (r.value_count < 0 || r.value_count > kMaxValues) {
            throw std::logic_error("value count " + std::to_string(r.value_count) + " of ID " +
                                   std::to_string(r.id) + " does not fit the value list");
        }
    }
}

// Splits one line read into the line buffer: its time stamp, its values on its data
// channel, the calibrated and status records of the IDs that have them.
LineOutcome SPLIT_LINE(RunState& st) {
    const Edition& ed = st.ed;
    st.record.reset(st.line.padded());
    if (ed.decode_time(st) != LineOutcome::done) return LineOutcome::bad_data;
    st.route = find_route(st, st.id);
    if (st.route == nullptr) {
        LOG_BAD_ID(st);
        return LineOutcome::done;
    }
    if (LineOutcome values = READ_VALUES(st); values != LineOutcome::done) return values;
    WRITE_DATA(st);
    if (ed.calibrates && is_calibrated_id(st.id)) WRITE_CALIBRATED(st);
    if (st.id == 205) {
        if (LineOutcome status = WRITE_STATUS(st); status != LineOutcome::done) return status;
    }
    st.prev_id = st.id;
    return LineOutcome::done;
}

}  // namespace

RunState::RunState(const Edition& e)
    : ed(e),
      stem(e.stem_length),
      cr10_name(e.cr10_name_length),
      routes(e.routes),
      data_format(e.data_format),
      status_format(e.status_format),
      neg_format(e.neg_format) {
    check_value_counts(e);
    value_items.reserve(kMaxValues + 1);
    value_items.emplace_back(id);
    for (double& v : values) value_items.emplace_back(v);
}

void run_splitter(const Edition& ed, int argc, const char* const* argv) {
    recio::answer_command_line(argc, argv, ed.help);
    static const recio::Format line_format("(A)");
    RunState st(ed);

    ed.read_control(st);
    if (ed.calibrates) READ_CALFACS(st);
    OPEN_CR10(st);
    OPEN_SPLIT_SET(st);

    bool short_line = false;
    for (;;) {
        ++st.line_no;
        recio::Outcome read =
            recio::FORMAT_READ(kCr10Channel, line_format, {st.line}, recio::kEndErrBranches);
        if (read == recio::Outcome::end) break;
        if (read == recio::Outcome::error) {
            LOG_UNREADABLE(st);
            continue;
        }
        LineOutcome line = SPLIT_LINE(st);
        if (line == LineOutcome::bad_data) LOG_BAD_DATA(st);
        if (line == LineOutcome::short_line) {
            short_line = true;
            break;
        }
    }

    RUN_SUMMARY(st, short_line);
    NOTE_EARLY_END(st, short_line);
    CLOSE_SPLIT_SET(st);
    recio::FINAL_STOP("0");
}

}  // namespace splitter
