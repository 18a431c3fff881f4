// Runs that leave part of the CR10 file unsplit say so on standard error: a short line
// with lines after it, or no line of an ID of the edition. The console is the same as
// without the note and the exit status stays 0.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.hpp"

using namespace testsupport;

namespace {

struct Case {
    const char* name;
    std::string cr10;
    std::string note;  // what standard error holds
};

const Case kCases[] = {
    {"ShortLineWithLinesAfterIt", "100,2009,169,1200,0\n202,1,2\n201,1\n999\n100,2009,169,1201,0\n",
     "flysort_basic: the run ended at line 2, which holds fewer values than ID 202 needs; 3 "
     "lines after it were not read\n"},
    {"ShortLineWithOneLineAfterIt", "202,1\n100,2009,169,1201,0\n",
     "flysort_basic: the run ended at line 1, which holds fewer values than ID 202 needs; 1 "
     "line after it was not read\n"},
    {"ShortLastLine", "100,2009,169,1200,0\n202,1,2\n", ""},
    {"NoLineOfTheEdition", "101,1,2,3\n210,4,5\n",
     "flysort_basic: no line had an ID of this edition: all 2 lines went to the ERR file; "
     "flysplit splits the files of other loggers (flysplit --help)\n"},
    {"SomeLinesOfTheEdition", "101,1,2,3\n100,2009,169,1200,0\n", ""},
    {"EmptyFile", "", ""},
};

TEST(EarlyEnd, NoteOnStandardErrorOnly) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("early_end");
        write_file(dir / "infile", "X090618A.DAT\n");
        write_file(dir / "X090618A.DAT", c.cr10);
        RunResult r = run_program(built_program("splitter/flysort_basic"), dir.path());
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.note);
        EXPECT_EQ(r.out.substr(r.out.size() - 3), "0\r\n");
    }
}

}  // namespace
