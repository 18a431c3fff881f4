// The sizing program len, run in scratch folders with arguments: the size it leaves in
// len.file, and its refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const fs::path kLen = built_program("tools/len");

// Runs len in `dir` with `args`.
RunResult run_len(const ScratchDir& dir, const std::vector<std::string>& args) {
    return run_program(kLen, dir.path(), "", {}, args);
}

// len writes the size as a decimal integer followed by a line end, so a 1004-byte file leaves
// exactly "1004\n".
TEST(Len, WritesTheSizeAndALineEnd) {
    ScratchDir dir("len_size");
    write_file(dir / "abc042.spb", std::string(1004, 'x'));
    RunResult r = run_len(dir, {"abc042.spb"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "len.file"), "1004\n");
}

TEST(Len, EmptyFileIsZeroBytes) {
    ScratchDir dir("len_empty");
    write_file(dir / "empty.spb", "");
    // A stale len.file with longer text is there beforehand; len opens it truncating, so only
    // "0\n" may remain and nothing of the old line.
    write_file(dir / "len.file", "99999 from an earlier run\n");
    EXPECT_EQ(run_len(dir, {"empty.spb"}).exit_status, 0);
    EXPECT_EQ(read_file(dir / "len.file"), "0\n");
}

TEST(Len, ArgumentsJoinedWithSingleBlanks) {
    ScratchDir dir("len_join");
    // The three arguments join with single blanks into "my spectra 042.spb", the one file that
    // exists here.
    write_file(dir / "my spectra 042.spb", std::string(40, 'x'));
    EXPECT_EQ(run_len(dir, {"my", "spectra", "042.spb"}).exit_status, 0);
    EXPECT_EQ(read_file(dir / "len.file"), "40\n");
}

TEST(Len, PathOfItsOwn) {
    ScratchDir dir("len_path");
    fs::create_directory(dir / "data");
    write_file(dir / "data" / "s.spb", std::string(16, 'x'));
    EXPECT_EQ(run_len(dir, {"data/s.spb"}).exit_status, 0);
    EXPECT_EQ(read_file(dir / "len.file"), "16\n");
}

TEST(Len, LargestSizeAccepted) {
    ScratchDir dir("len_largest");
    fs::path big = dir / "big.spb";
    write_file(big, "");
    // 2147483647 equals len's limit, and len refuses only sizes strictly above it, so this size
    // passes.
    fs::resize_file(big, 2147483647);  // sparse: takes no room on disk
    EXPECT_EQ(run_len(dir, {"big.spb"}).exit_status, 0);
    EXPECT_EQ(read_file(dir / "len.file"), "2147483647\n");
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    std::string err;
};

class LenRefuses : public ::testing::TestWithParam<Refusal> {};

// Lets googletest show the case name, not raw bytes, when a parameterised case fails.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

TEST_P(LenRefuses, RemovesLenFileAndExitsWithOne) {
    const Refusal& c = GetParam();
    ScratchDir dir("len_refuses");
    // Every case gets the same folder, oversized file and stale len.file, so each refusal must
    // remove len.file.
    fs::create_directory(dir / "folder.spb");
    fs::path big = dir / "big.spb";
    write_file(big, "");
    // One byte past the largest accepted size.
    fs::resize_file(big, 2147483648LL);
    write_file(dir / "len.file", "192\n");  // left by an earlier run
    RunResult r = run_len(dir, c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(file_exists(dir / "len.file"));
}

// An empty argument joins to an empty name, so it is refused like no argument at all; the
// "missing" text comes from strerror for the stat failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, LenRefuses,
    ::testing::Values(
        Refusal{"missing", {"none.spb"}, "len: cannot size none.spb: No such file or directory\n"},
        Refusal{"folder", {"folder.spb"}, "len: cannot size folder.spb: not a regular file\n"},
        Refusal{"too_large",
                {"big.spb"},
                "len: cannot size big.spb: 2147483648 bytes, more than 2147483647\n"},
        Refusal{"no_name", {}, "len: no file name given\n"},
        Refusal{"empty_name", {""}, "len: no file name given\n"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
