// Quality flags end to end: a mixed-array file and a table file with `qc` tables, their
// flags in the CSV's _qc columns, the netCDF flag variables read back with netCDF4 and
// xarray (which opens the file without a warning), the CF check, and the summary's counts.
// Every expected flag is worked by hand from the rules, beside its row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/real_data.hpp"
#include "support/run_program.hpp"
#include "support/tob_writer.hpp"

using namespace testsupport;

namespace {

RunResult flysplit(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

RunResult script(const ScratchDir& dir, const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), std::string(FT_SOURCE_DIR) + "/tests/netcdf/" + name);
    return run_program("/usr/bin/python3", dir.path(), "", {}, args);
}

// The cells of CSV column `name` (no quoted fields in these tables), or the header when
// the column is not there.
std::vector<std::string> csv_column(const std::string& csv, const std::string& name) {
    const std::vector<std::string> lines = lines_of(csv);
    const std::vector<std::string> header = split(lines.at(0), ',');
    std::size_t c = 0;
    while (c < header.size() && header[c] != name) ++c;
    if (c == header.size()) return {"no column " + name + " in " + lines.at(0)};
    std::vector<std::string> out;
    for (std::size_t i = 1; i < lines.size(); ++i) out.push_back(split(lines[i], ',').at(c));
    return out;
}

// Array 5 every 30 s; `t` has all four tests, `rh` a one-sided range, `p` none (its over-
// range sentinel is flagged in netCDF alone). A gap is more than 100 s.
const char* kLayout = R"([attributes]
title = "Quality flags"
summary = "A met array with every test"
keywords = "air temperature"

[5]
name = "met"
time = { year = 1, day = 2, hhmm = 3, seconds = 4 }
columns = ["t", "rh", "p"]

[5.qc]
max_gap_seconds = 100
t = { gross_range = { fail = [-40, 50], suspect = [-30, 40] }, spike = { suspect = 2.0, fail = 5.0 }, rate_of_change = { suspect = 0.5 }, flat_line = { tolerance = 0.1, suspect_seconds = 60, fail_seconds = 120 } }
rh = { gross_range = { fail = [0, inf] } }

[6]
name = "other"
columns = ["v"]
sentinels = []
)";

const char* kInput =
    "5,2024,100,1200,0,1,50,1000\n"       // r0
    "5,2024,100,1200,30,1,50,1000\n"      // r1
    "6,7\n"                               // no test, no sentinel: no flags
    "5,2024,100,1201,0,4,-1,6999\n"       // r2
    "5,2024,100,1201,30,1,50,1000\n"      // r3
    "5,2024,100,1202,0,-6999,50,1000\n"   // r4
    "5,2024,100,1205,0,60,1e300,1000\n"   // r5: 180 s after r4, a gap
    "5,2024,100,1205,30,6999,50,-6999\n"  // r6
    "5,2024,100,1206,0,20,50,1000\n";     // r7

// t, by test (g gross range, s spike, r rate of change, f flat line, o sentinel):
//   r0 1:  g1 s2 (first) r2 (first) f1 o1
//   r1 1:  g1 s1 (|1 - (1 + 4)/2| = 1.5) r1 f1 (30 s) o1
//   r2 3:  g1 s3 (|4 - 1| = 3) r1 (3 / 30 s) f1 o1
//   r3 1:  g1 s2 (next missing) r1 f1 o1
//   r4 9:  missing in every test
//   r5 4:  g4 (60 > 50) s2 r2 (before: missing, and a gap) f1 o1
//   r6 4:  o4 (over range); the other tests 2
//   r7 1:  g1 s2 (last) r2 (before: over range) f1 o1
const std::vector<std::string> kTFlags = {"1", "1", "3", "1", "9", "4", "4", "1"};
// rh: fail = [0, inf]: -1 fails; 1e300 is within.
const std::vector<std::string> kRhFlags = {"1", "1", "4", "1", "1", "1", "1", "1"};

