// Diagnostics: the logs of unreadable lines, bad data and bad IDs, and the run summary.
#include "recio/channel/channel.hpp"
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

// A format that writes the whole line buffer as one A edit; the function-local static is built on
// first use, and both logs that copy an offending line share it.
const recio::Format& whole_line() {
    static const recio::Format f("(A)");
    return f;
}

}  // namespace

// Unreadable lines go into bad_data_count, the same counter as LOG_BAD_DATA, so the summary's "bad
// data fields" figure covers both kinds.
void LOG_UNREADABLE(RunState& st) {
    recio::FREE_WRITE(kUChannel, {" unreadable record", st.line_no});
    if (st.ed.unreadable_on_console) {
        recio::FREE_WRITE(recio::kConsole, {" unreadable record", st.line_no});
    }
    ++st.bad_data_count;
}

void LOG_BAD_DATA(RunState& st) {
    recio::FORMAT_WRITE(kUChannel, whole_line(), {st.line});
    recio::FREE_WRITE(kUChannel, {" record #", st.line_no});
    ++st.bad_data_count;
}

// The whole line goes to the ERR file; its number goes to the U file only in editions that set
// bad_id_line_number.
void LOG_BAD_ID(RunState& st) {
    recio::FORMAT_WRITE(kErrChannel, whole_line(), {st.line});
    if (st.ed.bad_id_line_number) recio::FREE_WRITE(kUChannel, {" record #", st.line_no});
    ++st.bad_id_count;
}

void RUN_SUMMARY(const RunState& st, bool short_line) {
    using recio::kConsole;
    if (short_line) recio::FREE_WRITE(kConsole, {"end of file, unit 12"});
    // The driver steps line_no before each read, so at end of file the last step counted a read
    // that found nothing and is taken back: ten lines then end of file leave line_no at 11 and
    // report 10. A short line ends the run on a line that was read, so it counts.
    std::int32_t lines_read = short_line ? st.line_no : st.line_no - 1;
    recio::FREE_WRITE(kConsole, {st.ed.exit_text, lines_read});
    recio::FREE_WRITE(kConsole,
                      {"bad rec ID=", st.bad_id_count, "; bad data fields=", st.bad_data_count});
    // Zero backward steps get the plain wording; any other count gets the WARNING prefix.
    if (st.neg_count == 0) {
        recio::FREE_WRITE(kConsole, {"There were", st.neg_count, " neg. time intervals"});
    } else {
        recio::FREE_WRITE(kConsole, {"WARNING, there were", st.neg_count, " neg. time intervals"});
    }
}

}  // namespace splitter
