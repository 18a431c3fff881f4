// The flight-dated edition of flysort: like the calibrating edition, but without
// calibration, with four control lines and the flight date, ID 400 on a file of its own
// and the STS file on channel 36; twelve output files. The flight date sets the value
// count of ID 205.
#include "recio/channel/channel.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "recio/run/failure_codes.hpp"
#include "recio/run/stop.hpp"
#include "splitter/formats.hpp"
#include "splitter/help_texts.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

// ID 205 lines of flights up to this date hold 12 values; later flights hold 14.
constexpr std::int32_t kLastTwelveValueFlight = 20080424;
constexpr std::int32_t kEarlyStatusValues = 12;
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
    // An I8 field fails only on a character that is not part of a number.
    if (recio::FORMAT_READ(st.flight_date.view(), i8, {st.iflt}, recio::kErrBranch) ==
        recio::Outcome::error) {
        // Shown without surrounding blanks: the report keeps single blanks.
        recio::ERROR_STOP(recio::kInvalidNumber,
                          "invalid character in numeric field '" +
                              std::string(recio::trim_blanks(st.flight_date.view())) +
                              "' (the first 8 characters of the flight stem): the flight "
                              "stem must begin with the flight date YYYYMMDD");
    }
    IdRoute& status = route_of(st, kStatusDataId);
    if (st.iflt <= kLastTwelveValueFlight) status.value_count = kEarlyStatusValues;
    // "nummit(7)": the value count of ID 205, seventh of the edition's value counts.
    recio::FREE_WRITE(recio::kConsole, {"iflt=", st.iflt, " nummit(7)=", status.value_count});
    recio::FREE_WRITE(recio::kConsole, {"input file for CR10 data=", st.cr10_name});
}

const Edition& dated_edition() {
    using namespace formats;
    static const Edition e{
        .help = {"flysort_dated", kDatedHelp},
        .read_control = dated::READ_CONTROL,
        .decode_time = DECODE_TIME,
        .routes = {{100, 20, 4},
                   {200, 21, 4},
                   {201, 22, 19},
                   {202, 23, 16},
                   {203, 24, 16},
                   {204, 25, 16},
                   {kStatusDataId, 26, 14},  // kEarlyStatusValues for early flights
                   {400, 27, 5}},
        .calibrates = false,
        .cr10_name_length = 50,
        .stem_length = 11,
        .cr10_read_only = false,
        .files = {{kErrChannel, "D", ".ERR", kErrHeader},
                  {20, "D", ".100", kHeader100},
                  {21, "D", ".200", kHeader200},
                  {22, "D", ".201", kHeader201},
                  {23, "D", ".202", kHeader202},
                  {24, "D", ".203", kHeader203},
                  {25, "D", ".204", kHeader204},
                  {26, "D", ".205", kHeader205},
                  {27, "D", ".400", kHeader400},
                  {36, "D", ".STS", kStatusHeader},
                  {kNChannel, "N", ".C10", {}},
                  {kUChannel, "U", ".C10", {}}},
        .header_order = {kErrChannel, 20, 21, 22, 23, 24, 25, 26, 27, 36},
        .close_order = {kCr10Channel, kErrChannel, 36, 20, 21, 22, 23, 24, 25, 26, 27},
        .file_name_length = 66,
        .trim_stem = true,
        .prints_example_name = true,
        .status_channel = 36,
        .day_column = true,
        .data_format = kDataWithDay,
        .status_format = kStatusWithDay,
        .neg_format = kNegWide,
        .unreadable_on_console = true,
        .bad_id_line_number = false,
        .exit_text = kFlysortExit,
    };
    return e;
}

}  // namespace splitter