const char* kChecks = R"({
  "arrays": ["met", "other"],
  "raw": {
    "met_t_qc": [1, 1, 3, 1, 9, 4, 4, 1],
    "met_t_qc_gross_range": [1, 1, 1, 1, 9, 4, 2, 1],
    "met_t_qc_spike": [2, 1, 3, 2, 9, 2, 2, 2],
    "met_t_qc_rate_of_change": [2, 1, 1, 1, 9, 2, 2, 2],
    "met_t_qc_flat_line": [1, 1, 1, 1, 9, 1, 2, 1],
    "met_t_qc_sentinel": [1, 1, 1, 1, 9, 1, 4, 1],
    "met_p_qc": [1, 1, 4, 1, 1, 1, 9, 1],
    "met_p_qc_sentinel": [1, 1, 4, 1, 1, 1, 9, 1],
    "met_t": [1, 1, 4, 1, -6999, 60, -6999, 20]
  },
  "attributes": {
    "met_t": {"_FillValue": -6999.0, "missing_value": null,
              "ancillary_variables": "met_t_qc met_t_qc_gross_range met_t_qc_spike met_t_qc_rate_of_change met_t_qc_flat_line met_t_qc_sentinel"},
    "met_p": {"ancillary_variables": "met_p_qc met_p_qc_sentinel"},
    "met_t_qc": {"standard_name": "aggregate_quality_flag", "_FillValue": null,
                 "flag_values": [1, 2, 3, 4, 9],
                 "flag_meanings": "GOOD UNKNOWN SUSPECT FAIL MISSING"},
    "met_t_qc_gross_range": {"standard_name": "gross_range_test_quality_flag",
                             "fail": [-40.0, 50.0], "suspect": [-30.0, 40.0]},
    "met_t_qc_spike": {"standard_name": "spike_test_quality_flag", "suspect": 2.0,
                       "fail": 5.0, "max_gap_seconds": 100.0},
    "met_t_qc_rate_of_change": {"standard_name": "rate_of_change_test_quality_flag",
                                "suspect": 0.5},
    "met_t_qc_flat_line": {"standard_name": "flat_line_test_quality_flag",
                           "tolerance": 0.1, "suspect_seconds": 60.0, "fail_seconds": 120.0},
    "met_t_qc_sentinel": {"standard_name": null, "missing_sentinel": -6999.0,
                          "over_range_sentinels": 6999.0},
    "met_rh_qc_gross_range": {"fail": [0.0, Infinity], "suspect": null},
    "other_v": {"ancillary_variables": null}
  },
  "absent": ["other_v_qc"]
})";

}  // namespace

TEST(FlysplitQcRun, MixedArrayFlagsInCsvNetcdfAndSummary) {
    ScratchDir dir("qc_mixed");
    write_file(dir / "layout.toml", kLayout);
    write_file(dir / "in.dat", kInput);
    write_file(dir / "checks.json", kChecks);
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", "csv,netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string met = read_file(dir / "in_met.csv");
    EXPECT_EQ(lines_of(met).at(0), "time,t,t_qc,rh,rh_qc,p") << "in_met.csv: the header";
    EXPECT_EQ(csv_column(met, "t_qc"), kTFlags) << "in_met.csv: t's aggregate flags";
    EXPECT_EQ(csv_column(met, "rh_qc"), kRhFlags) << "in_met.csv: rh's aggregate flags";
    EXPECT_EQ(csv_column(met, "t"),
              (std::vector<std::string>{"1", "1", "4", "1", "", "60", "", "20"}));
    // An array without tests is written as ever.
    EXPECT_EQ(read_file(dir / "in_other.csv"), "time,v\r\n2024-04-09T12:00:30Z,7\r\n");
    // Counts 1/2/3/4/9 of the aggregate, then of each test; -6999 (9) apart from 6999 (4).
    for (const char* line :
         {"quality flags (values flagged 1 good/2 unknown/3 suspect/4 fail/9 missing):\n",
          "  ID 5 t: 4/0/1/2/1; gross_range 5/1/0/1/1, spike 1/5/1/0/1, rate_of_change "
          "3/4/0/0/1, flat_line 6/1/0/0/1, sentinel 6/0/0/1/1\n",
          "  ID 5 rh: 7/0/0/1/0; gross_range 7/0/0/1/0, sentinel 8/0/0/0/0\n",
          "  ID 5 p: 6/0/0/1/1; sentinel 6/0/0/1/1\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << "summary lacks " << line << r.out;
    }
    EXPECT_EQ(r.out.find("ID 6 v:"), std::string::npos) << r.out;
    RunResult back = script(dir, "read_back.py", {".", "in", "checks.json"});
    EXPECT_EQ(back.exit_status, 0) << back.err << back.out;
    RunResult cf = script(dir, "cf_check.py", {"in.nc"});
    EXPECT_EQ(cf.exit_status, 0) << cf.err << cf.out;
    RunResult opens = script(dir, "opens.py", {"in.nc"});
    EXPECT_EQ(opens.exit_status, 0) << "opened with warnings as errors: " << opens.err;
}

namespace {

const char* kEnv = "\"TOA5\",\"ST1\",\"CR1000X\",\"4321\",\"CR1000X.Std.04\",\"p.CR1X\",\"777\",";

// A table with a layout entry: its sentinels and a range test of `x`.
const char* kTableLayout = R"([met]
sentinels = [-6999, 6999]

[met.qc]
x = { gross_range = { suspect = [0, 10] } }
)";

}  // namespace

