// End-to-end runs of the flight-dated edition (flysort_dated) and the basic edition
// (flysort_basic), compared byte for byte with texts worked out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/flights.hpp"
#include "support/run_program.hpp"
#include "support/text.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Paths of the two built programs, found once when the test binary starts.
const fs::path kDated = built_program("splitter/flysort_dated");
const fs::path kBasic = built_program("splitter/flysort_basic");

// Names only, without paths, of every entry in dir; the set sorts them, so a test can compare the
// whole folder with an expected set.
std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(FlysortDated, EarlyFlightWritesTwelveStatusValuesAndId400) {
    ScratchDir dir("dated");
    // Control file: the second line is the flight stem, the third the CR10 name and the fourth an
    // empty output path; the fifth line is past what the dated edition reads.
    write_file(dir / "infile", "first\n20080424F1\nd.c10\n\nnot read\n");
    write_file(dir / "d.c10",
               // The time base.
               "100,2008,115,1200,0\n"
               // ID 205 of an early flight: 12 values, the two after them ignored.
               "205,1,2,5,0,0,6,7,8,9,10,11,12,13,14\n"
               // ID 400 with its 5 values, on a file of its own.
               "400,1,2,3,4,5\n"
               // IDs either side of 400 have no route.
               "399,1\n"
               "401\n"
               // ID 400 with too few values: a short line ends the run.
               "400,1,2,3\n"
               // Never read.
               "201,115,1200,0" +
                   measured() + "\n");
    RunResult r = run_program(kDated, dir.path());
    ASSERT_EQ(r.exit_status, 0);
    // Six records are the lines up to and including the short ID 400 line; the two bad IDs are 399
    // and 401, and nummit(7)=12 is ID 205's value count for this early flight date.
    EXPECT_EQ(r.out,
              crlf({"Input data file is: " + left("d.c10", 50), "Output Path = " + left("", 50),
                    "iflt=" + i12(20080424) + " nummit(7)=" + i12(12),
                    "input file for CR10 data=" + left("d.c10", 50),
                    " Output file ex. " + left("D20080424F1.ERR", 66), "end of file, unit 12",
                    "flysort normal exit, # records read =" + i12(6),
                    "bad rec ID=" + i12(2) + "; bad data fields=" + i12(0),
                    "There were" + i12(0) + " neg. time intervals", "0"}));
    // Time columns shared by every record here: ID 100's 1200 is 12:00 on day 115, 12 × 3600 =
    // 43200 seconds; ID 205 and ID 400 carry no time of their own and take this one.
    const std::string t = "   43200.0  115  12   0   0.00";
    const std::string stem = "D20080424F1";
    auto header = [](const std::string& text) { return text + left("d.c10", 50); };
    EXPECT_EQ(
        read_file(dir / (stem + ".205")),
        crlf({header(" ID = 205 ,  FLIGHT DATE : "),
              t + "      1.00      2.00      5.00      0.00      0.00" + whole_values(6, 12)}));
    // The status bits come from ID 205's third to fifth values 5, 0 and 0, twelve bits per word,
    // lowest bit first: 5 gives 1 0 1 and then zeros.
    EXPECT_EQ(
        read_file(dir / (stem + ".STS")),
        crlf({header(" ID = 205 STATUS : "),
              t + " 1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}));
    EXPECT_EQ(read_file(dir / (stem + ".400")),
              crlf({header(" ID = 400 [normal exit],  FLIGHT DATE : "), t + whole_values(1, 5)}));
    // Each line with an unrouted ID is copied to the ERR file, padded with blanks to 512
    // characters.
    EXPECT_EQ(read_file(dir / (stem + ".ERR")), crlf({header(" ID = BAD CR10 RECORD:  WRONG ID : "),
                                                      left("399,1", 512), left("401", 512)}));
    // IDs 100, 200 to 205 and 400 get their D files even where no record reached them, and the N
    // and U files are named with the stem.
    EXPECT_EQ(files_in(dir.path()),
              (std::set<std::string>{"infile", "d.c10", stem + ".ERR", stem + ".100", stem + ".200",
                                     stem + ".201", stem + ".202", stem + ".203", stem + ".204",
                                     stem + ".205", stem + ".400", stem + ".STS", "N20080424F1.C10",
                                     "U20080424F1.C10"}));
}

// The flight date (first eight characters of the flight stem) sets ID 205's value count.
struct DateCase {
    const char* name;
    std::string stem;
    std::string line205;
    std::string console_line3;
    // An empty value means the line is too short for the date's count: the file holds its header
    // only and the run ends with the end-of-file message.
    std::string d205_record;  // empty: the line ends the run as a short line
};

class FlysortDatedDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(FlysortDatedDate, ValueCountFollowsFlightDate) {
    const DateCase& c = GetParam();
    ScratchDir dir("dated_date");
    write_file(dir / "infile", "x\n" + c.stem + "\nd.c10\nout_\n");
    // ID 100 sets day 1 at 00:00, so the expected time columns are zero apart from the day.
    write_file(dir / "d.c10", "100,2009,1,0,0\n" + c.line205 + "\n");
    RunResult r = run_program(kDated, dir.path());
    ASSERT_EQ(r.exit_status, 0) << r.out;
    // The third console line shows the date read from the stem and the ID 205 value count chosen
    // from it.
    EXPECT_NE(r.out.find(crlf({c.console_line3})), std::string::npos) << r.out;
    std::string stem(c.stem);
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    // The output path out_ is put in front of the file name as given, with no separator.
    std::string d205 = read_file(dir / ("out_D" + stem + ".205"));
    std::string header = " ID = 205 ,  FLIGHT DATE : " + left("d.c10", 50);
    if (c.d205_record.empty()) {
        EXPECT_EQ(d205, crlf({header}));
        EXPECT_NE(r.out.find("end of file, unit 12\r\n"), std::string::npos);
    } else {
        EXPECT_EQ(d205, crlf({header, c.d205_record}));
    }
}

// The cases show the split: 20080424 and a blank date, read as 0, give 12 values, while 20080425
// and 20090612 give 14; 13 values for a 14-value date end the run, and a 15th value is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlysortDatedDate,
    ::testing::Values(DateCase{"LaterFlight13ValuesIsShort", "20080425",
                               "205,1,2,3,4,5,6,7,8,9,10,11,12,13",
                               "iflt=" + i12(20080425) + " nummit(7)=" + i12(14), ""},
                      DateCase{"LaterFlight15ValuesKeeps14", "20090612A",
                               "205,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15",
                               "iflt=" + i12(20090612) + " nummit(7)=" + i12(14),
                               "       0.0    1   0   0   0.00" + whole_values(1, 14)},
                      DateCase{"BlankDateIsZero", "        B",
                               "205,1,2,3,4,5,6,7,8,9,10,11,12,13,14",
                               "iflt=" + i12(0) + " nummit(7)=" + i12(12),
                               "       0.0    1   0   0   0.00" + whole_values(1, 12)}),
    [](const auto& info) { return std::string(info.param.name); });

// A stem whose first eight characters are not a number fails while the date is read, with IO-07
// and exit status 1, before any output file is made.
TEST(FlysortDated, LetterFlightDateStopsBeforeOutputFiles) {
    ScratchDir dir("dated_letter");
    write_file(dir / "infile", "x\nF1\nd.c10\n\n");
    write_file(dir / "d.c10", "100,2009,1,0,0\n");
    RunResult r = run_program(kDated, dir.path());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("\r\n*ERR* IO-07 "), std::string::npos) << r.out;
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"infile", "d.c10"}));
}

