// flysplit on the real data logger files in the shared folder beside the repository: a
// station's year roll, its truncated last record and sentinels, and a multi-array file
// split by an inferred layout. Under CI the files must be there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/real_data.hpp"
#include "support/records.hpp"
#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The station's layout: the first TOML block of README.md's section on layout files.
std::string station_layout() {
    // The layout is read from README.md itself, so the documented example is also the layout this
    // test runs with.
    std::string readme = read_file(fs::path(FT_SOURCE_DIR) / "README.md");
    std::size_t section = readme.find("### Layout files");
    // This finds the first ```toml fence after the heading, and the closing fence is searched for
    // only past the 8 characters of "```toml\n".
    std::size_t start = readme.find("```toml\n", section);
    std::size_t end = readme.find("```\n", start + 8);
    // All three positions are checked. A missing heading gives npos, and find from npos also
    // returns npos, so one test catches a missing heading, fence or closing fence.
    if (section == std::string::npos || start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "README.md has no layout block under '### Layout files'";
        return "";
    }
    // This takes the body between the fences. For example, start 100 and end 150 give substr(108,
    // 42).
    return readme.substr(start + 8, end - start - 8);
}

RunResult split_real(const ScratchDir& dir, const std::string& file, bool with_layout) {
    // The real file is passed by absolute path, while the outputs go to "out" inside the scratch
    // folder.
    std::vector<std::string> args{"-o", "out", real_file(file).string()};
    if (with_layout) {
        write_file(dir / "wx.toml", station_layout());
        // The options go in front, so the input file stays the last argument.
        args.insert(args.begin(), {"--layout", "wx.toml"});
    }
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

// Each row's cells against its source line: the same doubles, empty for the sentinels.
void expect_cells_match(const std::vector<std::string>& source,
                        const std::vector<std::string>& rows, std::size_t first_value) {
    // Rows are paired with source lines by index. This is only right while every rejected line
    // comes after all the rows, as the truncated last line does here.
    ASSERT_LE(rows.size(), source.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> in = split(source[i], ',');
        std::vector<std::string> out = split(rows[i], ',');
        // Each row holds a time column plus one cell for each source field from first_value on.
        // With 13 source fields (ID, year, day, hhmm, nine values) and first_value 4, that is 1 +
        // 13 − 4 = 10 cells, matching the ten-column header.
        ASSERT_EQ(out.size(), 1 + in.size() - first_value) << rows[i];
        for (std::size_t k = first_value; k < in.size(); ++k) {
            const std::string& cell = out[1 + k - first_value];
            // -6999 and 6999 are compared as exact text, and either one must come out as an empty
            // cell.
            if (in[k] == "-6999" || in[k] == "6999") {
                EXPECT_EQ(cell, "") << source[i];
            } else {
                // Both sides are parsed with strtod, so a different spelling of the same number,
                // such as "-.036" against "-0.036", still matches.
                EXPECT_EQ(std::strtod(cell.c_str(), nullptr), std::strtod(in[k].c_str(), nullptr))
                    << source[i] << " -> " << rows[i];
            }
        }
    }
}

}  // namespace