TEST(FlysplitQcRun, TableFileFlagsAndItsRecordNumbers) {
    ScratchDir dir("qc_table");
    std::string file =
        std::string(kEnv) + "\"met\"\r\n" +
        "\"TIMESTAMP\",\"RECORD\",\"x\",\"y\",\"z\"\r\n"
        "\"TS\",\"RN\",\"mV\",\"mV\",\"mV\"\r\n\"\",\"\",\"Avg\",\"Avg\",\"Avg\"\r\n";
    const char* rows[] = {
        "\"2024-03-01 00:15:00\",6999,5,1,0",   // record 6999 is a record, not a sentinel
        "\"2024-03-01 00:30:00\",7000,11,1,0",  // x: suspect
        "\"2024-03-01 00:45:00\",7001,6999,-6999,0",
        "\"2024-03-01 01:00:00\",7002,\"NAN\",2,0",
    };
    for (const char* row : rows) file += std::string(row) + "\r\n";
    write_file(dir / "in.dat", file);
    write_file(dir / "layout.toml", kTableLayout);
    write_file(dir / "checks.json", R"({
  "arrays": ["met"],
  "raw": {"met_record": [6999, 7000, 7001, 7002], "met_x_qc": [1, 3, 4, 9],
          "met_x_qc_sentinel": [1, 1, 4, 9], "met_y_qc_sentinel": [1, 1, 9, 1]},
  "attributes": {"met_record": {"coverage_content_type": "auxiliaryInformation",
                                "_FillValue": null, "long_name": "record number"}}
})");
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", "csv,netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string met = read_file(dir / "in_met.csv");
    EXPECT_EQ(lines_of(met).at(0), "time,record,x,x_qc,y,z") << "in_met.csv: the header";
    EXPECT_EQ(csv_column(met, "x_qc"), (std::vector<std::string>{"1", "3", "4", "9"}));
    EXPECT_EQ(csv_column(met, "record"),
              (std::vector<std::string>{"6999", "7000", "7001", "7002"}));
    EXPECT_EQ(r.out.find("table met record:"), std::string::npos) << "no record flags: " << r.out;
    // z, flagged for sentinels alone, had none: no line of n/0/0/0/0.
    EXPECT_EQ(r.out.find("table met z:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  table met y: 3/0/0/0/1; sentinel 3/0/0/0/1\n"), std::string::npos);
    EXPECT_NE(r.out.find("  table met x: 1/0/1/1/1; gross_range 1/1/1/0/1, sentinel "
                         "2/0/0/1/1\n"),
              std::string::npos)
        << r.out;
    RunResult back = script(dir, "read_back.py", {".", "in", "checks.json"});
    EXPECT_EQ(back.exit_status, 0) << back.err << back.out;
    RunResult nc_type = run_program("/usr/bin/ncdump", dir.path(), "", {}, {"-h", "in.nc"});
    EXPECT_NE(nc_type.out.find("int64 met_record(time_met)"), std::string::npos) << nc_type.out;
    RunResult opens = script(dir, "opens.py", {"in.nc"});
    EXPECT_EQ(opens.exit_status, 0) << "opened with warnings as errors: " << opens.err;
}

