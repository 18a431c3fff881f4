// flysplit on table files (TOA5) end to end, on small fixtures: each header variant, each
// fault of real tables, a layout entry for a table, --infer, and a mixed-array file and a
// table file in one run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/real_data.hpp"
#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The environment line of a table file without its table name: `toa5` appends the quoted name as
// the line's last field, after the trailing comma. The summary test at the end expects these
// fields as station, model, serial_number, os, program and program_signature.
const char* kEnv =
    "\"TOA5\",\"ST1\",\"CR1000X\",\"4321\",\"CR1000X.Std.04\",\"CPU:met.CR1X\",\"777\",";

// A table file: the environment line for table `table`, then `lines`, each ended by
// `end`; `last_end` false leaves the last line without one.
std::string toa5(const std::string& table, const std::vector<std::string>& lines,
                 const std::string& end = "\r\n", bool last_end = true) {
    // The environment line always gets `end`, even when `lines` is empty. `last_end` applies only
    // to the last entry of `lines`.
    std::string out = std::string(kEnv) + "\"" + table + "\"" + end;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        // `i + 1 < lines.size()` holds for every line but the last. For example, {"a","b"} with
        // "\n" and `last_end` false gives "...\"met\"\na\nb".
        if (last_end || i + 1 < lines.size()) out += end;
    }
    return out;
}

// The header lines of a table of TIMESTAMP, RECORD and one field `name` of unit `unit`.
std::vector<std::string> one_field(const std::string& name = "x", const std::string& unit = "mV",
                                   const std::string& processing = "Avg") {
    // Three header lines: names, units, then processing. TIMESTAMP and RECORD take the units TS
    // and RN and an empty processing. With the environment line they make the 4 header lines the
    // summaries count per file.
    return {"\"TIMESTAMP\",\"RECORD\",\"" + name + "\"", "\"TS\",\"RN\",\"" + unit + "\"",
            "\"\",\"\",\"" + processing + "\""};
}

// `header` is taken by value, so the caller's vector stays as it was. The rows are appended after
// the header lines and the whole body is returned, ready for `toa5`.
std::vector<std::string> with(std::vector<std::string> header,
                              const std::vector<std::string>& rows) {
    header.insert(header.end(), rows.begin(), rows.end());
    return header;
}

// Runs the built flysplit with `dir` as its directory, so relative inputs such as "t.dat" and
// outputs such as "out/..." resolve inside the scratch directory.
RunResult flysplit(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

}  // namespace

