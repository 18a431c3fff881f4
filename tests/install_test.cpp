// The install rules: `cmake --install` of this build into a fresh prefix puts every
// program, executable, under the prefix's bin/.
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
    for (const char* program : {"flysort", "flysort_dated", "flysort_basic", "specdump", "len"}) {
        fs::path installed = prefix / "bin" / program;
        EXPECT_EQ(::access(installed.c_str(), X_OK), 0) << installed;
    }
}

}  // namespace