TEST(FlysortBasic, RollOverBadIdsAndDefaultLogFiles) {
    ScratchDir dir("basic");
    // The basic edition reads only the first line of the control file, the CR10 name; its output
    // files go in the working folder.
    write_file(dir / "infile", "XABCDEF.DAT\nnot read\n");
    write_file(dir / "XABCDEF.DAT",
               // The first timed line: 23:50 is the start of the day.
               "100,2008,115,2350,0\n"
               // 00:10 is before 23:50: taken as the next day's, hour 24.
               "201,115,10,0" +
                   measured() +
                   "\n"
                   // ID 200 has no route in this edition: a bad ID, its number in the U file.
                   "200,2008,115,1,0\n"
                   // 23:51 after 24:10: a negative time interval in the N file.
                   "201,116,2351,0" +
                   measured() +
                   "\n"
                   // ID 205 takes the time of the line before; status words 3, 4 and 5.
                   "205,1,2,3,4,5,6,7,8,9,10,11,12\n");
    RunResult r = run_program(kBasic, dir.path());
    ASSERT_EQ(r.exit_status, 0);
    // Five records read, one bad ID (200) and one negative interval; with a nonzero count the line
    // starts with WARNING instead of There were.
    EXPECT_EQ(r.out, crlf({"Input data file is: " + left("XABCDEF.DAT", 24),
                           "FLYSORT_BASIC normal exit, # records read =" + i12(5),
                           "bad rec ID=" + i12(1) + "; bad data fields=" + i12(0),
                           "WARNING, there were" + i12(1) + " neg. time intervals", "0"}));
    auto header = [](const std::string& text) { return text + left("XABCDEF.DAT", 24); };
    // 23:51 is 23 × 3600 + 51 × 60 = 85860 seconds, used by the fourth line and by the ID 205 line
    // after it.
    const std::string late = " 85860.0  23  51   0.00";
    EXPECT_EQ(read_file(dir / "DABCDEF.100"),
              crlf({header(" ID = 100 ,  FLIGHT DATE : "),
                    " 85800.0  23  50   0.00   2008.00    115.00   2350.00      0.00"}));
    // The rolled-over 00:10 counts as hour 24: 24 × 3600 + 10 × 60 = 87000, more than the 85800 of
    // 23:50.
    EXPECT_EQ(read_file(dir / "DABCDEF.201"),
              crlf({header(" ID = 201 ,  FLIGHT DATE : "),
                    " 87000.0  24  10   0.00    115.00     10.00      0.00" + whole_values(1, 16),
                    late + "    116.00   2351.00      0.00" + whole_values(1, 16)}));
    EXPECT_EQ(read_file(dir / "DABCDEF.205"),
              crlf({header(" ID = 205 ,  FLIGHT DATE : "), late + whole_values(1, 12)}));
    // Status words 3, 4 and 5 give 1 1 0…, 0 0 1 0… and 1 0 1 0…, twelve bits each, lowest bit
    // first.
    EXPECT_EQ(
        read_file(dir / "DABCDEF.STS"),
        crlf({header(" ID = 205 ,  FLIGHT DATE : "),
              late + " 1 1 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 1 0 1 0 0 0 0 0 0 0 0 0"}));
    EXPECT_EQ(read_file(dir / "DABCDEF.ERR"),
              crlf({header(" ID = BAD CR10 RECORD:  WRONG ID : "), left("200,2008,115,1,0", 512)}));
    // FOR014 lists the line number of each bad ID, here the third line.
    EXPECT_EQ(read_file(dir / "FOR014"), crlf({" record #" + i12(3)}));
    // FOR092 logs record 4, whose time 85860 is below the previous 87000, with the IDs of both
    // lines.
    EXPECT_EQ(read_file(dir / "FOR092"),
              crlf({"neg time diff, rec. #    4 85860.000 87000.000   201   201"}));
    EXPECT_EQ(files_in(dir.path()),
              (std::set<std::string>{"infile", "XABCDEF.DAT", "DABCDEF.100", "DABCDEF.201",
                                     "DABCDEF.202", "DABCDEF.203", "DABCDEF.204", "DABCDEF.205",
                                     "DABCDEF.STS", "DABCDEF.ERR", "FOR014", "FOR092"}));
}

