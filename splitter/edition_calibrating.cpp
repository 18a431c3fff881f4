// The calibrating edition of flysort: eight control lines, four calibration files,
// IDs 100 and 200 to 205, fifteen output files.
#include "splitter/formats.hpp"
#include "splitter/help_texts.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

const Edition& calibrating_edition() {
    using namespace formats;
    static const Edition e{
        .help = {"flysort", kCalibratingHelp},
        .read_control = calibrating::READ_CONTROL,
        .decode_time = DECODE_TIME,
        .routes = {{100, 20}, {200, 21}, {201, 22}, {202, 23}, {203, 24}, {204, 25}, {205, 26}},
        .nummit = {4, 4, 19, 16, 16, 16, 12},
        .nummit_base = 19,
        .calibrates = true,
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
                  {27, "D", ".STS", kStatusHeader},
                  {32, "O", ".201", {}},
                  {33, "O", ".202", {}},
                  {34, "O", ".203", {}},
                  {35, "O", ".204", {}},
                  {92, "N", ".C10", {}},
                  {14, "U", ".C10", {}}},
        .header_order = {13, 20, 21, 22, 23, 24, 25, 26, 27},
        .close_order = {12, 13, 20, 21, 22, 32, 23, 33, 24, 34, 25, 35, 26, 27},
        .file_name_length = 66,
        .trim_stem = true,
        .prints_example_name = true,
        .status_channel = 27,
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
