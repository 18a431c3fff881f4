// NOTE_EARLY_END: a note on standard error when a run leaves part of the CR10 file
// unsplit: it ended at a line too short for its ID with lines after it never read, or no
// line had an ID of this edition. The console and the files stay as they are.
#include <cstdint>
#include <string>
#include <string_view>

#include "recio/channel/channel.hpp"
#include "recio/run/command_line.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

// Lines of the CR10 file after the one read last.
std::int64_t count_unread_lines() {
    std::int64_t n = 0;
    std::string_view line;
    while (recio::read_record(kCr10Channel, line) == recio::Outcome::done) ++n;
    return n;
}

}  // namespace

void NOTE_EARLY_END(const RunState& st, bool short_line) {
    const std::string_view program = st.ed.help.name;
    if (short_line) {
        const std::int64_t unread = count_unread_lines();
        if (unread == 0) return;
        const std::string left = unread == 1
                                     ? "1 line after it was not read"
                                     : std::to_string(unread) + " lines after it were not read";
        recio::write_note(program, "the run ended at line " + std::to_string(st.line_no) +
                                       ", which holds fewer values than ID " +
                                       std::to_string(st.id) + " needs; " + left);
        return;
    }
    const std::int32_t lines_read = st.line_no - 1;
    if (lines_read > 0 && st.bad_id_count == lines_read) {
        recio::write_note(program, "no line had an ID of this edition: all " +
                                       std::to_string(lines_read) +
                                       " lines went to the ERR file; flysplit splits the "
                                       "files of other loggers (flysplit --help)");
    }
}

}  // namespace splitter
