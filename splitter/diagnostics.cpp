// Diagnostics: the logs of unreadable lines, bad data and bad IDs, and the run summary.
#include "recio/channel.hpp"
#include "recio/format.hpp"
#include "recio/free_field.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

const recio::Format& whole_line() {
    static const recio::Format f("(A)");
    return f;
}

}  // namespace

void log_unreadable(RunState& st) {
    recio::free_write(kUChannel, {" unreadable record", st.line_no});
    if (st.ed.unreadable_on_console) {
        recio::free_write(recio::kConsole, {" unreadable record", st.line_no});
    }
    ++st.bad_data_count;
}

void log_bad_data(RunState& st) {
    recio::format_write(kUChannel, whole_line(), {st.line});
    recio::free_write(kUChannel, {" record #", st.line_no});
    ++st.bad_data_count;
}

void log_bad_id(RunState& st) {
    recio::format_write(kErrChannel, whole_line(), {st.line});
    if (st.ed.bad_id_line_number) recio::free_write(kUChannel, {" record #", st.line_no});
    ++st.bad_id_count;
}

void run_summary(RunState& st, bool short_line) {
    using recio::kConsole;
    if (short_line) recio::free_write(kConsole, {"end of file, unit 12"});
    std::int32_t lines_read = short_line ? st.line_no : st.line_no - 1;
    recio::free_write(kConsole, {st.ed.exit_text, lines_read});
    recio::free_write(kConsole,
                      {"bad rec ID=", st.bad_id_count, "; bad data fields=", st.bad_data_count});
    if (st.neg_count == 0) {
        recio::free_write(kConsole, {"There were", st.neg_count, " neg. time intervals"});
    } else {
        recio::free_write(kConsole, {"WARNING, there were", st.neg_count, " neg. time intervals"});
    }
}

}  // namespace splitter