// The same table as a binary file: its sentinels told apart, its record 6999 a record, its
// float column a float variable with the same flags.
TEST(FlysplitQcRun, BinaryTableFileFlagsAsItsTextTwin) {
    ScratchDir dir("qc_binary");
    std::string file = tob1_header({{"SECONDS", "ULONG"},
                                    {"NANOSECONDS", "ULONG"},
                                    {"RECORD", "ULONG"},
                                    {"x", "IEEE4", "mV", "Avg"},
                                    {"y", "LONG", "mV", "Avg"},
                                    {"z", "FP2", "mV", "Avg"}});
    struct Record {
        std::uint32_t record, x;  // x: a float's bits
        std::int32_t y;
    };
    const Record records[] = {
        {6999, 0x40A00000, 1},      // 5
        {7000, 0x41300000, 1},      // 11: suspect
        {7001, 0x45DAB800, -6999},  // 6999: over range; y missing
        {7002, 0x7FC00000, 2},      // NaN: missing
    };
    std::uint32_t seconds = 1078100100;  // 2024-03-01 00:15:00, since 1990
    for (const Record& r : records) {
        put_le(file, seconds, 4);
        put_le(file, 0, 4);
        put_le(file, r.record, 4);
        put_le(file, r.x, 4);
        put_le(file, static_cast<std::uint32_t>(r.y), 4);
        put_be(file, 0x0000, 2);
        seconds += 900;
    }
    write_file(dir / "in.dat", file);
    std::string layout = kTableLayout;
    layout.replace(layout.find("[met]"), 5, "[tb]");
    layout.replace(layout.find("[met.qc]"), 8, "[tb.qc]");
    write_file(dir / "layout.toml", layout);
    write_file(dir / "checks.json", R"({
  "arrays": ["tb"],
  "types": {"tb_x": "f4", "tb_y": "i4", "tb_record": "i8"},
  "raw": {"tb_record": [6999, 7000, 7001, 7002], "tb_x_qc": [1, 3, 4, 9],
          "tb_x_qc_sentinel": [1, 1, 4, 9], "tb_y_qc_sentinel": [1, 1, 9, 1],
          "tb_y": [1, 1, -6999, 2]},
  "attributes": {"tb_x": {"_FillValue": -6999.0}, "tb_y": {"_FillValue": -6999}}
})");
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", "csv,netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string tb = read_file(dir / "in_tb.csv");
    EXPECT_EQ(csv_column(tb, "x_qc"), (std::vector<std::string>{"1", "3", "4", "9"}));
    EXPECT_EQ(csv_column(tb, "record"), (std::vector<std::string>{"6999", "7000", "7001", "7002"}));
    EXPECT_NE(r.out.find("  table tb y: 3/0/0/0/1; sentinel 3/0/0/0/1\n"), std::string::npos)
        << r.out;
    RunResult back = script(dir, "read_back.py", {".", "in", "checks.json"});
    EXPECT_EQ(back.exit_status, 0) << back.err << back.out;
}

// Without tests, sentinel flags are written to netCDF alone: a CSV run flags nothing, and its
// summary has no counts.
TEST(FlysplitQcRun, SentinelFlagsOnlyWhereWritten) {
    ScratchDir dir("qc_sentinels_alone");
    std::string layout = kLayout;
    layout.erase(layout.find("[5.qc]"), layout.find("[6]") - layout.find("[5.qc]"));
    write_file(dir / "layout.toml", layout);
    write_file(dir / "in.dat", kInput);
    struct Case {
        const char* format;
        bool counted;
    };
    for (const Case& c : {Case{"csv", false}, Case{"netcdf", true}, Case{"csv,netcdf", true}}) {
        RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", c.format, "in.dat"});
        ASSERT_EQ(r.exit_status, 0) << c.format << ": " << r.err;
        EXPECT_EQ(r.out.find("  ID 5 t: 6/0/0/1/1; sentinel 6/0/0/1/1\n") != std::string::npos,
                  c.counted)
            << c.format << ": " << r.out;
        EXPECT_EQ(r.out.find("ID 5 rh:"), std::string::npos) << "rh had no sentinel: " << r.out;
    }
    EXPECT_EQ(lines_of(read_file(dir / "in_met.csv")).at(0), "time,t,rh,p");
}
