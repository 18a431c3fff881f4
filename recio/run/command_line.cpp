/*
 * Answers the command line before any run state exists, and writes the terminal-only texts: notes
 * and prompts on standard error. answer_command_line either returns, when there are no arguments,
 * or ends the process itself, so a caller reaches its first statement only with argc of 1 or less.
 * Every text goes through write_out, which ignores a failed write.
 */
#include "recio/run/command_line.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "recio/channel/write_fully.hpp"

namespace recio {

namespace {

constexpr std::string_view kExitStatuses =
    "\nExit status: 0 when the run ends; 1 after a run-time error stop, which writes one\n"
    "line \"*ERR* <code> <message>\" to standard output; 2 for an argument other than\n"
    "--help or --version. An environment variable named exactly like a file name names\n"
    "the file opened in its place.\n";

// What goes to the user's terminal only: a failure to write it changes nothing.
void write_out(int fd, std::string_view text) {
    write_fully(fd, text);
}

}  // namespace

void answer_command_line(int argc, const char* const* argv, const ProgramHelp& help) {
    // argc of 0 or 1 returns here, so argv[1] is read only after this check.
    if (argc <= 1) return;
    std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") {
        std::string text = "Usage: " + std::string(help.name) + " [--help | --version]\n\n";
        text.append(help.text);
        text.append(kExitStatuses);
        write_out(STDOUT_FILENO, text);
        std::exit(0);
    }
    if (argc == 2 && arg == "--version") {
        write_out(STDOUT_FILENO, std::string(help.name) + " " + FT_VERSION + "\n");
        std::exit(0);
    }
    // Reached by an unknown single argument and by any second argument: "specdump --help x" is
    // refused with a message naming '--help'.
    std::string usage = "usage: " + std::string(help.name) +
                        " [--help | --version]: takes no arguments, not '" + std::string(arg) +
                        "'\n";
    write_out(STDERR_FILENO, usage);
    std::exit(2);
}

void write_note(std::string_view program, std::string_view text) {
    std::string line(program);
    line.append(": ").append(text).append("\n");
    write_out(STDERR_FILENO, line);
}

void prompt_at_terminal(std::string_view prompt) {
    if (::isatty(STDIN_FILENO)) write_out(STDERR_FILENO, prompt);
}

}  // namespace recio
