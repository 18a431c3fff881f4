// End-to-end runs of flysort (calibrating edition) in scratch folders: the console and
// every file compared byte for byte with texts worked out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/flights.hpp"
#include "support/run_program.hpp"
#include "support/text.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const fs::path kFlysort = built_program("splitter/flysort");

// The time columns: time stamp, day, hour, minute and seconds fields, 2 blanks apart.
std::string tc(const std::string& t, const std::string& d, const std::string& h,
               const std::string& m, const std::string& s) {
    // Joins the five time columns with two blanks, the layout that every D and O record starts
    // with.
    return t + "  " + d + "  " + h + "  " + m + "  " + s;
}

// F10.2 fields of whole numbers from..to, each times `factor`/2 (factor 2: the value).
std::string sixteen(const std::string& line) {
    // One copy of line per text line, sixteen in all, the number of lines each calibration file
    // needs.
    std::string s;
    for (int i = 0; i < 16; ++i) s += line + "\n";
    return s;
}

std::string header(const std::string& text, const std::string& cr10) {
    // Header line: the text, then the CR10 name padded to 50 characters.
    return text + left(cr10, 50);
}

struct Flight {
    ScratchDir dir{"flysort"};
    // Control file: title, stem F1, CR10 name, output path out/ and four calibration files; the
    // ninth line is past what flysort reads, and the text after cal4's numbers is not read.
    Flight() {
        write_file(dir / "infile",
                   "flight 7\nF1\nflight.c10\nout/\ncal1\ncal2\ncal3\ncal4\nnever read\n");
        write_file(dir / "cal1", sixteen("2"));
        write_file(dir / "cal2", sixteen("0.5"));
        write_file(dir / "cal3", sixteen("1.0"));
        write_file(dir / "cal4", sixteen("0.998 extra text after column six"));
        fs::create_directory(dir / "out");
    }
};

const char* kCr10 =
    // ID 100 sets the reference day (115): 23:59:58.5 is time 86398.5.
    "100,2008,115,2359,58.5\n"
    // ID 201 with a CR LF line end; calibrated into OF1.201.
    "201,115,2359,59.0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\r\n"
    // F10.2 edits: rounding half away, -0.00 without sign, a value too wide for its field.
    "202,10.125,-0.004,12345678.9,1234567.896,5,6,7,8,9,10,11,12,13,14,15,16\n"
    // Status words 5, 4095 and -1 expanded into 36 bits in the STS file.
    "205,1.5,2.5,5,4095,-1,6,7,8,9,10,11,12\n"
    // An ID without a route: copied to the ERR file.
    "300,1,2\n"
    // An empty line: no ID, bad data.
    "\n"
    // The next day: the time stamp goes on past 86400.
    "201,116,0,1.25,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
    // Blanks as separators; the time goes back one second, logged in the N file.
    "201 116 0 0.25 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
    // A status word 3.0 is no integer: the data record is written, the status is bad data.
    "205,1.5,2.5,3.0,1,1,6,7,8,9,10,11,12\n"
    // An ID written as a real is bad data.
    "100.0,2008,116,1,0\n"
    // Too few values for ID 201: a short line ends the run.
    "201,116,1,2.5,1,2,3\n"
    // Never read.
    "202,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n";

}  // namespace