// Each header variant must convert cleanly. Timestamps become ISO 8601 with a Z, names such as
// Teros(1,1) become Teros_1_1, "NAN" becomes an empty cell, and text holding commas or quotes is
// quoted again CSV-style.
TEST(FlysplitTable, HeaderVariants) {
    struct Case {
        const char* what;
        std::string file;
        std::string csv;  // out/t_<table>.csv
    };
    // The fractional-seconds case keeps each width as written (.05, .1, none). The LF case shows
    // numbers are rewritten in a normal form: 1E-05 as 1e-05, INF as inf.
    const Case cases[] = {
        {"commas inside quoted names, empty and UTF-8 units",
         toa5("met", {"\"TIMESTAMP\",\"RECORD\",\"Teros(1,1)\",\"Rn\",\"T\"",
                      "\"TS\",\"RN\",\"\",\"W/m²\",\"°C\"", "\"\",\"\",\"Smp\",\"Avg\",\"Avg\"",
                      "\"2024-03-01 00:15:00\",5,0.25,412.5,-3.5"}),
         crlf({"time,record,Teros_1_1,Rn,T", "2024-03-01T00:15:00Z,5,0.25,412.5,-3.5"})},
        {"string columns with spaces, commas and quotes; NAN empty",
         toa5("met", {"\"TIMESTAMP\",\"RECORD\",\"site\",\"v\"", "\"TS\",\"RN\",\"\",\"V\"",
                      "\"\",\"\",\"Smp\",\"Smp\"", "\"2024-03-01 00:15:00\",5,\"North field\",1",
                      "\"2024-03-01 00:30:00\",6,\"a, \"\"b\"\"\",2",
                      "\"2024-03-01 00:45:00\",7,\"NAN\",\"NAN\""}),
         crlf({"time,record,site,v", "2024-03-01T00:15:00Z,5,North field,1",
               "2024-03-01T00:30:00Z,6,\"a, \"\"b\"\"\",2", "2024-03-01T00:45:00Z,7,,"})},
        {"TMx columns as ISO 8601 UTC text",
         toa5("met",
              {"\"TIMESTAMP\",\"RECORD\",\"WS_Max\",\"WS_TMx\"", "\"TS\",\"RN\",\"m/s\",\"m/s\"",
               "\"\",\"\",\"Max\",\"TMx\"", "\"2024-03-02 00:00:00\",1,7.5,\"2024-03-01 13:42:10\"",
               "\"2024-03-03 00:00:00\",2,\"NAN\",\"NAN\""}),
         crlf({"time,record,WS_Max,WS_TMx", "2024-03-02T00:00:00Z,1,7.5,2024-03-01T13:42:10Z",
               "2024-03-03T00:00:00Z,2,,"})},
        {"fractional seconds of varying width",
         toa5("fast",
              with(one_field(), {"\"2012-06-07 12:45:00.05\",1,1", "\"2012-06-07 12:45:00.1\",2,2",
                                 "\"2012-06-07 12:45:01\",3,3"})),
         crlf({"time,record,x", "2012-06-07T12:45:00.05Z,1,1", "2012-06-07T12:45:00.1Z,2,2",
               "2012-06-07T12:45:01Z,3,3"})},
        {"LF line ends, no line end after the last line, numbers of every form",
         toa5("met",
              with(one_field(),
                   {"\"2024-03-01 00:15:00\",1,1E-05", "\"2024-03-01 00:30:00\",2,-0.8890001",
                    "\"2024-03-01 00:45:00\",3,\"INF\"", "\"2024-03-01 01:00:00\",4,\"-INF\""}),
              "\n", false),
         crlf({"time,record,x", "2024-03-01T00:15:00Z,1,1e-05", "2024-03-01T00:30:00Z,2,-0.8890001",
               "2024-03-01T00:45:00Z,3,inf", "2024-03-01T01:00:00Z,4,-inf"})},
        {"no RECORD field",
         toa5("met", {"\"TIMESTAMP\",\"x\"", "\"TS\",\"mm\"", "\"\",\"Tot\"",
                      "\"2024-03-01 00:15:00\",0.2"}),
         crlf({"time,x", "2024-03-01T00:15:00Z,0.2"})},
    };
    for (const Case& c : cases) {
        // A fresh scratch directory per case keeps one case's outputs from being read as
        // another's.
        ScratchDir dir("fs_toa5");
        write_file(dir / "t.dat", c.file);
        // "-o out" puts the outputs under out/, named from the input's stem "t" plus the table
        // name.
        RunResult r = flysplit(dir, {"-o", "out", "t.dat"});
        ASSERT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
        // Only the fractional-seconds case names its table "fast", so the expected CSV's name is
        // picked from the file text.
        const std::string table = c.file.find("\"fast\"") != std::string::npos ? "fast" : "met";
        EXPECT_EQ(read_file(dir / ("out/t_" + table + ".csv")), c.csv) << c.what;
        // None of these variants is a fault, so the log holds its header row only.
        EXPECT_EQ(read_file(dir / "out/t_log.csv"), crlf({"line,kind,id,detail,text"})) << c.what;
        // Each case has one table file, so the summary must report exactly its environment line
        // plus three header lines.
        EXPECT_NE(r.out.find(" rejected, 4 header lines\n"), std::string::npos) << r.out;
    }
}

