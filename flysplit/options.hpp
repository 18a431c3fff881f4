// The command line: flysplit [options] FILE...
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace flysplit {

struct Options {
    std::vector<std::string> files;
    std::optional<std::string> layout;  // a layout file or a built-in layout's name
    bool infer = false;                 // print the inferred layout and exit
    bool show_layout = false;           // print the layout in use and exit
    std::string out_dir = ".";
    std::optional<int> year;
    std::optional<double> utc_offset;  // hours; before the layout's
    std::optional<std::string> stem;
    bool quiet = false;
    // The outputs chosen (names of output_kinds(), write/writers.hpp): --format's, and
    // "look" for --look.
    std::vector<std::string> outputs{"csv"};
    std::string command_line;  // as the outputs' history tells it
    bool look = false;         // also write the quick-look page
};

// Parses the command line into `o`. Returns an exit status when the program is to end now
// (after --help or --version: 0; after a usage error, reported on standard error: 2).
std::optional<int> parse_options(int argc, char** argv, Options& o);

// The output stem: --stem, or the first file's base name without its extension ("stdin"
// for standard input, "-").
std::string output_stem(const Options& o);

}  // namespace flysplit