TEST(Flysort, WholeFlightByteForByte) {
    Flight f;
    write_file(f.dir / "flight.c10", kCr10);
    // An earlier run's files: one that gets records now, one that gets none.
    write_file(f.dir / "out/DF1.100", std::string(5000, 'x') + "\r\n");
    write_file(f.dir / "out/OF1.203", "earlier run\r\n");

    RunResult r = run_program(kFlysort, f.dir.path());
    ASSERT_EQ(r.exit_status, 0);

    // Each factor is echoed in a six-wide field with three decimals, sixteen to a line, followed
    // by the file's number.
    std::string factors1, factors2, factors3, factors4;
    for (int j = 0; j < 16; ++j) {
        factors1 += " 2.000";
        factors2 += " 0.500";
        factors3 += " 1.000";
        factors4 += " 0.998";
    }
    // Eleven records: every line up to and including the short ID 201 line; one bad ID (300) and
    // three bad data lines: the empty line, the 205 line with 3.0 and the ID 100.0.
    EXPECT_EQ(r.out, crlf({
                         "Input data file is: " + left("flight.c10", 50),
                         "Output Path = " + left("out/", 50),
                         "cal1cal2cal3cal4",
                         "Reading calfacs file= " + left("cal1", 50),
                         factors1 + "     1",
                         "Reading calfacs file= " + left("cal2", 50),
                         factors2 + "     2",
                         "Reading calfacs file= " + left("cal3", 50),
                         factors3 + "     3",
                         "Reading calfacs file= " + left("cal4", 50),
                         factors4 + "     4",
                         " Output file ex. " + left("out/DF1.ERR", 66),
                         "end of file, unit 12",
                         "flysort normal exit, # records read =" + i12(11),
                         "bad rec ID=" + i12(1) + "; bad data fields=" + i12(3),
                         "WARNING, there were" + i12(1) + " neg. time intervals",
                         "0",
                     }));

    // 23:59:59.0 on the reference day is 86399 seconds.
    const std::string t2 = tc("   86399.0", "115", "23", "59", "59.00");
    // A day past 115 adds 86400: 0:00:01.25 gives 86401.25, printed with one decimal as 86401.3,
    // while the N file below keeps three decimals.
    const std::string t7 = tc("   86401.3", "116", " 0", " 0", " 1.25");
    // 0:00:00.25 on day 116 is 86400.25, one second before the line above it.
    const std::string t8 = tc("   86400.3", "116", " 0", " 0", " 0.25");
    auto out = [&](const std::string& name) { return read_file(f.dir / "out" / name); };

    EXPECT_EQ(out("DF1.100"), crlf({header(" ID = 100 ,  FLIGHT DATE : ", "flight.c10"),
                                    tc("   86398.5", "115", "23", "59", "58.50") +
                                        "   2008.00    115.00   2359.00     58.50"}));
    // IDs 200, 203 and 204 get their file and header even with no records.
    EXPECT_EQ(out("DF1.200"), crlf({header(" ID = 200 ,  FLIGHT DATE : ", "flight.c10")}));
    EXPECT_EQ(out("DF1.201"), crlf({header(" ID = 201 ,  FLIGHT DATE : ", "flight.c10"),
                                    t2 + "    115.00   2359.00     59.00" + whole_values(1, 16),
                                    t7 + "    116.00      0.00      1.25" + whole_values(1, 16),
                                    t8 + "    116.00      0.00      0.25" + whole_values(1, 16)}));
    // 10.125 rounds to 10.13, -0.004 to 0.00 without a sign, 12345678.9 needs eleven characters
    // and fills its ten with asterisks, and 1234567.896 rounds to 1234567.90.
    EXPECT_EQ(out("DF1.202"),
              crlf({header(" ID = 202 ,  FLIGHT DATE : ", "flight.c10"),
                    t2 + "     10.13      0.00**********1234567.90" + whole_values(5, 16)}));
    EXPECT_EQ(out("DF1.203"), crlf({header(" ID = 203 ,  FLIGHT DATE : ", "flight.c10")}));
    EXPECT_EQ(out("DF1.204"), crlf({header(" ID = 204 ,  FLIGHT DATE : ", "flight.c10")}));
    EXPECT_EQ(
        out("DF1.205"),
        crlf({header(" ID = 205 ,  FLIGHT DATE : ", "flight.c10"),
              t2 + "      1.50      2.50      5.00   4095.00     -1.00" + whole_values(6, 12),
              t8 + "      1.50      2.50      3.00      1.00      1.00" + whole_values(6, 12)}));
    // Only the first ID 205 line reaches STS; each status word fills twelve bits, lowest first: 5
    // gives 1 0 1, 4095 gives twelve ones and -1 twelve zeros.
    EXPECT_EQ(out("DF1.STS"), crlf({header(" ID = 205 STATUS : ", "flight.c10"),
                                    t2 + " 1 0 1 0 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 "
                                         "0 0 0 0 0 0 0 0 0 0 0 0"}));
    EXPECT_EQ(out("DF1.ERR"), crlf({header(" ID = BAD CR10 RECORD:  WRONG ID : ", "flight.c10"),
                                    left("300,1,2", 512)}));
    // O files carry no header line.
    EXPECT_EQ(out("OF1.201"), crlf({t2 + whole_values(1, 16, 2), t7 + whole_values(1, 16, 2),
                                    t8 + whole_values(1, 16, 2)}));
    // Each ID 202 value times 0.5, the factor in cal2: 10.125 gives 5.0625, printed 5.06, -0.004
    // gives 0.00, 12345678.9 gives 6172839.45 and 1234567.896 gives 617283.95.
    EXPECT_EQ(out("OF1.202"),
              crlf({t2 + "      5.06      0.006172839.45 617283.95      2.50      3.00"
                         "      3.50      4.00      4.50      5.00      5.50      6.00"
                         "      6.50      7.00      7.50      8.00"}));
    // OF1.203 gets no record, so the earlier run's text stays, while DF1.100 above was replaced;
    // OF1.204 is made empty.
    EXPECT_EQ(out("OF1.203"), "earlier run\r\n");
    EXPECT_EQ(out("OF1.204"), "");
    // Record 8 goes back from 86401.25 to 86400.25; both lines are ID 201.
    EXPECT_EQ(out("NF1.C10"),
              crlf({"neg time diff, rec. #      8   86400.250   86401.250   201   201"}));
    EXPECT_EQ(out("UF1.C10"),
              crlf({std::string(512, ' '), " record #" + i12(6),
                    left("205,1.5,2.5,3.0,1,1,6,7,8,9,10,11,12", 512), " record #" + i12(9),
                    left("100.0,2008,116,1,0", 512), " record #" + i12(10)}));
    // Seven D files, STS and ERR, four O files and the N and U files make fifteen.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.dir / "out")) ++files;
    EXPECT_EQ(files, 15);
}

