// The run driver: start-up, the record loop over the CR10 file, and the end of run.
#include "recio/command_line.hpp"
#include "recio/format.hpp"
#include "recio/stop.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

const IdRoute* route_of(const Edition& ed, std::int32_t id) {
    for (const IdRoute& r : ed.routes) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

bool is_calibrated_id(std::int32_t id) {
    return id >= 201 && id <= 204;
}

}  // namespace

RunState::RunState(const Edition& e)
    : ed(e),
      stem(e.stem_length),
      cr10_name(e.cr10_name_length),
      nummit(e.nummit),
      data_format(e.data_format),
      status_format(e.status_format),
      neg_format(e.neg_format) {
    value_items.reserve(kMaxValues + 1);
    value_items.emplace_back(id);
    for (double& v : values) value_items.emplace_back(v);
    out_items.reserve(64);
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
        st.record = st.line.trimmed();
        if (ed.decode_time(st) != Outcome::done) {
            LOG_BAD_DATA(st);
            continue;
        }
        const IdRoute* route = route_of(ed, st.id);
        if (route == nullptr) {
            LOG_BAD_ID(st);
            continue;
        }
        st.data_channel = route->data_channel;
        Outcome values = READ_VALUES(st);
        if (values == Outcome::bad_data) {
            LOG_BAD_DATA(st);
            continue;
        }
        if (values == Outcome::short_line) {
            short_line = true;
            break;
        }
        WRITE_DATA(st);
        if (ed.calibrates && is_calibrated_id(st.id)) WRITE_CALIBRATED(st);
        if (st.id == 205) {
            Outcome status = WRITE_STATUS(st);
            if (status == Outcome::bad_data) {
                LOG_BAD_DATA(st);
                continue;
            }
            if (status == Outcome::short_line) {
                short_line = true;
                break;
            }
        }
        st.prev_id = st.id;
    }

    RUN_SUMMARY(st, short_line);
    CLOSE_SPLIT_SET(st);
    recio::FINAL_STOP("0");
}

}  // namespace splitter
