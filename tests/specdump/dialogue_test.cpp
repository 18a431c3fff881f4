// specdump's dialogue prompt: on standard error, only when standard input is a terminal;
// standard output is the same either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs specdump in `dir` with a terminal as standard input, typing `line` into it.
RunResult run_at_terminal(const fs::path& dir, const std::string& line) {
    int master = -1;
    int slave = -1;
    // master is the typing side of a new terminal and slave becomes specdump's standard input. If
    // no terminal can be opened, an empty result is returned.
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    // The path is resolved before fork, so the child does no lookup before exec.
    const std::string exe = built_program("specdump/specdump").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The output files are opened before chdir, while their paths still mean what the parent
        // meant. Any failure ends the child with 127 before specdump runs.
        if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
        ::dup2(slave, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::close(master);
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(slave);
    // The line is written after fork. It waits in the terminal's input until specdump reads it,
    // and the newline ends the line in the terminal's canonical mode.
    const std::string typed = line + "\n";
    if (::write(master, typed.data(), typed.size()) < 0) ADD_FAILURE() << "cannot type";
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    RunResult r;
    // -1 when specdump ended by a signal rather than by exit.
    r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    // The capture files are removed so the folder holds only what specdump itself left.
    fs::remove(out);
    fs::remove(err);
    return r;
}

// An spb file of the header alone: no spectrum.
std::string header_only() {
    // The four header values, with Nparam (value 3) 0 and Npoints (value 4) 1. Written in the
    // host's byte order, 32 bytes make a header with no room for a spectrum.
    const double header[4] = {1.0, 2.0, 0.0, 1.0};
    return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

TEST(Dialogue, PromptsOnStandardErrorOnlyAtATerminal) {
    ScratchDir dir("dialogue");
    write_file(dir / "names.txt", "abc042.spb\n");
    write_file(dir / "abc042.spb", header_only());
    // specdump runs ./len from the working folder to size the spb file, so a built copy must sit
    // there.
    fs::copy_file(built_program("tools/len"), dir / "len");

    RunResult piped = run_program(built_program("specdump/specdump"), dir.path(), "names.txt\n");
    RunResult typed = run_at_terminal(dir.path(), "names.txt");

    EXPECT_EQ(piped.exit_status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(typed.exit_status, 0);
    // The prompt ends with no newline, and the piped run's standard error must stay empty.
    EXPECT_EQ(typed.err, "specdump: name of the name file (it names the spb file): ");
    // Standard output must match byte for byte whether the name came through a pipe or a terminal.
    EXPECT_EQ(typed.out, piped.out);
}

}  // namespace
