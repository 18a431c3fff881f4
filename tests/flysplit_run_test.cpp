// flysplit end to end on small fixtures: rows and log entries of every kind, time from
// the layout, failures with their exit status, and outputs that a failed run leaves alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs flysplit in `dir` on in.dat holding `input`, with layout.toml holding `layout`
// (none when empty) and the extra arguments `args`.
RunResult run_flysplit(const ScratchDir& dir, const std::string& layout, const std::string& input,
                       std::vector<std::string> args = {}) {
    // The input is always in.dat inside `dir`, and it is rewritten on each call.
    write_file(dir / "in.dat", input);
    if (!layout.empty()) {
        write_file(dir / "layout.toml", layout);
        // --layout goes in front of the caller's arguments, and in.dat is appended last.
        args.insert(args.begin(), {"--layout", "layout.toml"});
    }
    args.push_back("in.dat");
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

// Lines read, rows and rejected lines from the summary's first line.
struct Counts {
    // -1 stands for "not found", so a summary without the expected pattern makes every count check
    // fail instead of passing by chance.
    long lines = -1, rows = -1, rejected = -1;
};
Counts summary_counts(const std::string& out) {
    Counts c;
    // "flysplit: <lines> lines read (<MB> MB, <n> file): <rows> rows, <rejected> rejected"
    std::size_t read = out.find(" lines read (");
    // The search for "): " starts at the " lines read (" position, so an earlier "): " in the
    // output cannot be picked up.
    std::size_t rows = out.find("): ", read);
    if (read == std::string::npos || rows == std::string::npos) return c;
    // The line count is the word before " lines read". rfind finds the space in front of it, and
    // stol stops at the next space. For example, "flysplit: 13 lines read" gives 13.
    c.lines = std::stol(out.substr(out.rfind(' ', read - 1) + 1));
    c.rows = std::stol(out.substr(rows + 3));
    // The rejected count is the number after " rows, ", which is 7 characters long.
    c.rejected = std::stol(out.substr(out.find(" rows, ", rows) + 7));
    return c;
}

// Array 7 has four values, and the first three are year, day and hhmm, leaving one column, a.
// Array 8 has no time and two values, and value 2 is a status word split into 3 bits, w_b0 to
// w_b2.
const char* kTwoArrays =
    "[7]\nvalues = 4\ntime = { year = 1, day = 2, hhmm = 3 }\ncolumns = [\"a\"]\n"
    "[8]\ncolumns = [\"x\", \"w\"]\nstatus = { positions = [2], bits = 3 }\n";

}  // namespace

TEST(FlysplitRun, EveryLineIsARowOrALogEntry) {
    ScratchDir dir("fs_rows");
    RunResult r = run_flysplit(dir, kTwoArrays,
                               "7,2024,366,2400,1.5\n"
                               "8,2.25,5\r\n"
                               "7,2025,1,30,-6999\n"
                               "9,1,2\n"
                               "7,2025,1,100\n"
                               "7,2025,1,x,1\n"
                               "\n"
                               "7,2025,1,20,1e3\n"
                               "8,1,-3\n"
                               "7,2025,400,20,1\n"
                               "7,2025,1,1275,1\n"
                               "7,2025,1,,1\n"
                               "8,\"q\",1\n");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "in_7.csv"),
              crlf({"time,a", "2025-01-01T00:00:00Z,1.5", "2025-01-01T00:30:00Z,",
                    "2025-01-01T00:20:00Z,1000"}));
    EXPECT_EQ(read_file(dir / "in_8.csv"),
              crlf({"time,x,w,w_b0,w_b1,w_b2", "2025-01-01T00:00:00Z,2.25,5,1,0,1"}));
    EXPECT_EQ(
        read_file(dir / "in_log.csv"),
        crlf({"line,kind,id,detail,text", "4,unknown_id,9,ID 9 is not in the layout,\"9,1,2\"",
              "5,short_line,7,3 of 4 values after the ID,\"7,2025,1,100\"",
              "6,bad_data,7,value 3 is no number,\"7,2025,1,x,1\"", "7,bad_data,,blank line,",
              "8,time_backwards,7,2025-01-01T00:20:00Z is before 2025-01-01T00:30:00Z,"
              "\"7,2025,1,20,1e3\"",
              "9,bad_data,8,status word -3 at value 2 is negative,\"8,1,-3\"",
              "10,bad_data,7,day 400 is out of range,\"7,2025,400,20,1\"",
              "11,bad_data,7,hhmm 1275 has 75 minutes,\"7,2025,1,1275,1\"",
              "12,bad_data,7,hhmm empty is out of range,\"7,2025,1,,1\"",
              "13,bad_data,8,value 1 is no number,\"8,\"\"q\"\",1\""}));
    Counts c = summary_counts(r.out);
    EXPECT_EQ(c.lines, 13);
    EXPECT_EQ(c.rows, 4);
    EXPECT_EQ(c.rejected, 9);
}

