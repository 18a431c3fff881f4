// Start-up reads of the control file `infile` (the calibrating and basic editions; the
// flight-dated edition reads its own in edition_dated.cpp), and the CR10 open.
#include "recio/channel.hpp"
#include "recio/format.hpp"
#include "recio/free_field.hpp"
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
const recio::Format& a50() {
    static const recio::Format f("(A50)");
    return f;
}

}  // namespace

void open_control() {
    recio::OPEN_CHANNEL(kControlChannel, "infile", {.status = "old"});
}

void read_stem_and_input(RunState& st) {
    recio::FORMAT_READ(kControlChannel, a10(), {st.first_line});
    recio::FORMAT_READ(kControlChannel, a11(), {st.stem});
    recio::FORMAT_READ(kControlChannel, a50(), {st.cr10_name});
    recio::FREE_WRITE(recio::kConsole, {"Input data file is: ", st.cr10_name});
}

void read_out_path(RunState& st) {
    recio::FORMAT_READ(kControlChannel, a50(), {st.out_path});
}

void calibrating::READ_CONTROL(RunState& st) {
    open_control();
    read_stem_and_input(st);
    read_out_path(st);
    recio::FREE_WRITE(recio::kConsole, {"Output Path = ", st.out_path});
    auto& n = st.cal_names;
    recio::FORMAT_READ(kControlChannel, a50(), {n[0], n[1], n[2], n[3]});
    recio::FREE_WRITE(recio::kConsole,
                      {n[0].trimmed(), n[1].trimmed(), n[2].trimmed(), n[3].trimmed()});
}

void basic::READ_CONTROL(RunState& st) {
    static const recio::Format a24("(A24)");
    open_control();
    recio::FORMAT_READ(kControlChannel, a24, {st.cr10_name});
    // The flight stem is cut from the CR10 file name: characters 2 to 7 as they stand.
    st.stem.assign(st.cr10_name.view().substr(1, st.stem.size()));
    recio::FREE_WRITE(recio::kConsole, {"Input data file is: ", st.cr10_name});
}

void OPEN_CR10(const RunState& st) {
    recio::OpenAttrs attrs{.status = "OLD", .record_length = 512, .access = "sequential"};
    if (st.ed.cr10_read_only) attrs.action = "read";
    recio::OPEN_CHANNEL(kCr10Channel, st.cr10_name.view(), attrs);
}

}  // namespace splitter