TEST(FlysortBasic, LogFilesOnlyWhenWrittenAndNamedByEnvironment) {
    ScratchDir dir("basic_env");
    write_file(dir / "infile", "XABCDEF.DAT\n");
    // 2355 is 86100 seconds and 2352 is 85920, so the third line goes back in time.
    write_file(dir / "XABCDEF.DAT",
               "100,2008,115,2350,0\n100,2008,115,2355,0\n100,2008,115,2352,0\n");
    write_file(dir / "FOR014", "earlier run\r\n");
    // The environment entry names unit 92's log negative.log, so FOR092 is never created.
    RunResult r = run_program(kBasic, dir.path(), "", {{"92", "negative.log"}});
    ASSERT_EQ(r.exit_status, 0);
    EXPECT_FALSE(file_exists(dir / "FOR092"));
    EXPECT_EQ(read_file(dir / "negative.log"),
              crlf({"neg time diff, rec. #    3 85920.000 86100.000   100   100"}));
    // This run has no bad ID, so the FOR014 from an earlier run is left as it was.
    EXPECT_EQ(read_file(dir / "FOR014"), "earlier run\r\n");
}

TEST(FlysortBasic, ShortCr10NameLeavesBlanksInFileNames) {
    ScratchDir dir("basic_short");
    write_file(dir / "infile", "ab.c\n");
    write_file(dir / "ab.c", "100,2008,115,1200,0\n");
    RunResult r = run_program(kBasic, dir.path());
    ASSERT_EQ(r.exit_status, 0) << r.out;
    // The stem is characters 2 to 7 of the CR10 name, padded with blanks: ab.c gives b.c and three
    // blanks, as XABCDEF.DAT gave ABCDEF.
    EXPECT_EQ(read_file(dir / "Db.c   .100"),
              crlf({" ID = 100 ,  FLIGHT DATE : " + left("ab.c", 24),
                    " 43200.0  12   0   0.00   2008.00    115.00   1200.00      0.00"}));
    EXPECT_TRUE(file_exists(dir / "Db.c   .ERR"));
}

TEST(FlysortBasic, MissingFilesStopWithIo21) {
    ScratchDir dir("basic_missing");
    // With no control file, the run's first output is the IO-21 report.
    RunResult none = run_program(kBasic, dir.path());
    EXPECT_EQ(none.exit_status, 1);
    EXPECT_EQ(none.out.rfind("*ERR* IO-21 ", 0), 0u) << none.out;
    write_file(dir / "infile", "XNOFILE.DAT\n");
    RunResult missing = run_program(kBasic, dir.path());
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_NE(missing.out.find("*ERR* IO-21 "), std::string::npos);
    EXPECT_NE(missing.out.find("XNOFILE.DAT"), std::string::npos);
    // A missing CR10 file stops the run before any output file is made.
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"infile"}));
    write_file(dir / "infile", "");
    RunResult empty = run_program(kBasic, dir.path());
    EXPECT_EQ(empty.exit_status, 1);
    // An empty control file has no line to read, so the report is IO-09 rather than IO-21.
    EXPECT_NE(empty.out.find("*ERR* IO-09 "), std::string::npos);
}