TEST(FlysplitRun, TimeFromLayoutAndCommandLine) {
    struct Case {
        const char* what;
        std::string layout;
        std::string input;
        std::vector<std::string> args;
        std::string want_5;  // in_5.csv
        std::string want_2;  // in_2.csv
    };
    // This layout has no year field, so the year has to come from --year or from the layout's
    // `year`, or the line is logged as no_year.
    const std::string day_hhmm = "[5]\nvalues = 3\ntime = { day = 1, hhmm = 2 }\n";
    const std::string untimed = "[2]\nvalues = 1\n";
    // In the utc_offset case, local time 2024 day 1 01:00:07.25 minus 2 h gives
    // 2023-12-31T23:00:07.25Z. In the calibration case, 1.5 × 2 = 3 and 3 × 0.1 =
    // 0.30000000000000004, and an empty value stays empty in both the calibrated and the raw
    // column.
    const Case cases[] = {
        {"no year known: logged and skipped", day_hhmm, "5,10,1200,1\n", {}, crlf({"time,v1"}), ""},
        {"--year",
         day_hhmm,
         "5,10,1200,1\n",
         {"--year", "2020"},
         crlf({"time,v1", "2020-01-10T12:00:00Z,1"}),
         ""},
        {"year in the layout",
         "year = 2019\n" + day_hhmm,
         "5,10,1200,1\n",
         {},
         crlf({"time,v1", "2019-01-10T12:00:00Z,1"}),
         ""},
        {"--year before the layout's",
         "year = 2019\n" + day_hhmm,
         "5,10,1200,1\n",
         {"--year", "2021"},
         crlf({"time,v1", "2021-01-10T12:00:00Z,1"}),
         ""},
        {"utc_offset and fractional seconds",
         "utc_offset = 2\n[5]\nvalues = 5\ntime = { year = 1, day = 2, hhmm = 3, seconds = 4 }\n",
         "5,2024,1,100,7.25,3\n",
         {},
         crlf({"time,v1", "2023-12-31T23:00:07.25Z,3"}),
         ""},
        {"untimed arrays take the latest time, none before the first",
         day_hhmm + untimed,
         "2,1\n5,1,30,0\n2,2\n",
         {"--year", "2024"},
         crlf({"time,v1", "2024-01-01T00:30:00Z,0"}),
         crlf({"time,v1", ",1", "2024-01-01T00:30:00Z,2"})},
        {"a year roll is no backwards time",
         "[5]\nvalues = 4\ntime = { year = 1, day = 2, hhmm = 3 }\n",
         "5,2024,366,2330,1\n5,2024,366,2400,2\n5,2025,1,30,3\n",
         {},
         crlf({"time,v1", "2024-12-31T23:30:00Z,1", "2025-01-01T00:00:00Z,2",
               "2025-01-01T00:30:00Z,3"}),
         ""},
        {"calibration, raw values kept, a null value empty",
         "[5]\nvalues = 2\ncalibration = { factors = [2, 0.1], keep_raw = true }\n",
         "5,1.5,3\n5,,3\n",
         {},
         crlf({"time,v1,v1_raw,v2,v2_raw", ",3,1.5,0.30000000000000004,3",
               ",,,0.30000000000000004,3"}),
         ""},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh folder, so no output or log from one case can carry over to the
        // next.
        ScratchDir dir("fs_time");
        RunResult r = run_flysplit(dir, c.layout, c.input, c.args);
        ASSERT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file(dir / "in_5.csv"), c.want_5) << c.what;
        // An empty want_2 means the case does not check in_2.csv.
        if (!c.want_2.empty()) {
            EXPECT_EQ(read_file(dir / "in_2.csv"), c.want_2) << c.what;
        }
        // Only the no-year case leaves in_5.csv with just its header. That case must log a no_year
        // entry, and every other case must leave the log holding only its header.
        if (c.want_5 == crlf({"time,v1"})) {
            EXPECT_NE(read_file(dir / "in_log.csv").find(",no_year,5,no year known yet"),
                      std::string::npos)
                << c.what;
        } else {
            EXPECT_EQ(read_file(dir / "in_log.csv"), crlf({"line,kind,id,detail,text"})) << c.what;
        }
    }
}

