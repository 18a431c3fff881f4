// flysplit on the real table files (TOA5) in the shared folder beside the repository: a
// 20 Hz eddy-covariance table with fractional seconds of varying width, and a 15-minute
// table with array-element names and a column that is "NAN" throughout. Under CI the
// files must be there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/real_data.hpp"
#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Strips one pair of surrounding double quotes only when both ends have one; any other text,
// including text shorter than two characters, is returned unchanged.
std::string unquoted(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

// Each data line of the source against its row: the time as ISO 8601 UTC (the logger's
// text with T and Z: no offset), the record and every value the same double, "NAN" empty.
void expect_rows_match(const std::vector<std::string>& source,
                       const std::vector<std::string>& rows) {
    // Output row i is paired with source line i + 3, and the loop starts at 1 to skip the header
    // row.
    ASSERT_EQ(rows.size(), source.size() - 3);  // the header row for the four header lines
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> in = split(source[i + 3], ',');
        std::vector<std::string> out = split(rows[i], ',');
        ASSERT_EQ(out.size(), in.size()) << rows[i];
        std::string time = unquoted(in[0]);
        // Index 10 is the space between date and time in "YYYY-MM-DD hh:mm:ss". No --offset is
        // passed, so UTC is the logger text with T and Z added.
        time[10] = 'T';
        EXPECT_EQ(out[0], time + "Z") << source[i + 3];
        for (std::size_t k = 1; k < in.size(); ++k) {
            // A quoted "NAN" in the source must become an empty cell. Other values are compared as
            // doubles through strtod, so "1E-05" written as "1e-05" still matches.
            if (in[k] == "\"NAN\"") {
                EXPECT_EQ(out[k], "") << source[i + 3];
            } else {
                EXPECT_EQ(std::strtod(out[k].c_str(), nullptr), std::strtod(in[k].c_str(), nullptr))
                    << source[i + 3] << " -> " << rows[i];
            }
        }
    }
}

// Runs the built program inside the scratch folder, so the relative "-o out" lands there and dir /
// "out/..." finds the results.
RunResult flysplit(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

}  // namespace

