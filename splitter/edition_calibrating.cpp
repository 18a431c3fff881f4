// The calibrating edition of flysort: eight control lines, four calibration files,
// IDs 100 and 200 to 205, fifteen output files.
#include "splitter/formats.hpp"
#include "splitter/help_texts.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

// Builds the calibrating edition's tables once, in a function-local static that C++ initializes on
// the first call even with several threads.
const Edition& calibrating_edition() {
    using namespace formats;
    // ID 201's 19 values are its day, hhmm and seconds followed by the 16 measured values that 202
    // to 204 also hold. Calibrated records of IDs 201 to 204 are written on their data channel
    // plus kCalibratedChannelOffset, so channels 32 to 35 must keep that distance from 22 to 25.
    // The O, N and U files have no header, so header_order leaves them out. In close_order each O
    // file follows its D file.
    static const Edition e{
        .help = {"flysort", kCalibratingHelp},
        .read_control = calibrating::READ_CONTROL,
        .decode_time = DECODE_TIME,
        .routes = {{100, 20, 4},
                   {200, 21, 4},
                   {201, 22, 19},
                   {202, 23, 16},
                   {203, 24, 16},
                   {204, 25, 16},
                   {205, 26, 12}},
        .calibrates = true,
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
                  {27, "D", ".STS", kStatusHeader},
                  {32, "O", ".201", {}},
                  {33, "O", ".202", {}},
                  {34, "O", ".203", {}},
                  {35, "O", ".204", {}},
                  {kNChannel, "N", ".C10", {}},
                  {kUChannel, "U", ".C10", {}}},
        .header_order = {kErrChannel, 20, 21, 22, 23, 24, 25, 26, 27},
        .close_order = {kCr10Channel, kErrChannel, 20, 21, 22, 32, 23, 33, 24, 34, 25, 35, 26, 27},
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
    // Each call returns the same object.
    return e;
}

}  // namespace splitter