TEST(Flysort, EmptyFlightLeavesHeadersOnly) {
    Flight f;
    write_file(f.dir / "flight.c10", "");
    RunResult r = run_program(kFlysort, f.dir.path());
    ASSERT_EQ(r.exit_status, 0);
    // Only the tail is compared; with no negative interval the line starts with There were, not
    // WARNING.
    std::string tail = crlf({"flysort normal exit, # records read =" + i12(0),
                             "bad rec ID=" + i12(0) + "; bad data fields=" + i12(0),
                             "There were" + i12(0) + " neg. time intervals", "0"});
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(read_file(f.dir / "out/DF1.STS"),
              crlf({header(" ID = 205 STATUS : ", "flight.c10")}));
    // The U and N files are created even when nothing is written to them.
    EXPECT_EQ(read_file(f.dir / "out/UF1.C10"), "");
    EXPECT_EQ(read_file(f.dir / "out/NF1.C10"), "");
}

TEST(Flysort, LongLinesAndDataEndMarker) {
    Flight f;
    // A 600-character line is cut to 512 and decoded; the 0x1A ends the data.
    std::string long201 = "201,115,1200,0" + measured(1);
    // Pads the line with blanks to 600 characters, so the part past 512 holds only blanks.
    long201 += std::string(600 - long201.size(), ' ');
    write_file(f.dir / "flight.c10",
               "100,2008,115,1200,0\r\n" + long201 + "\r\n300\r\n\x1a" + "201,garbage\r\n");
    RunResult r = run_program(kFlysort, f.dir.path());
    ASSERT_EQ(r.exit_status, 0);
    // Three records: the ID 100 line, the long line and 300; nothing after the 0x1A is counted.
    EXPECT_NE(r.out.find("flysort normal exit, # records read =" + i12(3)), std::string::npos);
    EXPECT_EQ(
        read_file(f.dir / "out/DF1.ERR"),
        crlf({header(" ID = BAD CR10 RECORD:  WRONG ID : ", "flight.c10"), left("300", 512)}));
}

// Failures at start-up end the run with the error stop before any output file exists.
struct StartupFailure {
    const char* name;
    std::string infile;
    std::vector<std::pair<std::string, std::string>> files;
    std::string report_prefix;
    std::string message_part;
};

class FlysortStartup : public ::testing::TestWithParam<StartupFailure> {};

TEST_P(FlysortStartup, StopsBeforeOutputFiles) {
    const StartupFailure& c = GetParam();
    ScratchDir dir("flysort_start");
    // An empty infile text means no control file is written at all.
    if (!c.infile.empty()) write_file(dir / "infile", c.infile);
    for (const auto& [name, content] : c.files) write_file(dir / name, content);
    std::vector<std::string> before;
    // Entries before the run, so the count after it shows whether the program created any file.
    for (const auto& e : fs::directory_iterator(dir.path())) before.push_back(e.path().string());

    RunResult r = run_program(kFlysort, dir.path());
    EXPECT_EQ(r.exit_status, 1);
    // The last *ERR* report on the console; it must start with the expected prefix, contain the
    // message part and end with CR LF.
    std::size_t last = r.out.rfind("*ERR* ");
    ASSERT_NE(last, std::string::npos) << r.out;
    std::string report = r.out.substr(last);
    EXPECT_EQ(report.rfind(c.report_prefix, 0), 0u) << report;
    EXPECT_NE(report.find(c.message_part), std::string::npos) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++count;
    EXPECT_EQ(count, before.size()) << "no file may be created";
}