TEST(FlysplitRealData, StationAcrossTheYearRoll) {
    if (real_file_missing("cr10x_wx_101_yearroll_excerpt.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_real_roll");
    RunResult r = split_real(dir, "cr10x_wx_101_yearroll_excerpt.dat", true);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Every one of the 2800 lines becomes a row, and none is rejected.
    EXPECT_NE(r.out.find("2800 lines read (0.2 MB, 1 file): 2800 rows, 0 rejected"),
              std::string::npos)
        << r.out;
    std::vector<std::string> rows =
        lines_of(read_file(dir / "out/cr10x_wx_101_yearroll_excerpt_wx.csv"));
    // 2801 is the header plus the 2800 rows.
    ASSERT_EQ(rows.size(), 2801u);
    EXPECT_EQ(rows[0], "time,batt_v,v2,v3,v4,rain,air_t,rh,pressure,v9");
    // Source lines 1197 and 1198: 2024,366,2400 then 2025,1,30.
    EXPECT_EQ(rows[1197].substr(0, 21), "2025-01-01T00:00:00Z,");
    EXPECT_EQ(rows[1198].substr(0, 21), "2025-01-01T00:30:00Z,");
    EXPECT_EQ(rows[1].substr(0, 21), "2024-12-07T02:00:00Z,");
    // The first 20 characters are the timestamp without its comma, in fixed ISO form, so string
    // order is time order. Each row must be strictly later than the one before it, across the year
    // roll as well.
    for (std::size_t i = 2; i < rows.size(); ++i) {
        EXPECT_LT(rows[i - 1].substr(0, 20), rows[i].substr(0, 20)) << "row " << i;
    }
    // A log holding only its header means nothing was rejected or flagged.
    EXPECT_EQ(read_file(dir / "out/cr10x_wx_101_yearroll_excerpt_log.csv"),
              crlf({"line,kind,id,detail,text"}));
    std::vector<std::string> source =
        lines_of(read_file(real_file("cr10x_wx_101_yearroll_excerpt.dat")));
    // first_value 4 skips the ID, year, day and hhmm of each source line.
    expect_cells_match(source, {rows.begin() + 1, rows.end()}, 4);
}

TEST(FlysplitRealData, StationTruncatedLastRecordAndSentinels) {
    if (real_file_missing("cr10x_wx_101_tail_truncated_excerpt.dat"))
        GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_real_tail");
    RunResult r = split_real(dir, "cr10x_wx_101_tail_truncated_excerpt.dat", true);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // There are 200 lines: 199 rows and the one truncated last line rejected.
    EXPECT_NE(r.out.find("200 lines read (0.0 MB, 1 file): 199 rows, 1 rejected"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("short_line 1"), std::string::npos) << r.out;
    std::vector<std::string> rows =
        lines_of(read_file(dir / "out/cr10x_wx_101_tail_truncated_excerpt_wx.csv"));
    // 200 is the header plus 199 rows. The rejected line is the last one, so the index pairing in
    // expect_cells_match still holds.
    ASSERT_EQ(rows.size(), 200u);
    std::vector<std::string> source =
        lines_of(read_file(real_file("cr10x_wx_101_tail_truncated_excerpt.dat")));
    expect_cells_match(source, {rows.begin() + 1, rows.end()}, 4);
    std::size_t empty_cells = 0;
    for (const std::string& row : rows) {
        for (const std::string& cell : split(row, ',')) empty_cells += cell.empty();
    }
    // At least one sentinel must appear in the excerpt, otherwise the empty-cell branch goes
    // untested.
    EXPECT_GT(empty_cells, 0u);
    // The rejected line is logged with its source line number, kind, ID and counts. Its text is
    // quoted as a CSV field because it contains commas.
    EXPECT_EQ(read_file(dir / "out/cr10x_wx_101_tail_truncated_excerpt_log.csv"),
              crlf({"line,kind,id,detail,text",
                    "200,short_line,101,8 of 12 values after the ID,"
                    "\"101,2025,101,330,12.6,-.036,12.33,377,.009\""}));
}

TEST(FlysplitRealData, MultiArrayFileByInferredLayout) {
    if (real_file_missing("cr10x_multi_id_10rows.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_real_multi");
    RunResult r = split_real(dir, "cr10x_multi_id_10rows.dat", false);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Without --layout, the layout is inferred, and this is reported on stderr.
    EXPECT_NE(r.err.find("inferred"), std::string::npos);
    EXPECT_NE(r.out.find("10 lines read (0.0 MB, 1 file): 10 rows, 0 rejected"), std::string::npos)
        << r.out;
    // These four IDs and their row counts add up to the file's 10 lines.
    const std::pair<const char*, std::size_t> tables[] = {
        {"201", 1}, {"203", 6}, {"204", 2}, {"210", 1}};
    std::vector<std::string> source = lines_of(read_file(real_file("cr10x_multi_id_10rows.dat")));
    for (const auto& [id, n] : tables) {
        std::vector<std::string> rows =
            lines_of(read_file(dir / ("out/cr10x_multi_id_10rows_" + std::string(id) + ".csv")));
        ASSERT_EQ(rows.size(), n + 1) << id;
        std::vector<std::string> mine;
        for (const std::string& s : source) {
            // rfind with position 0 is a starts-with test. Matching "id," keeps an ID such as 201
            // from also taking lines of 2010.
            if (s.rfind(std::string(id) + ",", 0) == 0) mine.push_back(s);
        }
        expect_cells_match(mine, {rows.begin() + 1, rows.end()}, 4);
    }
    // Row 2 is the second line with ID 204. Its first three value cells are empty, which is what
    // the sentinels in those places produce.
    EXPECT_EQ(lines_of(read_file(dir / "out/cr10x_multi_id_10rows_204.csv"))[2],
              "2012-11-25T22:15:00Z,,,,63.07,2.969,2.969,2.969,56.41,-0.22");
}
