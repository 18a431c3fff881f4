// What specdump says for --help: the dialogue it reads and the files it writes.
#pragma once

#include <string_view>

#include "recio/run/command_line.hpp"

namespace specdump {

// Passed to answer_command_line, which prints this text between the Usage line and the exit-status
// paragraph. Both members are views of string literals, so they stay valid for the whole run. Each
// line of the text ends in LF, as ProgramHelp asks.
inline constexpr recio::ProgramHelp kHelp = {
    "specdump",
    "The spectrum file dumper. It takes no arguments; its dialogue:\n"
    "  standard input  the name of a name file (its first value)\n"
    "  the name file   the spb file name (its first value; quote a name with blanks)\n"
    "It runs the sizing program len on the spb file (./len in the working folder, or the\n"
    "len installed beside specdump), reads the byte count from len.file, and writes in\n"
    "the working folder, for an spb file abc042.spb, the dump file zor_042.data (every\n"
    "spectrum's parameters and points) and the point-count file NP042.data. The header\n"
    "and the spectra are listed on standard output.\n"};

}  // namespace specdump
