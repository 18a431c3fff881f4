// Error stops that tell the user what to do: a control-file name cut by its field, a
// missing output folder, a flight stem without its date, a dialogue answer that is no
// file name and a missing sizing program. Each keeps its code, and no output file appears.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Sixteen factor lines of 1.
std::string calfac() {
    std::string s;
    for (int j = 0; j < 16; ++j) s += "1\n";
    return s;
}

// A single CR10 line, written where a case needs that file to exist so the stop comes from
// somewhere else.
const std::string kCr10 = "100,2009,1,0,0\n";
// Two characters longer than the 50-character field, so the report names only kLong.substr(0, 50),
// the cut name, which does not exist.
const std::string kLong = std::string(45, 'a') + "/in.dat";  // 52 characters
const std::string kNameRemedy =
    "the control file's field holds 50 characters; name the file through the environment "
    "variable of that name instead";

struct Case {
    const char* name;
    const char* program;                                     // in the build tree
    std::vector<std::pair<std::string, std::string>> files;  // written before the run
    std::string input;                                       // standard input
    // The test adds CR LF and requires this text to be the very last line of standard output.
    std::string report;                                      // the report line, without CR LF
};

// The calibrating edition's control file with `cr10`, `out` and calibration file 1 named.
std::string infile(const std::string& cr10, const std::string& out, const std::string& cal1) {
    // The control file lines in order: two lines, then the CR10 name, the output prefix and four
    // calibration names. MissingOutputFolder shows the prefix joined straight to the file name:
    // "nodir/" gives nodir/DF1.ERR.
    return "flight\nF1\n" + cr10 + "\n" + out + "\n" + cal1 + "\ncal\ncal\ncal\n";
}

std::vector<Case> cases() {
    // The report keeps 50 characters of the path, which is 45 o's followed by "/more", and names
    // as the missing folder the first 45, the o's alone.
    const std::string long_out = std::string(45, 'o') + "/more/";  // 51 characters
    return {
        {"CutCr10Name",
         "splitter/flysort",
         {{"infile", infile(kLong, "", "cal")}, {"cal", calfac()}},
         "",
         "*ERR* IO-21 file does not exist: " + kLong.substr(0, 50) + " (" + kNameRemedy + ")"},
        {"CutCalibrationName",
         "splitter/flysort",
         {{"infile", infile("f.c10", "", kLong)}, {"cal", calfac()}, {"f.c10", kCr10}},
         "",
         "*ERR* IO-21 file does not exist: " + kLong.substr(0, 50) + " (" + kNameRemedy + ")"},
        {"CutBasicCr10Name",
         "splitter/flysort_basic",
         {{"infile", "X090618A.DAT.and.more.to.cut\n"}},
         "",
         "*ERR* IO-21 file does not exist: X090618A.DAT.and.more.to (the control file's field "
         "holds 24 characters; name the file through the environment variable of that name "
         "instead)"},
        {"MissingOutputFolder",
         "splitter/flysort",
         {{"infile", infile("f.c10", "nodir/", "cal")}, {"cal", calfac()}, {"f.c10", kCr10}},
         "",
         "*ERR* IO-09 No such file or directory opening file nodir/DF1.ERR on channel 13 (the "
         "folder nodir does not exist)"},
        {"CutOutputPath",
         "splitter/flysort",
         {{"infile", infile("f.c10", long_out, "cal")}, {"cal", calfac()}, {"f.c10", kCr10}},
         "",
         "*ERR* IO-09 No such file or directory opening file " + long_out.substr(0, 50) +
             "DF1.ERR on channel 13 (the folder " + long_out.substr(0, 45) +
             " does not exist; the control file's field holds 50 characters; a shorter path, a "
             "symbolic link say, fits)"},
        {"StemWithoutDate",
         "splitter/flysort_dated",
         {{"infile", "flight\nF1\nf.c10\n\n"}, {"f.c10", kCr10}},
         "",
         "*ERR* IO-07 invalid character in numeric field 'F1' (the first 8 characters of the "
         "flight stem): the flight stem must begin with the flight date YYYYMMDD"},
        {"DialogueAnswerIsNoName",
         "specdump/specdump",
         {},
         std::string("\x7f"
                     "ELF\x02\x01\x01\n",
                     8),
         // The report shows the control characters escaped, so it stays one line.
         "*ERR* IO-21 file does not exist: \\x7fELF\\x02\\x01\\x01 (standard input holds no file "
         "name but control characters: its first line must be the name of the name file, "
         "which names the spb file)"},
    };
}

// Only the top level is listed, since directory_iterator does not recurse; names made in a
// subfolder would not show.
std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(UserMessages, ReportSaysWhatToDoAndNoOutputFileAppears) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so one case's files cannot satisfy or spoil the next.
        ScratchDir dir("messages");
        for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
        const std::set<std::string> before = files_in(dir.path());

        RunResult r = run_program(built_program(c.program), dir.path(), c.input);

        EXPECT_EQ(r.exit_status, 1);
        const std::string last = c.report + "\r\n";
        // Without this guard, r.out.size() - last.size() would wrap around on a short output and
        // substr would throw.
        ASSERT_GE(r.out.size(), last.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
        // The same set of names as before the run proves no output file, not even an empty one,
        // was left.
        EXPECT_EQ(files_in(dir.path()), before);
    }
}

// specdump in a folder of its own with len beside it (as installed); the working folder
// has no ./len.
class InstalledSpecdump : public ::testing::Test {
  protected:
    // Only specdump goes into bin_/bin. A test that needs len copies it there itself, and the work
    // folder never gets one.
    void SetUp() override {
        fs::create_directory(bin_ / "bin");
        fs::copy_file(built_program("specdump/specdump"), bin_ / "bin" / "specdump");
        write_file(work_ / "names.txt", "abc042.spb\n");
        write_file(work_ / "abc042.spb", header_only());
    }
    static std::string header_only() {
        // Four 8-byte doubles make 32 bytes in native byte order, the count RunsTheLenBesideIt
        // expects in len.file.
        const double header[4] = {1.0, 2.0, 0.0, 1.0};
        return std::string(reinterpret_cast<const char*>(header), sizeof header);
    }
    // names.txt on standard input is the dialogue answer, the name file that names abc042.spb.
    RunResult run() { return run_program(bin_ / "bin" / "specdump", work_.path(), "names.txt\n"); }

    ScratchDir bin_{"installed"};
    ScratchDir work_{"installed_work"};
};

TEST_F(InstalledSpecdump, RunsTheLenBesideIt) {
    fs::copy_file(built_program("tools/len"), bin_ / "bin" / "len");
    RunResult r = run();
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(read_file(work_ / "len.file"), "32\n");
    EXPECT_TRUE(file_exists(work_ / "zor_042.data"));
}

TEST_F(InstalledSpecdump, WithoutAnyLenNamesBothPlaces) {
    RunResult r = run();
    // canonical needs the folder to exist, which SetUp ensures; the expected text holds the
    // resolved path.
    const std::string beside = (fs::canonical(bin_ / "bin") / "len").string();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("\r\n*ERR* IO-09 no sizing program: neither ./len in the working "
                         "folder nor " +
                         beside + " beside specdump exists\r\n"),
              std::string::npos)
        << r.out;
    // Only the two input files remain: the failed run made nothing in the working folder.
    EXPECT_EQ(files_in(work_.path()), (std::set<std::string>{"names.txt", "abc042.spb"}));
}

}  // namespace
