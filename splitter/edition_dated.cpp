// The flight-dated edition of flysort: four control lines and the flight date, ID 400
// on a file of its own, no calibration, twelve output files.
#include "splitter/formats.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

const Edition& dated_edition() {
    using namespace formats;
    static const Edition e{
        .read_control = dated::READ_CONTROL,
        .decode_time = DECODE_TIME,
        .routes = {{100, 20},
                   {200, 21},
                   {201, 22},
                   {202, 23},
                   {203, 24},
                   {204, 25},
                   {205, 26},
                   {400, 27}},
        // Entry 7 (ID 205) is 14 unless the flight date makes it 12.
        .nummit = {4, 4, 19, 16, 16, 16, 14, 5},
        .nummit_base = 19,
        .calibrates = false,
        .cr10_name_length = 50,
        .stem_length = 11,
        .cr10_read_only = false,
        .files = {{13, "D", ".ERR", kErrHeader},
                  {20, "D", ".100", kHeader100},
                  {21, "D", ".200", kHeader200},
                  {22, "D", ".201", kHeader201},
                  {23, "D", ".202", kHeader202},
                  {24, "D", ".203", kHeader203},
                  {25, "D", ".204", kHeader204},
                  {26, "D", ".205", kHeader205},
                  {27, "D", ".400", kHeader400},
                  {36, "D", ".STS", kStatusHeader},
                  {92, "N", ".C10", {}},
                  {14, "U", ".C10", {}}},
        .header_order = {13, 20, 21, 22, 23, 24, 25, 26, 27, 36},
        .close_order = {12, 13, 36, 20, 21, 22, 23, 24, 25, 26, 27},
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
