// The basic edition, flysort_basic: one control line, names cut from the CR10 file
// name, time of day with one midnight roll-over, eight output files; the N and U files
// are connected by their first write.
#include "splitter/formats.hpp"
#include "splitter/help_texts.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

const Edition& basic_edition() {
    using namespace formats;
    static const Edition e{
        .help = {"flysort_basic", kBasicHelp},
        .read_control = basic::READ_CONTROL,
        .decode_time = basic::DECODE_TIME,
        .routes = {{100, 21, 4},
                   {201, 22, 19},
                   {202, 23, 16},
                   {203, 24, 16},
                   {204, 25, 16},
                   {205, 26, 12}},
        .calibrates = false,
        .cr10_name_length = 24,
        .stem_length = 6,
        .cr10_read_only = true,
        .files = {{21, "D", ".100", kHeader100},
                  {22, "D", ".201", kHeader201},
                  {23, "D", ".202", kHeader202},
                  {24, "D", ".203", kHeader203},
                  {25, "D", ".204", kHeader204},
                  {26, "D", ".205", kHeader205},
                  {27, "D", ".STS", kHeader205},
                  {kErrChannel, "D", ".ERR", kErrHeader}},
        .header_order = {kErrChannel, 21, 22, 23, 24, 25, 26, 27},
        .close_order = {kCr10Channel, 21, 22, 23, 24, 25, 26, 27, kErrChannel},
        .file_name_length = 29,
        .trim_stem = false,
        .prints_example_name = false,
        .status_channel = 27,
        .day_column = false,
        .data_format = kDataTimeOfDay,
        .status_format = kStatusTimeOfDay,
        .neg_format = kNegNarrow,
        .unreadable_on_console = false,
        .bad_id_line_number = true,
        .exit_text = "FLYSORT_BASIC normal exit, # records read =",
    };
    return e;
}

}  // namespace splitter
