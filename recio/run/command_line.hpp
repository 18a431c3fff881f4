// The command line of a program that takes no arguments: --help and --version are
// answered without touching a file, anything else is refused before the run starts.
#pragma once

#include <string_view>

namespace recio {

// What a program says about itself: its name and the body of its --help text (what it
// reads and what it writes, lines ending in LF).
struct ProgramHelp {
    std::string_view name;
    std::string_view text;
};

// Returns when there are no arguments. Otherwise ends the process: "--help" prints the
// help text and the exit statuses on standard output, "--version" prints
// "<name> <version>", both with exit status 0; any other argument gets a one-line usage
// message on standard error and exit status 2.
void answer_command_line(int argc, const char* const* argv, const ProgramHelp& help);

// Writes "<program>: <text>" and a line end to standard error: a note to the user that
// leaves standard output as it is.
void write_note(std::string_view program, std::string_view text);

// Writes `prompt` to standard error when standard input is a terminal, so that a person
// typing a dialogue line knows what is asked. Standard output is not touched.
void prompt_at_terminal(std::string_view prompt);

}  // namespace recio
