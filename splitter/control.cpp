// Start-up reads of the control file `infile` (the calibrating and basic editions; the
// flight-dated edition reads its own in edition_dated.cpp), and the CR10 open.
#include "recio/channel.hpp"
#include "recio/format.hpp"
#include "recio/free_field.hpp"
#include "recio/warning.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

const recio::Format& a10() {
    static const recio::Format f("(A10)");
    return f;
}
const recio::Format& a11() {
    static const recio::Format f("(A11)");
    return f;
}

// Reads the next control line into the name field `field`, as (A<length>) does, and
// warns when the line goes on past the field: the name used is then cut.
void read_name(recio::TextField& field, std::string_view what) {
    static const recio::Format whole_line("(A)");
    static recio::TextField line(recio::kDefaultRecordLength);
    recio::FORMAT_READ(kControlChannel, whole_line, {line});
    recio::assign_name(field, line.view(), what);
}

}  // namespace

void open_control() {
    recio::OPEN_CHANNEL(kControlChannel, "infile", {.status = "old"});
}

void read_stem_and_input(RunState& st) {
    recio::FORMAT_READ(kControlChannel, a10(), {st.first_line});
    recio::FORMAT_READ(kControlChannel, a11(), {st.stem});
    read_name(st.cr10_name, "control file's CR10 file name");
    recio::FREE_WRITE(recio::kConsole, {"Input data file is: ", st.cr10_name});
}

void read_out_path(RunState& st) {
    read_name(st.out_path, "control file's output path");
}

void calibrating::READ_CONTROL(RunState& st) {
    open_control();
    read_stem_and_input(st);
    read_out_path(st);
    recio::FREE_WRITE(recio::kConsole, {"Output Path = ", st.out_path});
    auto& n = st.cal_names;
    for (std::size_t k = 0; k < n.size(); ++k) {
        read_name(n[k], "control file's calibration file name " + std::to_string(k + 1));
    }
    recio::FREE_WRITE(recio::kConsole,
                      {n[0].trimmed(), n[1].trimmed(), n[2].trimmed(), n[3].trimmed()});
}

void basic::READ_CONTROL(RunState& st) {
    open_control();
    read_name(st.cr10_name, "control file's CR10 file name");
    // The flight stem is cut from the CR10 file name: characters 2 to 7 as they stand.
    st.stem.assign(st.cr10_name.view().substr(1, st.stem.size()));
    recio::FREE_WRITE(recio::kConsole, {"Input data file is: ", st.cr10_name});
}

void OPEN_CR10(const RunState& st) {
    recio::OpenAttrs attrs{.status = "OLD", .record_length = 512, .access = "sequential"};
    if (st.ed.cr10_read_only) attrs.action = "read";
    recio::OPEN_CHANNEL(kCr10Channel, st.cr10_name.view(), attrs);
    if (recio::cr_line_ends_only(kCr10Channel)) {
        recio::warn("the CR10 file " + std::string(recio::trim_blanks(st.cr10_name.view())) +
                    " seems to use carriage returns alone as line ends: it is read as one long "
                    "line");
    }
}

}  // namespace splitter