TEST(FlysplitRun, FailuresNameTheFileAndTheCondition) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Failures to read inputs or make outputs exit with 1, while usage and layout errors exit with
    // 2.
    const Case cases[] = {
        {"missing input", {"missing.dat"}, 1, "missing.dat: No such file or directory"},
        {"a folder as input", {"sub"}, 1, "sub: is a directory, not a file"},
        {"missing input among several", {"in.dat", "missing.dat"}, 1, "missing.dat"},
        {"output folder that cannot be made",
         {"-o", "in.dat/out", "in.dat"},
         1,
         "in.dat/out: cannot make the output folder"},
        {"missing layout",
         {"--layout", "nolayout.toml", "in.dat"},
         2,
         "nolayout.toml: cannot read the layout"},
        {"bad layout", {"--layout", "bad.toml", "in.dat"}, 2, "bad.toml:2: 1.colour: unknown key"},
        {"no file", {}, 2, "FILE is required"},
        {"unknown option", {"--colour", "in.dat"}, 2, "--colour"},
        {"--infer with --layout", {"--infer", "--layout", "basic", "in.dat"}, 2, "excludes"},
        {"year out of range", {"--year", "0", "in.dat"}, 2, "--year"},
        {"stem with a folder", {"--stem", "a/b", "in.dat"}, 2, "--stem 'a/b'"},
        {"an output over an input",
         {"--layout", "one.toml", "--stem", "x", "x_1.csv"},
         2,
         "x_1.csv: is an input file"},
    };
    for (const Case& c : cases) {
        ScratchDir dir("fs_fail");
        write_file(dir / "in.dat", "1,2\n");
        write_file(dir / "bad.toml", "[1]\ncolour = 2\n");
        write_file(dir / "one.toml", "[1]\nvalues = 1\n");
        write_file(dir / "x_1.csv", "1,2\n");
        fs::create_directory(dir / "sub");
        // flysplit is run directly rather than through run_flysplit, so no in.dat argument is
        // added to the case's arguments.
        RunResult r = run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, c.args);
        EXPECT_EQ(r.exit_status, c.status) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // A failed run writes no log. x_1.csv must also be left unchanged, even in the case where
        // it is both an input and the name an output would take.
        EXPECT_FALSE(file_exists(dir / "in_log.csv")) << c.what;
        EXPECT_EQ(read_file(dir / "x_1.csv"), "1,2\n") << c.what;
    }
}

