// The command line of the four programs that take no arguments: --help and --version
// answer without touching a file, any other argument is refused with exit status 2.
// Each runs in a copy of its example, which a real run would change.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct Program {
    const char* name;
    const char* path;     // in the build tree
    const char* example;  // folder under examples/
    const char* input;    // standard input of a run
};

const Program kPrograms[] = {
    {"flysort", "splitter/flysort", "flight", ""},
    {"flysort_dated", "splitter/flysort_dated", "flight_dated", ""},
    {"flysort_basic", "splitter/flysort_basic", "flight_basic", ""},
    {"specdump", "specdump/specdump", "spectra", "names.txt\n"},
};

struct Arguments {
    std::vector<std::string> args;
    int exit_status;
    bool usage_on_stderr;  // refused: one usage line on standard error, nothing on stdout
};

const Arguments kArguments[] = {
    {{"--help"}, 0, false},     {{"--version"}, 0, false}, {{"-h"}, 2, true},
    {{"--help", "x"}, 2, true}, {{"infile"}, 2, true},     {{""}, 2, true},
    {{"--version=1"}, 2, true},
};

// Every file of `dir` with its bytes.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        files[e.path().filename().string()] = read_file(e.path());
    }
    return files;
}

TEST(CommandLine, AnswersWithoutTouchingAFile) {
    for (const Program& p : kPrograms) {
        for (const Arguments& a : kArguments) {
            SCOPED_TRACE(std::string(p.name) + " " + (a.args.empty() ? "" : a.args[0]));
            ScratchDir dir("cmdline");
            fs::copy(fs::path(FT_SOURCE_DIR) / "examples" / p.example, dir.path());
            const auto before = contents(dir.path());

            RunResult r = run_program(built_program(p.path), dir.path(), p.input, {}, a.args);

            EXPECT_EQ(r.exit_status, a.exit_status);
            EXPECT_EQ(contents(dir.path()), before);
            if (a.usage_on_stderr) {
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err.rfind("usage: " + std::string(p.name) + " ", 0), 0u) << r.err;
                EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            } else {
                EXPECT_EQ(r.err, "");
            }
        }
    }
}

TEST(CommandLine, HelpSaysWhatIsReadWrittenAndTheExitStatuses) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        ScratchDir dir("cmdline_help");
        std::string out = run_program(built_program(p.path), dir.path(), "", {}, {"--help"}).out;
        EXPECT_EQ(out.rfind("Usage: " + std::string(p.name) + " [--help | --version]\n", 0), 0u);
        const bool splitter = std::string(p.name) != "specdump";
        EXPECT_NE(out.find(splitter ? "infile" : "standard input"), std::string::npos) << out;
        EXPECT_NE(out.find(splitter ? ".ERR" : "zor_042.data"), std::string::npos) << out;
        EXPECT_NE(out.find("Exit status: 0"), std::string::npos) << out;
    }
}

TEST(CommandLine, VersionIsTheProjectVersion) {
    for (const Program& p : kPrograms) {
        ScratchDir dir("cmdline_version");
        RunResult r = run_program(built_program(p.path), dir.path(), "", {}, {"--version"});
        EXPECT_EQ(r.out, std::string(p.name) + " " + FT_VERSION + "\n");
    }
}

}  // namespace
