// The install rules: `cmake --install` of this build into a fresh prefix puts every
// program, executable, under the prefix's bin/, where they run as installed: each knows
// its version, and specdump finds the len installed beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

TEST(Install, PutsEveryProgramUnderBin) {
    ScratchDir prefix("install");
    RunResult r = run_program(FT_CMAKE_COMMAND, prefix.path(), "", {},
                              {"--install", FT_BIN_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    for (const char* program :
         {"flysort", "flysort_dated", "flysort_basic", "flysplit", "specdump", "len"}) {
        fs::path installed = prefix / "bin" / program;
        EXPECT_EQ(::access(installed.c_str(), X_OK), 0) << installed;
    }
    for (const std::string program :
         {"flysort", "flysort_dated", "flysort_basic", "flysplit", "specdump"}) {
        RunResult v = run_program(prefix / "bin" / program, prefix.path(), "", {}, {"--version"});
        EXPECT_EQ(v.out, program + " " + FT_VERSION + "\n");
    }

    // A working folder without ./len: the installed specdump runs the installed len.
    ScratchDir work("install_work");
    const double header[4] = {1.0, 2.0, 0.0, 1.0};
    write_file(work / "abc042.spb", std::string(reinterpret_cast<const char*>(header), 32));
    write_file(work / "names.txt", "abc042.spb\n");
    RunResult dump = run_program(prefix / "bin" / "specdump", work.path(), "names.txt\n");
    EXPECT_EQ(dump.exit_status, 0) << dump.out;
    EXPECT_EQ(read_file(work / "len.file"), "32\n");
}

}  // namespace
