// The flight-dated edition of flysort: the calibrating edition less calibration, with four
// control lines and the flight date, ID 400 on a file of its own and the STS file on
// channel 36; twelve output files. The flight date sets the value count of ID 205.
#include "recio/channel.hpp"
#include "recio/format.hpp"
#include "recio/free_field.hpp"
#include "splitter/formats.hpp"
#include "splitter/help_texts.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

// The last flight date whose ID 205 lines hold 12 values; later flights hold 14.
constexpr std::int32_t kLastTwelveValueFlight = 20080424;
constexpr std::int32_t kStatusDataId = 205;

}  // namespace

// Lines 1 to 4 of the control file; the flight date is the first 8 characters of the stem.
void dated::READ_CONTROL(RunState& st) {
    static const recio::Format i8("(I8)");
    open_control();
    read_stem_and_input(st);
    read_out_path(st);
    recio::CLOSE_CHANNEL(kControlChannel);
    recio::FREE_WRITE(recio::kConsole, {"Output Path = ", st.out_path});
    st.flight_date.assign(st.stem.view().substr(0, st.flight_date.size()));
    recio::FORMAT_READ(st.flight_date.view(), i8, {st.iflt});
    IdRoute& status = route_of(st, kStatusDataId);
    if (st.iflt <= kLastTwelveValueFlight) status.value_count = 12;
    // "nummit(7)": the value count of ID 205, seventh of the edition's value counts.
    recio::FREE_WRITE(recio::kConsole, {"iflt=", st.iflt, " nummit(7)=", status.value_count});
    recio::FREE_WRITE(recio::kConsole, {"input file for CR10 data=", st.cr10_name});
}

const Edition& dated_edition() {
    using namespace formats;
    static const Edition e = [] {
        Edition d = calibrating_edition();
        d.help = {"flysort_dated", kDatedHelp};
        d.read_control = dated::READ_CONTROL;
        d.routes = {{100, 20, 4},  {200, 21, 4},  {201, 22, 19},           {202, 23, 16},
                    {203, 24, 16}, {204, 25, 16}, {kStatusDataId, 26, 14}, {400, 27, 5}};
        d.calibrates = false;
        d.files = {{kErrChannel, "D", ".ERR", kErrHeader}, {20, "D", ".100", kHeader100},
                   {21, "D", ".200", kHeader200},          {22, "D", ".201", kHeader201},
                   {23, "D", ".202", kHeader202},          {24, "D", ".203", kHeader203},
                   {25, "D", ".204", kHeader204},          {26, "D", ".205", kHeader205},
                   {27, "D", ".400", kHeader400},          {36, "D", ".STS", kStatusHeader},
                   {kNChannel, "N", ".C10", {}},           {kUChannel, "U", ".C10", {}}};
        d.header_order = {kErrChannel, 20, 21, 22, 23, 24, 25, 26, 27, 36};
        d.close_order = {kCr10Channel, kErrChannel, 36, 20, 21, 22, 23, 24, 25, 26, 27};
        d.status_channel = 36;
        return d;
    }();
    return e;
}

}  // namespace splitter
