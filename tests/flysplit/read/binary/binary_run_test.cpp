// flysplit on binary table files end to end: the rows of each real file as those of the
// vendor converter's table file of it, a file collected twice kept once, every input kind
// in one run, a field type that is not known refused before any output, and the netCDF
// values read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/real_data.hpp"
#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

RunResult flysplit(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

// The data lines of the one table (not the log) a run wrote into `out`.
std::vector<std::string> table_rows(const fs::path& out) {
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 8 && name.substr(name.size() - 8) == "_log.csv") continue;
        std::vector<std::string> rows = lines_of(read_file(e.path()));
        rows.erase(rows.begin());
        return rows;
    }
    return {};
}

const char* const kTobFiles[][2] = {
    {"tob/TOB3_partial3.dat", "tob/TOA5_TOB3_partial3_2026_02_20_1307.dat"},
    {"tob/TOB3_long19.dat", "tob/TOA5_TOB3_long19_2026_02_19_0946.dat"},
    {"tob/TOB1_full9.dat", "tob/TOA5_TOB1_full9_2026_02_19_0945.dat"},
};

}  // namespace

// As many rows as the converter's table file, at the same times with the same record
// numbers; the cut card's stale frames logged with their bytes, and no value from them.
TEST(FlysplitBinaryRun, RealFilesGiveTheConvertersRows) {
    for (const auto& [tob, toa5] : kTobFiles) {
        if (real_file_missing(tob)) GTEST_SKIP() << "real data missing: " << kRealData;
        ScratchDir dir("fs_tob_run");
        RunResult a = flysplit(dir, {"-o", "bin", real_file(tob).string()});
        RunResult b = flysplit(dir, {"-o", "txt", real_file(toa5).string()});
        ASSERT_EQ(a.exit_status, 0) << a.err;
        ASSERT_EQ(b.exit_status, 0) << b.err;
        const std::vector<std::string> bin = table_rows(dir / "bin");
        const std::vector<std::string> txt = table_rows(dir / "txt");
        ASSERT_EQ(bin.size(), txt.size()) << tob;
        for (std::size_t i = 0; i < bin.size(); ++i) {
            // Time and record number, the first two cells.
            const auto head = [](const std::string& row) {
                return row.substr(0, row.find(',', row.find(',') + 1));
            };
            ASSERT_EQ(head(bin[i]), head(txt[i])) << tob << " row " << i;
        }
    }
    ScratchDir dir("fs_tob_stale");
    RunResult r = flysplit(dir, {"-o", "out", real_file(kTobFiles[0][0]).string()});
    EXPECT_NE(r.out.find("stale_frames 1"), std::string::npos) << r.out;
    EXPECT_NE(read_file(dir / "out/TOB3_partial3_log.csv").find(",stale_frames,,\""),
              std::string::npos);
    // Every byte of the rows as the converter's (its texts, ints and floats alike).
    RunResult t = flysplit(dir, {"-o", "twin", real_file(kTobFiles[0][1]).string()});
    ASSERT_EQ(t.exit_status, 0) << t.err;
    EXPECT_EQ(table_rows(dir / "out"), table_rows(dir / "twin"));
}

// The netCDF file of each real file read back (netCDF4, xarray): its variables of the
// fields' types, every value that of the CSV table (floats to 32 bits), no value masked
// but the empty ones.
TEST(FlysplitBinaryRun, RealFilesNetcdfValuesAreTheCsvs) {
    const char* const tables[] = {"TOB3_partial", "TOB3_Long", "TOB1_Full"};
    for (std::size_t i = 0; i < 3; ++i) {
        if (real_file_missing(kTobFiles[i][0])) GTEST_SKIP() << "real data missing";
        ScratchDir dir("fs_tob_nc");
        fs::copy_file(real_file(kTobFiles[i][0]), dir / "in.dat");
        write_file(dir / "checks.json", std::string(R"({"arrays": [")") + tables[i] + "\"]}");
        RunResult r = flysplit(dir, {"--format", "csv,netcdf", "in.dat"});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        RunResult back = run_program(
            "/usr/bin/python3", dir.path(), "", {},
            {std::string(FT_SOURCE_DIR) + "/tests/netcdf/read_back.py", ".", "in", "checks.json"});
        EXPECT_EQ(back.exit_status, 0) << kTobFiles[i][0] << ": " << back.err;
    }
}

// The same file twice: its records once, the second reading's as repeated records.
TEST(FlysplitBinaryRun, FileCollectedTwiceKeptOnce) {
    if (real_file_missing("tob/TOB3_long19.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_tob_twice");
    const std::string f = real_file("tob/TOB3_long19.dat").string();
    RunResult r = flysplit(dir, {"-o", "out", f, f});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("199 rows, 201 rejected, 12 header lines"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("repeated_record 199 stale_frames 2"), std::string::npos) << r.out;
}

// A mixed-array file, a table file and a binary table file in one run: a table each.
TEST(FlysplitBinaryRun, EveryInputKindInOneRun) {
    if (real_file_missing("tob/TOB1_full9.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_tob_kinds");
    RunResult r = flysplit(
        dir, {"-o", "out", "--stem", "all", "--format", "csv,netcdf",
              real_file("cr10x_multi_id_10rows.dat").string(),
              real_file("cr1000_sapflow.dat").string(), real_file("tob/TOB1_full9.dat").string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    for (const char* table : {"201", "sapflow", "TOB1_Full"}) {
        EXPECT_TRUE(file_exists(dir / ("out/all_" + std::string(table) + ".csv"))) << table;
    }
    EXPECT_TRUE(file_exists(dir / "out/all.nc"));
}

// A field type that is not known stops the run (status 2) before any output, naming the
// file, the field and the type.
TEST(FlysplitBinaryRun, UnknownFieldTypeRefusedBeforeAnyOutput) {
    if (real_file_missing("tob/TOB1_full9.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_tob_type");
    std::string bytes = read_file(real_file("tob/TOB1_full9.dat"));
    const std::size_t at = bytes.find("IEEE4");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 5, "IEEX4");
    write_file(dir / "bad.dat", bytes);
    RunResult r = flysplit(dir, {"-o", "out", "bad.dat"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("bad.dat: field 'temp_Avg(2)' has the type 'IEEX4', which is not known"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
}
