// Runs on real data logger files (support/real_data.hpp): line shapes
// that no one here chose, sentinels, and a truncated last record without line feed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/real_data.hpp"
#include "support/run_program.hpp"
#include "support/text.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::size_t count_lines(const std::string& s) {
    return std::count(s.begin(), s.end(), '\n');
}

// Prepares a calibrating-edition flight in `dir` over a copy of the real file `name`.
void prepare(const ScratchDir& dir, const std::string& name) {
    fs::copy_file(real_file(name), dir / "real.dat");
    write_file(dir / "infile", "real\nR\nreal.dat\n\ncal\ncal\ncal\ncal\n");
    std::string cal;
    for (int i = 0; i < 16; ++i) cal += "1.0\n";
    write_file(dir / "cal", cal);
}

}  // namespace

TEST(RealData, ForeignIdsGoToErrFileToTheTruncatedLastLine) {
    if (real_file_missing("cr10x_wx_101_tail_truncated_excerpt.dat"))
        GTEST_SKIP() << "real data missing";
    ScratchDir dir("real_tail");
    prepare(dir, "cr10x_wx_101_tail_truncated_excerpt.dat");
    RunResult r = run_program(built_program("splitter/flysort"), dir.path());
    ASSERT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find("flysort normal exit, # records read =" + i12(200)), std::string::npos);
    EXPECT_NE(r.out.find("bad rec ID=" + i12(200) + "; bad data fields=" + i12(0)),
              std::string::npos);
    std::string err = read_file(dir / "DR.ERR");
    EXPECT_EQ(count_lines(err), 201u);
    // The last record had no line feed in the source; it is copied whole, padded.
    std::string last = err.substr(err.size() - 514);
    EXPECT_EQ(last.substr(0, 30), "101,2025,101,330,12.6,-.036,12");
    EXPECT_EQ(last.substr(512), "\r\n");
}

TEST(RealData, MixedIdsEndAtTheFirstShortLine) {
    if (real_file_missing("cr10x_multi_id_10rows.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("real_multi");
    prepare(dir, "cr10x_multi_id_10rows.dat");
    RunResult r = run_program(built_program("splitter/flysort"), dir.path());
    ASSERT_EQ(r.exit_status, 0);
    // ID 203 needs 16 values; the first line has 5, so it is a short line.
    EXPECT_NE(r.out.find(
                  crlf({"end of file, unit 12", "flysort normal exit, # records read =" + i12(1)})),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(dir / "DR.203"),
              crlf({" ID = 203 ,  FLIGHT DATE : " + left("real.dat", 50)}));
}

TEST(RealData, BasicEditionOnYearRollFile) {
    if (real_file_missing("cr10x_wx_101_yearroll_excerpt.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("real_roll");
    fs::copy_file(real_file("cr10x_wx_101_yearroll_excerpt.dat"), dir / "XWXROLL.DAT");
    write_file(dir / "infile", "XWXROLL.DAT\n");
    RunResult r = run_program(built_program("splitter/flysort_basic"), dir.path());
    ASSERT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find("FLYSORT_BASIC normal exit, # records read =" + i12(2800)),
              std::string::npos);
    // Every ID 101 line is a bad ID and leaves its number in the U file.
    EXPECT_EQ(count_lines(read_file(dir / "DWXROLL.ERR")), 2801u);
    std::string u = read_file(dir / "FOR014");
    EXPECT_EQ(count_lines(u), 2800u);
    EXPECT_EQ(u.substr(0, 23), " record #" + std::string(11, ' ') + "1\r\n");
}
