// Warnings on standard error about input read as it stands: a name cut by its field, and a
// CR10 file whose lines end in carriage returns alone. The run and its output stay the
// same as without the warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// One run of one program in a fresh scratch folder. `files` are written there before the run,
// `input` goes to standard input, and standard error must equal `stderr` exactly, so a case with
// an empty `stderr` checks that no warning appears at all.
struct WarningCase {
    const char* name;
    const char* program;
    std::vector<std::pair<std::string, std::string>> files;
    std::string input;   // standard input
    std::string stderr;  // expected standard error
    int exit_status;
};

// A single CR10 line with five comma-separated values, used as the whole content of each data
// file.
const std::string kLine = "100,2008,115,1200,0\n";
// k50, k24 and k80 fill exactly the 50-, 24- and 80-character name fields the cases exercise. k80
// is 73 + 7 = 80 characters and ends in "042.spb".
const std::string k50(50, 'c');
const std::string k24(24, 'b');
const std::string k80 = std::string(73, 's') + "042.spb";

// Sixteen lines of "1", the content of every calibration file in the cases.
std::string sixteen_ones() {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "1\n";
    return s;
}

// In each case the text after a full name field goes on past it, and the warning must show the
// name as cut. FullFieldThenBlanksOnly shows that blanks alone after a full field draw no warning.
// An exit status of 1 comes from the cut name then naming a file or folder that does not exist.
std::vector<WarningCase> cases() {
    const std::string cal = sixteen_ones();
    return {
        {"CalibratingCr10NameCut",
         "splitter/flysort",
         {{"infile", "x\nF1\n" + k50 + "tail\n\ncal\ncal\ncal\ncal\n"}, {k50, kLine}, {"cal", cal}},
         "",
         "warning: the control file's CR10 file name field holds 50 characters and its line goes "
         "on; the name is cut to '" +
             k50 + "'\n",
         0},
        {"CalibrationNameCut",
         "splitter/flysort",
         {{"infile", "x\nF1\nf.c10\n\ncal\ncal\ncal\n" + k50 + " x\n"},
          {"f.c10", kLine},
          {"cal", cal},
          {k50, cal}},
         "",
         "warning: the control file's calibration file name 4 field holds 50 characters and its "
         "line goes on; the name is cut to '" +
             k50 + "'\n",
         0},
        {"DatedOutputPathCut",
         "splitter/flysort_dated",
         {{"infile", "x\n20090615F1\nf.c10\n" + std::string(49, '.') + "/tail\n"},
          {"f.c10", kLine}},
         "",
         "warning: the control file's output path field holds 50 characters and its line goes on; "
         "the name is cut to '" +
             std::string(49, '.') + "/'\n",
         1},  // no such folder: the warning tells why
        {"BasicCr10NameCut",
         "splitter/flysort_basic",
         {{"infile", k24 + ".DAT\n"}, {k24, kLine}},
         "",
         "warning: the control file's CR10 file name field holds 24 characters and its line goes "
         "on; the name is cut to '" +
             k24 + "'\n",
         0},
        {"FullFieldThenBlanksOnly",
         "splitter/flysort_basic",
         {{"infile", k24 + "      \n"}, {k24, kLine}},
         "",
         "",
         0},
        {"CarriageReturnsAlone",
         "splitter/flysort_dated",
         {{"infile", "x\n20090615F1\nf.c10\n\n"}, {"f.c10", "100,2008,115,1200,0\r100,2008\r"}},
         "",
         "warning: the CR10 file f.c10 seems to use carriage returns alone as line ends: it is "
         "read as one long line\n",
         0},
        {"SpbNameCut",
         "specdump/specdump",
         {{"names.txt", k80 + "x.spb\n"}},
         "names.txt\n",
         "warning: the spb file name field holds 80 characters and its line goes on; the name is "
         "cut to '" +
             k80 + "'\n",
         1},
        {"NameFileNameCut",
         "specdump/specdump",
         {{std::string(80, 'n'), "abc042.spb\n"}},
         std::string(80, 'n') + "\\x\n",
         "warning: the name file name field holds 80 characters and its line goes on; the name is "
         "cut to '" +
             std::string(80, 'n') + "'\n",
         1},
    };
}

class InputWarning : public ::testing::TestWithParam<WarningCase> {};

// Standard error is compared whole, so any extra warning or message fails the case.
TEST_P(InputWarning, OnStandardErrorOnly) {
    const WarningCase& c = GetParam();
    ScratchDir dir("warning");
    for (const auto& [name, content] : c.files) write_file(dir / name, content);
    RunResult r = run_program(built_program(c.program), dir.path(), c.input);
    EXPECT_EQ(r.err, c.stderr);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.out;
    // The warning goes to standard error only, never into the console output on standard output.
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
}

// Each test takes its case's name, so a failure names the input shape that broke.
INSTANTIATE_TEST_SUITE_P(Cases, InputWarning, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
