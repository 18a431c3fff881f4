// What sets one edition of the splitter apart: its tables (accepted IDs and their data
// channels, value counts, output files, record formats, close order, console texts) and
// the few operations it does its own way.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "recio/run/command_line.hpp"

namespace splitter {

struct RunState;

// What became of one CR10 line: split, logged as bad data, or cut short by the end of
// the line buffer, which ends the run.
enum class LineOutcome { done, bad_data, short_line };

// An accepted record ID, the data channel its data records go to and the number of
// values its lines hold after the ID.
//   {205, 26, 12}: ID 205 lines hold 12 values, written to channel 26
struct IdRoute {
    std::int32_t id;
    int data_channel;
    std::int32_t value_count;
};

// One file of the output set: its name is output path + prefix + flight stem + suffix.
struct OutputFile {
    int channel;
    std::string_view prefix;
    std::string_view suffix;
    std::string_view header;  // empty: the file gets no header line
};

struct Edition {
    recio::ProgramHelp help;  // the program's name and its --help text

    // Start-up: reads the control file (and whatever else the edition reads first).
    void (*read_control)(RunState&);
    // Reads the ID and time fields of the line buffer and makes the time stamp.
    LineOutcome (*decode_time)(RunState&);

    std::vector<IdRoute> routes;
    bool calibrates;  // reads calibration factors and writes the O files

    std::size_t cr10_name_length;  // field of the CR10 file name
    std::size_t stem_length;       // field of the flight stem
    bool cr10_read_only;           // the CR10 file is opened with action "read"

    std::vector<OutputFile> files;  // in the order of creation
    std::vector<int> header_order;  // channels that get a header line, in order
    std::vector<int> close_order;   // channels closed at the end of the run, in order
    std::size_t file_name_length;   // the blank-padded field a file name is built in
    bool trim_stem;                 // the flight stem loses its trailing blanks in names
    bool prints_example_name;       // " Output file ex. " line at start-up
    int status_channel;             // the STS file

    bool day_column;  // time columns include the day (I3)
    std::string_view data_format;
    std::string_view status_format;
    std::string_view neg_format;

    bool unreadable_on_console;  // an unreadable line is also reported on the console
    bool bad_id_line_number;     // a bad-ID line also leaves its number in the U file
    std::string_view exit_text;  // first words of the summary's line count
};

// The three editions.
const Edition& calibrating_edition();
const Edition& dated_edition();
const Edition& basic_edition();

// Runs the splitter of `edition` from start-up to the final stop, after answering its
// command line (--help, --version).
[[noreturn]] void run_splitter(const Edition& edition, int argc, const char* const* argv);

}  // namespace splitter