TEST(FlysplitRun, ShowLayoutPrintsABuiltInLayoutAsAFile) {
    ScratchDir dir("fs_show");
    RunResult r = run_program(built_program("flysplit/flysplit"), dir.path(), "", {},
                              {"--layout", "basic", "--show-layout"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The built-in layout is printed as layout TOML, with an explicit name and value count for
    // each array.
    EXPECT_NE(r.out.find("[205]\nname = \"205\"\nvalues = 12\n"), std::string::npos) << r.out;
    // ID 200 is not part of the "basic" layout.
    EXPECT_EQ(r.out.find("[200]"), std::string::npos);
}

TEST(FlysplitRun, HelpAndVersion) {
    ScratchDir dir("fs_help");
    RunResult help =
        run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, {"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("--layout"), std::string::npos);
    RunResult version =
        run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, {"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_NE(version.out.find("flysplit "), std::string::npos);
}

TEST(FlysplitRun, FailedRunLeavesEarlierOutputsUntouched) {
    ScratchDir dir("fs_atomic");
    const std::string layout = "[1]\nvalues = 1\n[2]\nvalues = 1\n";
    // The first run succeeds and writes in_1.csv and in_2.csv. Their contents are then kept for
    // comparison.
    ASSERT_EQ(run_flysplit(dir, layout, "1,10\n2,20\n").exit_status, 0);
    const std::string first_1 = read_file(dir / "in_1.csv");
    const std::string first_2 = read_file(dir / "in_2.csv");
    // A folder where the log goes makes the second run fail after every table is written.
    fs::remove(dir / "in_log.csv");
    fs::create_directory(dir / "in_log.csv");
    // The second run has different values, so if either table had been replaced, the comparisons
    // below would show it.
    RunResult r = run_flysplit(dir, layout, "1,11\n2,21\n1,12\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("in_log.csv: is a folder"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / "in_1.csv"), first_1);
    EXPECT_EQ(read_file(dir / "in_2.csv"), first_2);
    // After the failure, nothing whose name starts with a dot may remain in the folder.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
    }
}

TEST(FlysplitRun, SeveralFilesAreOneStreamUnderTheFirstFilesStem) {
    ScratchDir dir("fs_stream");
    // The last line of day1.dat has no line end, and day2.dat begins with ",6". The two files are
    // read as separate lines, not joined into one.
    write_file(dir / "day1.dat", "1,2024,1,2330,5\n1,2024,1,2400");
    write_file(dir / "day2.dat", ",6\n1,2024,2,30,7\n");
    write_file(dir / "l.toml", "[1]\nvalues = 4\ntime = { year = 1, day = 2, hhmm = 3 }\n");
    RunResult r = run_program(built_program("flysplit/flysplit"), dir.path(), "", {},
                              {"--layout", "l.toml", "-o", "out/x", "day1.dat", "day2.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The last line of day1.dat has no line end: it ends there and is short.
    EXPECT_EQ(read_file(dir / "out/x/day1_1.csv"),
              crlf({"time,v1", "2024-01-01T23:30:00Z,5", "2024-01-02T00:30:00Z,7"}));
    EXPECT_NE(read_file(dir / "out/x/day1_log.csv").find("2,short_line,1,3 of 4"),
              std::string::npos);
    EXPECT_NE(
        read_file(dir / "out/x/day1_log.csv").find("3,bad_data,,no ID at the start of the line"),
        std::string::npos);
}

// Any bytes at all: no failure, and rows and rejected lines add up to the lines read.
TEST(FlysplitRun, AnyBytesAddUp) {
    std::string input;
    // A 64-bit linear congruential step with a fixed seed makes the input the same on every run.
    std::uint64_t s = 12345;
    const char alphabet[] = "0123456789,.-+ eE*/\t\r\"'x";
    for (int line = 0; line < 3000; ++line) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        int n = static_cast<int>((s >> 33) % 40);
        // Every tenth line is a well-formed five-field line of ID 1.
        if (line % 10 == 0) {
            input += "1,2000,5,1200,30\n";
            continue;
        }
        input += line % 3 == 0 ? "1," : "2,";
        for (int i = 0; i < n; ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            unsigned b = static_cast<unsigned>(s >> 56);
            // An odd b picks one of the 24 characters in the alphabet, and an even b is used as
            // the byte itself. So NUL, bytes above 0x7F and control bytes all appear.
            char ch = (b & 1) ? alphabet[(b >> 1) % (sizeof alphabet - 1)] : static_cast<char>(b);
            // A newline byte is replaced with a space, so each generated line stays a single line.
            input += ch == '\n' ? ' ' : ch;
        }
        input += '\n';
    }
    input += std::string(70000, '7') + "\n1,2,3";
    const std::string layout =
        "[1]\nvalues = 4\ntime = { year = 1, day = 2, hhmm = 3, seconds = 4 }\n"
        "[2]\nvalues = 3\nstatus = { positions = [1], bits = 31 }\n";
    // The same bytes are run once with the layout and once with an inferred layout.
    for (bool infer : {false, true}) {
        ScratchDir dir("fs_bytes");
        RunResult r = run_flysplit(dir, infer ? "" : layout, input, {"--year", "2000"});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        Counts c = summary_counts(r.out);
        EXPECT_EQ(c.lines, 3002);
        EXPECT_EQ(c.rows + c.rejected, c.lines) << r.out;
        EXPECT_NE(read_file(dir / "in_log.csv").find("3001,unreadable,,longer than 65536 bytes"),
                  std::string::npos);
    }
}

// Lines across the reader's blocks (1 MiB), CR LF ends, and a last line without a line end.
TEST(FlysplitRun, LinesAcrossBlocks) {
    ScratchDir dir("fs_blocks");
    std::string input;
    const int n = 300000;  // 2.1 MB
    for (int i = 0; i < n; ++i) input += i % 2 ? "1,2.5\r\n" : "1,7\n";
    input += "1,9";
    RunResult r = run_flysplit(dir, "[1]\nvalues = 1\n", input);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string table = read_file(dir / "in_1.csv");
    // The header is 9 bytes. Each even i writes ",7\r\n" (4 bytes), each odd i writes ",2.5\r\n"
    // (6 bytes), and the unterminated last line gives ",9\r\n" (4 bytes).
    EXPECT_EQ(table.size(), std::string("time,v1\r\n").size() + (n / 2) * 4 + (n / 2) * 6 + 4);
    // The last 14 bytes are the rows for i = 299998 (7), i = 299999 (2.5) and the final 9.
    EXPECT_EQ(table.substr(table.size() - 14), ",7\r\n,2.5\r\n,9\r\n");
    // n + 1 rows means the unterminated last line is read as a row too.
    EXPECT_EQ(summary_counts(r.out).rows, n + 1);
}

// Values as loggers write them: a trailing empty value, values past the count kept out of
// the row but logged, slashes and forms no logger writes rejected, two lines run together
// rejected, very small and very long numbers read to the nearest double.
TEST(FlysplitRun, ValuesAsLoggersWriteThem) {
    ScratchDir dir("fs_values");
    RunResult r = run_flysplit(dir,
                               "[7]\nvalues = 3\n"
                               "[-20]\nvalues = 3\ntime = { day = 1, hhmm = 2 }\n"
                               "[5]\nvalues = 5\ntime = { year = 1, day = 2, hhmm = 3, "
                               "seconds = 4 }\n",
                               "7,1,2,\n"
                               "7,1,2,3,4,5\n"
                               "7,1,2,3,,\n"
                               "7,1,/,3\n"
                               "7,1,2,3,/\n"
                               "7,1d5,1,1\n"
                               "7,1.5-3,1,1\n"
                               "7,1-5,1,1\n"
                               "-20,86,1309,0\n"
                               "-20,86,1309,0-20,86,1310,0\n"
                               "7,5e-324,2e-324,1.00000000000000011103\n"
                               "5,2024,100,1259,60,1\n",
                               {"--year", "2024"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "in_7.csv"),
              crlf({"time,v1,v2,v3", ",1,2,", ",1,2,3", ",1,2,3",
                    "2024-03-26T13:09:00Z,5e-324,0,1.0000000000000002"}));
    // Day 100 of 2024 is 9 April, and 12:59 plus 60 seconds comes out as 13:00.
    EXPECT_EQ(read_file(dir / "in_5.csv"), crlf({"time,v1", "2024-04-09T13:00:00Z,1"}));
    EXPECT_EQ(read_file(dir / "in_log.csv"),
              crlf({"line,kind,id,detail,text",
                    "2,extra_values,7,\"5 values after the ID, 3 in the layout\",\"7,1,2,3,4,5\"",
                    "4,bad_data,7,a slash in value 2,\"7,1,/,3\"",
                    "5,bad_data,7,a slash in value 4,\"7,1,2,3,/\"",
                    "6,bad_data,7,value 1 is no number,\"7,1d5,1,1\"",
                    "7,bad_data,7,value 1 is no number,\"7,1.5-3,1,1\"",
                    "8,bad_data,7,value 1 is no number,\"7,1-5,1,1\"",
                    "10,bad_data,-20,value 3 is no number,\"-20,86,1309,0-20,86,1310,0\""}));
    Counts c = summary_counts(r.out);
    EXPECT_EQ(c.lines, 12);
    EXPECT_EQ(c.rows, 6);
    EXPECT_EQ(c.rejected, 6);
    EXPECT_NE(r.out.find("rows with extra values: 1\n"), std::string::npos) << r.out;
}

// A NUL byte anywhere makes a line unreadable (no ID logged), before any other fault; a
// slash is named before any other fault of the values, wherever it stands.
TEST(FlysplitRun, NulAndSlashComeFirst) {
    ScratchDir dir("fs_nul_slash");
    constexpr char kInput[] =
        "7,1\0,2,3\n"    // in a value
        "7,1,2,3,4\0\n"  // past the values
        "8\0,1,2,3\n"    // in the ID
        "9,1,2,3\0\n"    // an unknown ID
        "7,\0\n"         // a short line
        "7,1,x,/\n"      // after a value that is no number
        "7,1,/\n"        // in a short line
        "7,1,2,3, /\n"   // past the values
        "7,1,2\n"
        "7,1,2,3\n";
    // The length comes from sizeof, because the embedded NULs would cut a C string short.
    const std::string input(kInput, sizeof kInput - 1);
    RunResult r = run_flysplit(dir, "[7]\nvalues = 3\n", input, {});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "in_7.csv"), crlf({"time,v1,v2,v3", ",1,2,3"}));
    EXPECT_EQ(
        read_file(dir / "in_log.csv"),
        crlf({"line,kind,id,detail,text", "1,unreadable,,a NUL byte in the line,\"7,1\\x00,2,3\"",
              "2,unreadable,,a NUL byte in the line,\"7,1,2,3,4\\x00\"",
              "3,unreadable,,a NUL byte in the line,\"8\\x00,1,2,3\"",
              "4,unreadable,,a NUL byte in the line,\"9,1,2,3\\x00\"",
              "5,unreadable,,a NUL byte in the line,\"7,\\x00\"",
              "6,bad_data,7,a slash in value 3,\"7,1,x,/\"",
              "7,bad_data,7,a slash in value 2,\"7,1,/\"",
              "8,bad_data,7,a slash in value 4,\"7,1,2,3, /\"",
              "9,short_line,7,2 of 3 values after the ID,\"7,1,2\""}));
}

// Inference checks its reading of the time fields against the lines: a first value that
// looks like an hhmm but has no day to go with it is read as a value, and stderr says why.
TEST(FlysplitRun, InferenceKeepsTheLinesItsTimeFieldsWouldReject) {
    const std::pair<const char*, long> cases[] = {
        {"5,100.0,1200,7\n5,100.0,1200,7\n5,100.0,1200,7\n5,100.0,1200,7\n5,100.0,1200,7\n", 5},
        // Genuine time fields: each line a row with its time.
        {"101,2024,366,2330,13.01\n101,2024,366,2400,12.9\n101,2025,1,30,12.8\n", 3},
    };
    // The first input must give 5 rows, with every line kept. The second must give 3 rows, reading
    // year, day and hhmm through the year roll.
    for (const auto& [input, rows] : cases) {
        ScratchDir dir("fs_infer_check");
        RunResult r = run_flysplit(dir, "", input);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(summary_counts(r.out).rows, rows) << r.out;
    }
    ScratchDir dir("fs_infer_note");
    // The first input is run again in a fresh folder, so its stderr note can be checked on its
    // own.
    RunResult r = run_flysplit(dir, "", cases[0].first);
    EXPECT_NE(r.err.find("flysplit: ID 5: read without time fields: with hhmm at value 1 the "
                         "split would reject 5 of its 5 sampled lines (no_year)"),
              std::string::npos)
        << r.err;
    // The header has three value columns and no time fields, and the 14 characters include the CR
    // of the CR LF line end.
    EXPECT_EQ(read_file(dir / "in_5.csv").substr(0, 14), "time,v1,v2,v3\r");
}