// Empty output path, so output files would go in the scratch folder itself.
const std::string kControl = "x\nF1\nflight.c10\n\ncal1\ncal2\ncal3\ncal4\n";
// A start-up that would succeed; each case below breaks one part of it.
const std::vector<std::pair<std::string, std::string>> kGoodCal = {
    {"cal1", sixteen("1")},
    {"cal2", sixteen("1")},
    {"cal3", sixteen("1")},
    {"cal4", sixteen("1")},
    {"flight.c10", "100,2008,1,1,1\n"}};

// Takes the list by value and replaces the content of each entry with that name; a name not in the
// list adds nothing.
std::vector<std::pair<std::string, std::string>> with(
    std::vector<std::pair<std::string, std::string>> files, const std::string& name,
    const std::string& content) {
    for (auto& f : files) {
        if (f.first == name) f.second = content;
    }
    return files;
}

std::vector<std::pair<std::string, std::string>> without(
    std::vector<std::pair<std::string, std::string>> files, const std::string& name) {
    // Removes every entry with that name from the copy.
    std::erase_if(files, [&](const auto& f) { return f.first == name; });
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlysortStartup,
    ::testing::Values(
        StartupFailure{"NoControlFile", "", {}, "*ERR* IO-21 ", "infile"},
        StartupFailure{
            "ShortControlFile", "x\nF1\nflight.c10\n\ncal1\n", {}, "*ERR* IO-09 ", "end of file"},
        StartupFailure{"MissingCalibrationFile", kControl, without(kGoodCal, "cal3"),
                       "*ERR* IO-21 ", "cal3"},
        StartupFailure{"ShortCalibrationFile", kControl, with(kGoodCal, "cal2", "1\n1\n1\n"),
                       "*ERR* IO-09 ", "end of file"},
        StartupFailure{"FactorWithComma", kControl, with(kGoodCal, "cal1", "1,5\n" + sixteen("1")),
                       "*ERR* IO-07 ", "cal1"},
        StartupFailure{"BlankCalibrationName", "x\nF1\nflight.c10\n\ncal1\n   \ncal3\ncal4\n",
                       kGoodCal, "*ERR* IO-21 ", "channel 10"},
        StartupFailure{"MissingCr10File", kControl, without(kGoodCal, "flight.c10"), "*ERR* IO-21 ",
                       "flight.c10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flysort, OutputFailuresStopWithFileNamed) {
    // No such directory: the first output file cannot be created.
    {
        ScratchDir dir("flysort_nodir");
        // The output path names a directory that does not exist, so creating DF1.ERR, the first
        // output file, fails with IO-09.
        write_file(dir / "infile", "x\nF1\nflight.c10\nmissing/\ncal\ncal\ncal\ncal\n");
        write_file(dir / "cal", sixteen("1"));
        write_file(dir / "flight.c10", "100,2008,1,1,1\n");
        RunResult r = run_program(kFlysort, dir.path());
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.out.find("*ERR* IO-09 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("missing/DF1.ERR"), std::string::npos) << r.out;
    }
    // A full disk under one data file: the run stops there, earlier records stay.
    {
        ScratchDir dir("flysort_full");
        write_file(dir / "infile", "x\nF1\nflight.c10\n\ncal\ncal\ncal\ncal\n");
        write_file(dir / "cal", sixteen("1"));
        write_file(dir / "flight.c10",
                   "100,2008,1,1,1\n300\n202" + measured(1) + "\n100,2008,1,2,1\n");
        // The environment maps DF1.202 to /dev/full, where every write fails; the report names
        // that path.
        RunResult r = run_program(kFlysort, dir.path(), "", {{"DF1.202", "/dev/full"}});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.out.find("*ERR* IO-09 disk full"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("/dev/full"), std::string::npos) << r.out;
        std::string err = read_file(dir / "DF1.ERR");
        EXPECT_EQ(err, crlf({header(" ID = BAD CR10 RECORD:  WRONG ID : ", "flight.c10")}));
    }
}