TEST(FlysplitTable, FaultsOfRealTables) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;  // after one_field()'s header
        std::vector<std::string> csv;   // rows of out/t_met.csv after its header row
        std::vector<std::string> log;   // rows of out/t_log.csv after its header row
        const char* counts;             // in the summary
    };
    const Case cases[] = {
        {"records missing",
         {"\"2024-03-01 00:15:00\",10,1", "\"2024-03-01 01:00:00\",13,2",
          "\"2024-03-01 01:15:00\",15,3"},
         {"2024-03-01T00:15:00Z,10,1", "2024-03-01T01:00:00Z,13,2", "2024-03-01T01:15:00Z,15,3"},
         {"6,records_missing,,2 records missing: 11 to 12,\"\"\"2024-03-01 01:00:00\"\",13,2\"",
          "7,records_missing,,1 record missing: 14,\"\"\"2024-03-01 01:15:00\"\",15,3\""},
         "table files: records_missing 2 clock_reset 0 header_changed 0"},
        {"records collected twice: the repeats are no rows",
         {"\"2024-03-01 00:15:00\",10,1", "\"2024-03-01 00:30:00\",11,2",
          "\"2024-03-01 00:15:00\",10,1", "\"2024-03-01 00:30:00\",11,2",
          "\"2024-03-01 00:45:00\",12,3"},
         {"2024-03-01T00:15:00Z,10,1", "2024-03-01T00:30:00Z,11,2", "2024-03-01T00:45:00Z,12,3"},
         {"7,repeated_record,,record 10 at 2024-03-01T00:15:00Z was read before,"
          "\"\"\"2024-03-01 00:15:00\"\",10,1\"",
          "8,repeated_record,,record 11 at 2024-03-01T00:30:00Z was read before,"
          "\"\"\"2024-03-01 00:30:00\"\",11,2\""},
         "repeated_record 2\n"},
        {"a clock reset: record 0, times again; rows kept",
         {"\"2024-03-01 00:15:00\",10,1", "\"2024-03-01 00:00:00\",0,2",
          "\"2024-03-01 00:15:00\",1,3"},
         {"2024-03-01T00:15:00Z,10,1", "2024-03-01T00:00:00Z,0,2", "2024-03-01T00:15:00Z,1,3"},
         {"6,clock_reset,,record 0 at 2024-03-01T00:00:00Z follows record 10 at "
          "2024-03-01T00:15:00Z,\"\"\"2024-03-01 00:00:00\"\",0,2\""},
         "table files: records_missing 0 clock_reset 1 header_changed 0"},
        {"time going back while records go on",
         {"\"2024-03-01 00:15:00\",10,1", "\"2024-02-01 00:30:00\",11,2"},
         {"2024-03-01T00:15:00Z,10,1", "2024-02-01T00:30:00Z,11,2"},
         {"6,time_backwards,,2024-02-01T00:30:00Z is before 2024-03-01T00:15:00Z,"
          "\"\"\"2024-02-01 00:30:00\"\",11,2\""},
         "time going backwards: 1\n"},
        {"field counts other than the header's; a bad timestamp; a bad number",
         {"\"2024-03-01 00:15:00\",10", "\"2024-03-01 00:30:00\",11,2,3",
          "\"2024-03-01 00:45:00\",12,3", "\"2024-13-01 01:00:00\",13,4",
          "\"2024-03-01 01:15:00\",14,x"},
         {"2024-03-01T00:45:00Z,12,3"},
         {"5,wrong_field_count,,\"2 fields, the header has 3\",\"\"\"2024-03-01 00:15:00\"\",10\"",
          "6,wrong_field_count,,\"4 fields, the header has 3\","
          "\"\"\"2024-03-01 00:30:00\"\",11,2,3\"",
          "8,bad_data,,the timestamp '2024-13-01 01:00:00' is no time,"
          "\"\"\"2024-13-01 01:00:00\"\",13,4\"",
          "9,bad_data,,x 'x' is no number,\"\"\"2024-03-01 01:15:00\"\",14,x\""},
         "bad_data 2 unknown_id 0 short_line 0 no_year 0 wrong_field_count 2"},
    };
    // Every case shares one_field()'s header, so the expected CSV always starts with
    // "time,record,x".
    for (const Case& c : cases) {
        ScratchDir dir("fs_fault");
        write_file(dir / "t.dat", toa5("met", with(one_field(), c.rows)));
        RunResult r = flysplit(dir, {"-o", "out", "t.dat"});
        ASSERT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
        std::vector<std::string> csv{"time,record,x"};
        csv.insert(csv.end(), c.csv.begin(), c.csv.end());
        EXPECT_EQ(read_file(dir / "out/t_met.csv"), crlf(csv)) << c.what;
        std::vector<std::string> log{"line,kind,id,detail,text"};
        log.insert(log.end(), c.log.begin(), c.log.end());
        EXPECT_EQ(read_file(dir / "out/t_log.csv"), crlf(log)) << c.what;
        // `counts` is a piece of the summary that must appear somewhere in stdout, not the whole
        // summary.
        EXPECT_NE(r.out.find(c.counts), std::string::npos) << c.what << ": " << r.out;
    }
}

