// Start-up reads of the control file `infile`, one way per edition, and the CR10 open.
#include "recio/channel.hpp"
#include "recio/format.hpp"
#include "recio/free_field.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

// The last flight date whose status record lines hold 12 values; later flights write 14.
constexpr std::int32_t kLastTwelveValueFlight = 20080424;
constexpr int kStatusDataEntry = 7;  // nummit entry of ID 205 in the flight-dated edition

void open_control() {
    recio::OPEN_CHANNEL(kControlChannel, "infile", {.status = "old"});
}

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

// Lines 1 to 3 of the control file, and the echo of the CR10 file name.
void read_stem_and_input(RunState& st) {
    recio::FORMAT_READ(kControlChannel, a10(), {st.first_line});
    recio::FORMAT_READ(kControlChannel, a11(), {st.stem});
    recio::FORMAT_READ(kControlChannel, a50(), {st.cr10_name});
    recio::FREE_WRITE(recio::kConsole, {"Input data file is: ", st.cr10_name});
}

}  // namespace

void calibrating::READ_CONTROL(RunState& st) {
    open_control();
    read_stem_and_input(st);
    recio::FORMAT_READ(kControlChannel, a50(), {st.out_path});
    recio::FREE_WRITE(recio::kConsole, {"Output Path = ", st.out_path});
    auto& n = st.cal_names;
    recio::FORMAT_READ(kControlChannel, a50(), {n[0], n[1], n[2], n[3]});
    recio::FREE_WRITE(recio::kConsole,
                      {n[0].trimmed(), n[1].trimmed(), n[2].trimmed(), n[3].trimmed()});
}

void dated::READ_CONTROL(RunState& st) {
    static const recio::Format i8("(I8)");
    open_control();
    read_stem_and_input(st);
    recio::FORMAT_READ(kControlChannel, a50(), {st.out_path});
    recio::CLOSE_CHANNEL(kControlChannel);
    recio::FREE_WRITE(recio::kConsole, {"Output Path = ", st.out_path});
    st.flight_date.assign(st.stem.view().substr(0, st.flight_date.size()));
    recio::FORMAT_READ(st.flight_date.view(), i8, {st.iflt});
    if (st.iflt <= kLastTwelveValueFlight) st.nummit[kStatusDataEntry - 1] = 12;
    recio::FREE_WRITE(recio::kConsole,
                      {"iflt=", st.iflt, " nummit(7)=", st.nummit[kStatusDataEntry - 1]});
    recio::FREE_WRITE(recio::kConsole, {"input file for CR10 data=", st.cr10_name});
}

void basic::READ_CONTROL(RunState& st) {
    static const recio::Format a24("(A24)");
    open_control();
    recio::FORMAT_READ(kControlChannel, a24, {st.cr10_name});
    // The flight stem is cut from the CR10 file name: characters 2 to 7 as they stand.
    st.stem.assign(st.cr10_name.view().substr(1, st.stem.size()));
    recio::FREE_WRITE(recio::kConsole, {"Input data file is: ", st.cr10_name});
}

void OPEN_CR10(RunState& st) {
    recio::OpenSpec attrs{.status = "OLD", .record_length = 512, .access = "sequential"};
    if (st.ed.cr10_read_only) attrs.action = "read";
    recio::OPEN_CHANNEL(kCr10Channel, st.cr10_name.view(), attrs);
}

}  // namespace splitter