TEST(FlysplitTableRealData, EddyCovarianceAt20Hz) {
    if (real_file_missing("cr3000_ts_above_20hz_excerpt.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_real_ts");
    const fs::path file = real_file("cr3000_ts_above_20hz_excerpt.dat");
    RunResult r = flysplit(dir, {"-o", "out", "--stem", "ec", file.string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Worked numbers: 3004 lines = 3000 data rows + 4 TOA5 header lines.
    EXPECT_NE(r.out.find("3004 lines read (0.3 MB, 1 file): 3000 rows, 0 rejected, 4 header lines"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("time range: 2012-06-07T12:45:00.05Z to 2012-06-07T12:47:30Z"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("table ts_Above: station 6843, CR3000 6843 (CR3000.Std.22)"),
              std::string::npos)
        << r.out;
    std::vector<std::string> rows = lines_of(read_file(dir / "out/ec_ts_Above.csv"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "time,record,Ux,Uy,Uz,co2,h2o,Ts,press,diag_csat");
    // The prefix lengths differ because the fraction keeps its width: ".05" takes 34 characters,
    // ".1" takes 33, and row 20 has none. Row 20 is 19 steps of 0.05 s after 12:45:00.05, which is
    // exactly 12:45:01, and its record is 111850400 + 19 = 111850419.
    EXPECT_EQ(rows[1].substr(0, 34), "2012-06-07T12:45:00.05Z,111850400,");
    EXPECT_EQ(rows[2].substr(0, 33), "2012-06-07T12:45:00.1Z,111850401,");
    EXPECT_EQ(rows[20].substr(0, 31), "2012-06-07T12:45:01Z,111850419,");
    expect_rows_match(lines_of(read_file(file)), rows);
    // A log holding only its header row shows no rejected lines; crlf builds the expected text
    // with CRLF line endings.
    EXPECT_EQ(read_file(dir / "out/ec_log.csv"), crlf({"line,kind,id,detail,text"}));

    // --infer prints the layout entries it would use: the logger units are mapped to UDUNITS-2
    // spellings, and these sample columns get "time: point".
    RunResult infer = flysplit(dir, {"--infer", file.string()});
    ASSERT_EQ(infer.exit_status, 0) << infer.err;
    for (const char* want :
         {"{ name = \"Ux\", units = \"m s-1\", cell_methods = \"time: point\" }",
          "{ name = \"co2\", units = \"mg m-3\", cell_methods = \"time: point\" }",
          "{ name = \"Ts\", units = \"degC\", cell_methods = \"time: point\" }",
          "{ name = \"press\", units = \"kPa\", cell_methods = \"time: point\" }"}) {
        EXPECT_NE(infer.out.find(want), std::string::npos) << want << "\n" << infer.out;
    }
}

TEST(FlysplitTableRealData, SapFlowEvery15Minutes) {
    if (real_file_missing("cr1000_sapflow.dat")) GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_real_sap");
    const fs::path file = real_file("cr1000_sapflow.dat");
    RunResult r = flysplit(dir, {"-o", "out", "--stem", "sap", file.string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Worked numbers: 1380 lines = 1376 rows + 4 header lines.
    EXPECT_NE(r.out.find("1380 lines read (0.2 MB, 1 file): 1376 rows, 0 rejected, 4 header lines"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("time range: 2021-05-18T00:00:00Z to 2021-06-01T07:45:00Z"),
              std::string::npos)
        << r.out;
    // Consecutive records with no gap and no backward jump give zero for both counters.
    EXPECT_NE(r.out.find("records_missing 0 clock_reset 0"), std::string::npos) << r.out;
    std::vector<std::string> rows = lines_of(read_file(dir / "out/sap_sapflow.csv"));
    ASSERT_FALSE(rows.empty());
    // Array-element headers such as "DiffVolt_Avg(1)" appear as "DiffVolt_Avg_1", following the CF
    // naming rule.
    EXPECT_EQ(rows[0],
              "time,record,Statname,BattV_Avg,DiffVolt_Avg_1,DiffVolt_Avg_2,DiffVolt_Avg_3,"
              "DiffVolt_Avg_4,DiffVolt_Avg_5,DiffVolt_Avg_6,DiffVolt_Avg_7,DiffVolt_Avg_8,"
              "DiffVolt_1,DiffVolt_2,DiffVolt_3,DiffVolt_4,DiffVolt_5,DiffVolt_6,DiffVolt_7,"
              "DiffVolt_8");
    // The doubled comma after record 1670 is the Statname column, which is "NAN" throughout and so
    // empty.
    EXPECT_EQ(rows[1].substr(0, 32), "2021-05-18T00:00:00Z,1670,,13.74");
    expect_rows_match(lines_of(read_file(file)), rows);

    RunResult infer = flysplit(dir, {"--infer", file.string()});
    ASSERT_EQ(infer.exit_status, 0) << infer.err;
    // A 15-minute table gives an interval of 900 s on the mean taken from "Avg".
    EXPECT_NE(infer.out.find("{ name = \"BattV_Avg\", units = \"V\", cell_methods = \"time: mean "
                             "(interval: 900 s)\" }"),
              std::string::npos)
        << infer.out;
    // When a name has to change, the original header text is kept as long_name.
    EXPECT_NE(infer.out.find("{ name = \"DiffVolt_Avg_1\", units = \"mV\", long_name = "
                             "\"DiffVolt_Avg(1)\", cell_methods = \"time: mean (interval: 900 "
                             "s)\" }"),
              std::string::npos)
        << infer.out;
}

TEST(FlysplitTableRealData, BothTablesAndAMixedArrayFileInOneRun) {
    if (real_file_missing("cr1000_sapflow.dat") || real_file_missing("cr10x_multi_id_10rows.dat") ||
        real_file_missing("cr3000_ts_above_20hz_excerpt.dat"))
        GTEST_SKIP() << "real data missing";
    ScratchDir dir("fs_real_all");
    RunResult r = flysplit(
        dir, {"-o", "out", "--stem", "all", real_file("cr10x_multi_id_10rows.dat").string(),
              real_file("cr1000_sapflow.dat").string(),
              real_file("cr3000_ts_above_20hz_excerpt.dat").string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The two TOA5 files give the 8 header lines (4 each), so the mixed array file adds none. 1380
    // + 3004 + 10 = 4394 lines, and 1376 + 3000 + 10 = 4386 rows.
    EXPECT_NE(r.out.find("4394 lines read (0.5 MB, 3 files): 4386 rows, 0 rejected, 8 header "
                         "lines"),
              std::string::npos)
        << r.out;
    // The mixed array file is split into one table per array id (201, 203, 204, 210), alongside
    // the two TOA5 tables.
    for (const char* table : {"201", "203", "204", "210", "sapflow", "ts_Above"}) {
        EXPECT_TRUE(file_exists(dir / ("out/all_" + std::string(table) + ".csv"))) << table;
    }
    // 1377 lines is the header row plus the 1376 sapflow rows.
    EXPECT_EQ(lines_of(read_file(dir / "out/all_sapflow.csv")).size(), 1377u);
}

// The netCDF file of both tables, read back by independent readers: ncdump for the
// header (units, names, cell methods), Python's netCDF4 for values and times.
TEST(FlysplitTableRealData, NetcdfCarriesUnitsNamesAndTimes) {
    if (real_file_missing("cr1000_sapflow.dat") ||
        real_file_missing("cr3000_ts_above_20hz_excerpt.dat"))
        GTEST_SKIP() << "real data missing";
    if (!fs::exists("/usr/bin/ncdump")) GTEST_SKIP() << "no ncdump (netcdf-bin)";
    ScratchDir dir("fs_real_nc");
    RunResult r = flysplit(dir, {"-o", "out", "--stem", "both", "--format", "csv,netcdf",
                                 real_file("cr1000_sapflow.dat").string(),
                                 real_file("cr3000_ts_above_20hz_excerpt.dat").string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    RunResult h = run_program("/usr/bin/ncdump", dir.path(), "", {}, {"-h", "out/both.nc"});
    ASSERT_EQ(h.exit_status, 0) << h.err;
    // Variables carry their table's name as prefix, each table has its own time dimension, and the
    // global logger attributes join both tables' values with ", ".
    for (const char* want : {
             "double sapflow_BattV_Avg(time_sapflow)",
             "sapflow_BattV_Avg:units = \"V\"",
             "sapflow_BattV_Avg:cell_methods = \"time: mean (interval: 900 s)\"",
             "sapflow_DiffVolt_Avg_1:units = \"mV\"",
             "sapflow_DiffVolt_Avg_1:long_name = \"DiffVolt_Avg(1)\"",
             "ts_Above_Ux:units = \"m s-1\"",
             "ts_Above_Ts:units = \"degC\"",
             "ts_Above_co2:units = \"mg m-3\"",
             "ts_Above_press:units = \"kPa\"",
             ":logger_station = \"PNNL_11, 6843\"",
             ":logger_table = \"sapflow, ts_Above\"",
         }) {
        EXPECT_NE(h.out.find(want), std::string::npos) << want << "\n" << h.out;
    }
    // The script prints: the ts_Above row count; the first two times minus 12:45:00 UTC, which
    // shows they are epoch seconds keeping the fractions; the sapflow row count; its first time
    // and record; the first Ux value; and 1 if the all-NAN Statname column is fully masked.
    const std::string script =
        "import netCDF4, sys\n"
        "d = netCDF4.Dataset('out/both.nc')\n"
        "t = d['time_ts_Above'][:]\n"
        "s = d['time_sapflow'][:]\n"
        "print(len(t), '%.2f' % (t[0] - 1339073100), '%.2f' % (t[1] - 1339073100), len(s),\n"
        "      int(s[0]), int(d['sapflow_record'][0]), float(d['ts_Above_Ux'][0]),\n"
        "      int(d['sapflow_Statname'][:].mask.all()))\n";
    write_file(dir / "read.py", script);
    RunResult py = run_program("/usr/bin/python3", dir.path(), "", {}, {"read.py"});
    ASSERT_EQ(py.exit_status, 0) << py.err;
    // 2012-06-07T12:45:00Z is 1339073100; 2021-05-18T00:00:00Z is 1621296000.
    EXPECT_EQ(py.out, "3000 0.05 0.10 1376 1621296000 1670 2.00875 1\n");
}