// d1, d2 and d4 share a header and form one stream named after the first input, d1. d3's header
// names field y, so it goes to its own table met_2. Record 3 in d4 follows record 2 in d2, and no
// records_missing is logged. Record 1 in met_2 starts a new table, so no clock_reset is logged
// either.
TEST(FlysplitTable, DailyFilesAreOneStreamAndAChangedHeaderATableOfItsOwn) {
    ScratchDir dir("fs_daily");
    write_file(dir / "d1.dat", toa5("met", with(one_field(), {"\"2024-03-01 23:45:00\",1,1"})));
    write_file(dir / "d2.dat", toa5("met", with(one_field(), {"\"2024-03-02 00:00:00\",2,2"})));
    write_file(dir / "d3.dat",
               toa5("met", with(one_field("y", "mm", "Tot"), {"\"2024-03-02 00:15:00\",1,3"})));
    write_file(dir / "d4.dat", toa5("met", with(one_field(), {"\"2024-03-02 00:30:00\",3,4"})));
    RunResult r = flysplit(dir, {"-o", "out", "d1.dat", "d2.dat", "d3.dat", "d4.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "out/d1_met.csv"),
              crlf({"time,record,x", "2024-03-01T23:45:00Z,1,1", "2024-03-02T00:00:00Z,2,2",
                    "2024-03-02T00:30:00Z,3,4"}));
    // The changed table gets "_2" on its name and its own CSV.
    EXPECT_EQ(read_file(dir / "out/d1_met_2.csv"),
              crlf({"time,record,y", "2024-03-02T00:15:00Z,1,3"}));
    // Lines are numbered through the files in the order given.
    EXPECT_EQ(read_file(dir / "out/d1_log.csv"),
              crlf({"line,kind,id,detail,text",
                    "11,header_changed,,\"the header differs from d2.dat's: a table of its "
                    "own, met_2\"," +
                        std::string("\"\"\"TOA5\"\",\"\"ST1\"\",\"\"CR1000X\"\",\"\"4321\"\","
                                    "\"\"CR1000X.Std.04\"\",\"\"CPU:met.CR1X\"\",\"\"777\"\","
                                    "\"\"met\"\"\"")}));
    EXPECT_NE(r.out.find("20 lines read (0.0 MB, 4 files): 4 rows, 0 rejected, 16 header lines"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("header changed: table met after d2.dat continues as met_2 from d3.dat"),
              std::string::npos)
        << r.out;
}

// The mixed-array lines start with ID 7. The layout names it wx, takes year, day and hhmm from
// columns 1 to 3, and names the remaining value "a". utc_offset = 1 subtracts an hour: day 61 of
// leap year 2024 is March 1, so 00:15 local gives 2024-02-29T23:15Z. For table met, the entry
// renames record and x to rec and volts. Sentinel 9 empties the value 9.
TEST(FlysplitTable, MixedArrayFileAndTableFileInOneRun) {
    ScratchDir dir("fs_both");
    write_file(dir / "a.dat", "7,2024,61,15,1.5\n7,2024,61,30,2.5\n");
    write_file(dir / "t.dat", toa5("met", with(one_field(), {"\"2024-03-01 01:15:00\",1,9"})));
    write_file(dir / "l.toml",
               "utc_offset = 1\n[7]\nname = \"wx\"\ntime = { year = 1, day = 2, hhmm = 3 }\n"
               "columns = [\"a\"]\n[met]\ncolumns = [\"rec\", \"volts\"]\nsentinels = [9]\n");
    // Without -o, "--stem s" writes s_wx.csv and s_met.csv in the working directory, shown as "./"
    // in the summary.
    RunResult r = flysplit(dir, {"--layout", "l.toml", "--stem", "s", "a.dat", "t.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "s_wx.csv"),
              crlf({"time,a", "2024-02-29T23:15:00Z,1.5", "2024-02-29T23:30:00Z,2.5"}));
    EXPECT_EQ(read_file(dir / "s_met.csv"), crlf({"time,rec,volts", "2024-03-01T00:15:00Z,1,"}));
    EXPECT_NE(r.out.find("  ID 7: 2 rows -> ./s_wx.csv\n  table met: 1 rows -> ./s_met.csv"),
              std::string::npos)
        << r.out;
}

// The table's local 00:15 shifts by the offset. -7 gives 07:15Z, the layout's 1 gives 23:15Z the
// day before, and 5.5 gives 18:45Z the day before. The third case shows that the command-line
// value wins over the layout's.
TEST(FlysplitTable, UtcOffsetOnTheCommandLine) {
    ScratchDir dir("fs_offset");
    write_file(dir / "t.dat", toa5("met", with(one_field(), {"\"2024-03-01 00:15:00\",1,1"})));
    write_file(dir / "l.toml", "utc_offset = 1\n[met]\n");
    for (const auto& [args, want] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--utc-offset", "-7", "t.dat"}, "2024-03-01T07:15:00Z"},
             {{"--layout", "l.toml", "t.dat"}, "2024-02-29T23:15:00Z"},
             {{"--layout", "l.toml", "--utc-offset", "5.5", "t.dat"}, "2024-02-29T18:45:00Z"}}) {
        RunResult r = flysplit(dir, args);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(read_file(dir / "t_met.csv"), crlf({"time,record,x", want + ",1,1"}));
    }
}

// --infer prints a layout entry derived from the header. Avg, Smp and Max become mean, point and
// maximum. The 900 s interval matches the rows' 15-minute spacing. Deg C and m^3/m^3 map to
// UDUNITS spellings. A renamed field keeps its written name in long_name. An unknown unit and a
// text column are noted in trailing comments.
TEST(FlysplitTable, InferPrintsTheLayoutTheHeaderImplies) {
    ScratchDir dir("fs_infer");
    write_file(dir / "t.dat",
               toa5("ClimaVue50_15min",
                    {"\"TIMESTAMP\",\"RECORD\",\"AirT_Avg\",\"Teros(1,1)\",\"odd\",\"site\"",
                     "\"TS\",\"RN\",\"Deg C\",\"m^3/m^3\",\"furlongs\",\"\"",
                     "\"\",\"\",\"Avg\",\"Smp\",\"Max\",\"Smp\"",
                     "\"2024-03-01 00:15:00\",1,1,0.3,1,\"a\"",
                     "\"2024-03-01 00:30:00\",2,1,0.3,1,\"b\""}));
    RunResult r = flysplit(dir, {"--infer", "t.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("[ClimaVue50_15min]\ncolumns = [\n"
                         "    { name = \"record\", long_name = \"record number\" },\n"
                         "    { name = \"AirT_Avg\", units = \"degC\", cell_methods = \"time: "
                         "mean (interval: 900 s)\" },\n"
                         "    { name = \"Teros_1_1\", units = \"m3 m-3\", long_name = "
                         "\"Teros(1,1)\", cell_methods = \"time: point\" },\n"
                         "    { name = \"odd\", cell_methods = \"time: maximum (interval: 900 "
                         "s)\" },  # logger units \"furlongs\" not mapped\n"
                         "    { name = \"site\", cell_methods = \"time: point\" },  # text\n]\n"),
              std::string::npos)
        << r.out;
    // A plain run reports the same unmapped unit in its summary, prefixed by the table name.
    RunResult run = flysplit(dir, {"t.dat"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("units not mapped: ClimaVue50_15min.odd 'furlongs'"), std::string::npos)
        << run.out;
}

// A layout --infer prints always loads, and a run takes it: texts of a header that are no
// UTF-8 or hold control characters are read as U+FFFD, in the printed layout as in the run.
TEST(FlysplitTable, EveryInferredLayoutLoads) {
    // One data row, shared by the hand-made cases below.
    const std::string header_rows = "\"2024-03-01 00:15:00\",1,1";
    struct Case {
        const char* what;
        std::string name;  // of the input file
        std::string file;
    };
    // Each case puts bytes that are not valid UTF-8, or control characters, into one part of the
    // header. A literal such as "a\x01" "b" is split because a hex escape would otherwise take the
    // following hex-digit letter (b, C) into the escape.
    std::vector<Case> cases = {
        {"environment not UTF-8, a control character in it", "t.dat",
         "\"TOA5\",\"St\xf6rtebeker\",\"CR1000\",\"1\",\"OS\",\"p\x01q.CR1\",\"7\",\"met\"\r\n" +
             crlf(with(one_field(), {header_rows}))},
        {"field name with a control character", "t.dat",
         toa5("met", with(one_field("a\x01"
                                    "b"),
                          {header_rows}))},
        {"field name and units not UTF-8", "t.dat",
         toa5("met", with(one_field("T\xb0"
                                    "C",
                                    "\xb0"
                                    "C"),
                          {header_rows}))},
        {"table name not UTF-8, with a control character", "t.dat",
         toa5("t\xe9\x02n", with(one_field(), {header_rows}))},
        {"a tab in a field name", "t.dat", toa5("met", with(one_field("a\tb"), {header_rows}))},
        {"mixed-array file of a name that is no UTF-8", "m\xe9.dat", "5,2024,62,0,1.5\n"},
    };
    // Real files are added only when the real-data directory is present: every .dat in it, plus
    // three files from its tob subdirectory.
    if (!real_data_missing()) {
        for (const auto& e : fs::directory_iterator(kRealData)) {
            if (e.path().extension() == ".dat") {
                cases.push_back({"real file", e.path().filename().string(), read_file(e.path())});
            }
        }
        for (const char* f :
             {"TOA5_TOB1_full9_2026_02_19_0945.dat", "TOA5_TOB3_long19_2026_02_19_0946.dat",
              "TOA5_TOB3_partial3_2026_02_20_1307.dat"}) {
            cases.push_back({"real file", f, read_file(kRealData / "tob" / f)});
        }
    }
    // Each case takes three steps: infer a layout, load it alone with --show-layout, then convert
    // the input with it. All three must succeed.
    for (const Case& c : cases) {
        ScratchDir dir("fs_infer_loads");
        write_file(dir / c.name, c.file);
        RunResult infer = flysplit(dir, {"--infer", c.name});
        ASSERT_EQ(infer.exit_status, 0) << c.what << " " << c.name << ": " << infer.err;
        write_file(dir / "l.toml", infer.out);
        RunResult show = flysplit(dir, {"--layout", "l.toml", "--show-layout"});
        // EXPECT rather than ASSERT, so the conversion is still tried and reported when loading
        // fails.
        EXPECT_EQ(show.exit_status, 0) << c.what << " " << c.name << ": the layout printed:\n"
                                       << infer.out << "does not load: " << show.err;
        RunResult run = flysplit(dir, {"--layout", "l.toml", "-q", "-o", "out", c.name});
        EXPECT_EQ(run.exit_status, 0) << c.what << " " << c.name << ": " << run.err;
    }
}

TEST(FlysplitTable, BadTableFilesNameTheFile) {
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {"header cut short", std::string(kEnv) + "\"met\"\r\n\"TIMESTAMP\",\"x\"\r\n",
         "t.dat: a table file whose header ends after 2 of its 4 lines"},
        {"units missing", toa5("met", {"\"TIMESTAMP\",\"x\"", "\"TS\"", "\"\",\"Avg\""}),
         "t.dat: header line 3: 1 units for 2 field names"},
    };
    for (const Case& c : cases) {
        ScratchDir dir("fs_badtoa5");
        write_file(dir / "t.dat", c.file);
        RunResult r = flysplit(dir, {"t.dat"});
        EXPECT_EQ(r.exit_status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(file_exists(dir / "t_log.csv")) << c.what;
    }
}

// The table name "../up" must not lead outside out/. The expected file keeps the dots, turns the
// slash into an underscore and begins with "table". No up.csv appears in the scratch directory.
TEST(FlysplitTable, TableNamesMakeSafeFileNames) {
    ScratchDir dir("fs_names");
    write_file(dir / "t.dat", toa5("../up", with(one_field(), {"\"2024-03-01 00:15:00\",1,1"})));
    RunResult r = flysplit(dir, {"-o", "out", "t.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(file_exists(dir / "out/t_table.._up.csv")) << r.out;
    EXPECT_FALSE(file_exists(dir / "up.csv"));
}

// One naming rule for every input kind: only what CF's rule requires changes (runs of other
// characters, a letter first for the whole netCDF name), a clash takes "_2", and a table
// file's field name as written stays in long_name.
TEST(FlysplitTable, NamesChangeOnlyWhereTheCfRuleRequires) {
    // The netCDF checks need ncdump; the test is skipped without it.
    if (!fs::exists("/usr/bin/ncdump")) GTEST_SKIP() << "no ncdump (netcdf-bin)";
    ScratchDir dir("fs_cf_names");
    write_file(dir / "t.dat",
               toa5("met", {"\"TIMESTAMP\",\"RECORD\",\"a__b\",\"d_\",\"9z\",\"T air\",\"T_air\","
                            "\"x(1)\"",
                            "\"TS\",\"RN\",\"\",\"\",\"\",\"\",\"\",\"\"",
                            "\"\",\"\",\"Smp\",\"Smp\",\"Smp\",\"Smp\",\"Smp\",\"Smp\"",
                            "\"2024-03-02 00:00:00\",1,1,2,3,4,5,6"}));
    write_file(dir / "m.dat", "5,2024,62,0,1.5\n");
    // "csv,netcdf" with stem o writes o_met.csv, o_5.csv and one o.nc.
    RunResult r = flysplit(dir, {"--format", "csv,netcdf", "--stem", "o", "m.dat", "t.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // a__b, d_ and 9z stay as written. "T air" becomes T_air, the header's own T_air then clashes
    // and takes T_air_2, and x(1) becomes x_1.
    EXPECT_EQ(lines_of(read_file(dir / "o_met.csv")).at(0),
              "time,record,a__b,d_,9z,T_air,T_air_2,x_1");
    // Mixed-array ID 5 has no layout entry, so its one value column gets the generic name v1.
    EXPECT_EQ(lines_of(read_file(dir / "o_5.csv")).at(0), "time,v1");
    RunResult h = run_program("/usr/bin/ncdump", dir.path(), "", {}, {"-h", "o.nc"});
    ASSERT_EQ(h.exit_status, 0) << h.err;
    // In netCDF each name is prefixed by its table, met_. That already starts with a letter, so 9z
    // keeps its digit. ID 5's names begin with v5 instead. long_name is written only where the
    // name changed from the header's.
    for (const char* want :
         {"double met_a__b(time_met)", "double met_d_(time_met)", "double met_9z(time_met)",
          "double met_T_air(time_met)", "met_T_air:long_name = \"T air\"",
          "double met_T_air_2(time_met)", "met_T_air_2:long_name = \"T_air\"",
          "met_x_1:long_name = \"x(1)\"", "double v5_v1(time_5)"}) {
        EXPECT_NE(h.out.find(want), std::string::npos) << want << "\n" << h.out;
    }
    // met_v9z and met_a_b would mean a name changed beyond what the rule needs. A long_name on an
    // unchanged name is also unwanted.
    for (const char* unwanted : {"met_a_b", "met_v9z", "met_a__b:long_name", "met_9z:long_name"}) {
        EXPECT_EQ(h.out.find(unwanted), std::string::npos) << unwanted << "\n" << h.out;
    }
}

// Text columns as netCDF string variables, time columns as seconds since 1970 with their
// units, units that map to none kept in logger_units; read back by ncdump and netCDF4.
TEST(FlysplitTable, TextAndTimeColumnsInNetcdf) {
    // Like the test above, this needs ncdump and is skipped without it.
    if (!fs::exists("/usr/bin/ncdump")) GTEST_SKIP() << "no ncdump (netcdf-bin)";
    ScratchDir dir("fs_toa5_nc");
    write_file(dir / "t.dat",
               toa5("met", {"\"TIMESTAMP\",\"RECORD\",\"site\",\"WS_Max\",\"WS_TMx\",\"odd\"",
                            "\"TS\",\"RN\",\"\",\"m/s\",\"m/s\",\"furlongs\"",
                            "\"\",\"\",\"Smp\",\"Max\",\"TMx\",\"Avg\"",
                            "\"2024-03-02 00:00:00\",1,\"North field\",7.5,"
                            "\"2024-03-01 13:42:10\",1",
                            "\"2024-03-03 00:00:00\",2,\"a, \"\"b\"\"\",\"NAN\",\"NAN\",2"}));
    RunResult r = flysplit(dir, {"--format", "netcdf", "t.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    RunResult h = run_program("/usr/bin/ncdump", dir.path(), "", {}, {"-h", "t.nc"});
    ASSERT_EQ(h.exit_status, 0) << h.err;
    // The text column is a netCDF string variable, and the TMx column holds epoch seconds with
    // matching units. m/s maps to m s-1, and furlongs is kept as logger_units. Rows one day apart
    // give the 86400 s interval.
    for (const char* want : {"string met_site(time_met)", "double met_WS_TMx(time_met)",
                             "met_WS_TMx:units = \"seconds since 1970-01-01 00:00:00\"",
                             "met_WS_Max:units = \"m s-1\"", "met_odd:logger_units = \"furlongs\"",
                             "met_WS_Max:cell_methods = \"time: maximum (interval: 86400 s)\""}) {
        EXPECT_NE(h.out.find(want), std::string::npos) << want << "\n" << h.out;
    }
    // netCDF4 reads the file back. 2024-03-01 13:42:10 UTC is 1709251200 + 49330 = 1709300530 s.
    // The NAN maximum time is masked, and the two row times are midnight on March 2 and 3.
    write_file(dir / "read.py",
               "import netCDF4\n"
               "d = netCDF4.Dataset('t.nc')\n"
               "print(list(d['met_site'][:]), int(d['met_WS_TMx'][0]),\n"
               "      bool(d['met_WS_TMx'][:].mask[1]), list(d['time_met'][:]))\n");
    // Runs python3 with the netCDF4 module. Unlike ncdump, there is no skip when it is absent.
    RunResult py = run_program("/usr/bin/python3", dir.path(), "", {}, {"read.py"});
    ASSERT_EQ(py.exit_status, 0) << py.err;
    EXPECT_EQ(py.out, "['North field', 'a, \"b\"'] 1709300530 True [1709337600.0, 1709424000.0]\n");
}

// A layout's entry for a table: names, units and calibration over the header's; its own
// unit spellings; an entry of another column count is not applied; bad entries stop the run.
TEST(FlysplitTable, LayoutEntriesForTables) {
    // Each case pairs a layout with either exit status 0 and the CSV expected, or a nonzero status
    // and an error naming the layout file, line and key.
    struct Case {
        const char* what;
        std::string layout;
        int status;
        std::string want;  // out/t_<table>.csv, or in the message
        std::string note;  // in the summary
    };
    // The output when no entry applies: the header's names, and x uncalibrated at 1500.
    const std::string plain = crlf({"time,record,x", "2024-03-01T00:15:00Z,7,1500"});
    // Calibration factors 1 and 0.001 give record 7 and x 1500 × 0.001 = 1.5. The entry's name,
    // weather, replaces met in the file name and the summary. A three-column entry against the
    // header's two value columns is skipped with a note, and unknown units or keys stop the run
    // with exit status 2.
    const Case cases[] = {
        {"rename, units and calibration",
         "[met]\nname = \"weather\"\ncolumns = [\"rec\", { name = \"volts\", units = \"V\" }]\n"
         "calibration = { factors = [1, 0.001] }\n",
         0, crlf({"time,rec,volts", "2024-03-01T00:15:00Z,7,1.5"}), "table weather: station ST1"},
        {"an entry of another table only: the unit is not mapped", "[other]\n", 0, plain,
         "units not mapped: met.x 'furlongs'"},
        {"a unit spelling of the layout's", "[units]\n\"furlongs\" = \"m\"\n", 0, plain,
         "table files:"},
        {"an entry of another column count", "[met]\ncolumns = [\"a\", \"b\", \"c\"]\n", 0, plain,
         "layout entry [met] names 3 columns"},
        {"a unit UDUNITS-2 does not know", "[units]\n\"furlongs\" = \"furlong-ish\"\n", 2,
         "l.toml:2: units.furlongs: 'furlong-ish' is no unit UDUNITS-2 knows", ""},
        {"a key arrays of tables have not", "[met]\nvalues = 3\n", 2,
         "l.toml:2: met.values: unknown key", ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir("fs_entry");
        // Every case uses the header unit furlongs, which only a layout can map.
        write_file(dir / "t.dat", toa5("met", with(one_field("x", "furlongs"),
                                                   {"\"2024-03-01 00:15:00\",7,1500"})));
        write_file(dir / "l.toml", c.layout);
        RunResult r = flysplit(dir, {"--layout", "l.toml", "-o", "out", "t.dat"});
        ASSERT_EQ(r.exit_status, c.status) << c.what << ": " << r.err;
        // Failing cases check only stderr; there is no CSV to compare.
        if (c.status != 0) {
            EXPECT_NE(r.err.find(c.want), std::string::npos) << c.what << ": " << r.err;
            continue;
        }
        // The output is named after the entry's name when the layout renames the table.
        const std::string table = c.layout.find("weather") != std::string::npos ? "weather" : "met";
        EXPECT_EQ(read_file(dir / ("out/t_" + table + ".csv")), c.want) << c.what;
        EXPECT_NE(r.out.find(c.note), std::string::npos) << c.what << ": " << r.out;
        // The header's unit is mapped by the layout's spellings or overridden by its entry.
        const bool mapped = c.layout.find("[units]") != std::string::npos ||
                            c.layout.find("units = \"V\"") != std::string::npos;
        // The unmapped-units note appears exactly when neither a [units] spelling nor the entry's
        // own units covers furlongs.
        EXPECT_EQ(r.out.find("units not mapped") == std::string::npos, mapped)
            << c.what << ": " << r.out;
    }
}

// The page's summary carries the environment line of the table.
TEST(FlysplitTable, PageSummaryNamesTheLogger) {
    // --look writes an HTML page whose embedded summary carries the environment line.
    ScratchDir dir("fs_toa5_look");
    write_file(dir / "t.dat", toa5("met", with(one_field(), {"\"2024-03-01 00:15:00\",1,1"})));
    RunResult r = flysplit(dir, {"--look", "t.dat"});
    // A build without uPlot ends --look with exit status 2 and that message, and the test is then
    // skipped.
    if (r.exit_status == 2 && r.err.find("without uPlot") != std::string::npos) {
        GTEST_SKIP() << "built without uPlot (scripts/setup look)";
    }
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The logger text labels each environment field in order and ends with the table name.
    EXPECT_NE(read_file(dir / "t_look.html")
                  .find("\"logger\":\"station ST1; model CR1000X; serial_number 4321; os "
                        "CR1000X.Std.04; program CPU:met.CR1X; program_signature 777; table met\""),
              std::string::npos);
}
