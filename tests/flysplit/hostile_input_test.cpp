// flysplit on hostile or careless input: layout and calibration files that are too deep,
// endless or no files at all; lines ended by carriage returns alone; control characters in file
// names, which never reach a printed layout or a message as they stand; an inferred layout from
// lines of several value counts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

RunResult flysplit(const ScratchDir& dir, const std::vector<std::string>& args,
                   const std::string& input = "") {
    return run_program(built_program("flysplit/flysplit"), dir.path(), input, {}, args);
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// Each layout is refused with exit status 2 and a message naming the file and the
// condition, without waiting, crashing or reading without end.
TEST(FlysplitHostileInput, ConfigurationFilesAreBounded) {
    struct Case {
        const char* what;
        std::string layout;  // the text of layout.toml, or a path after "@"
        std::string message;
    };
    const std::string array = "[101]\nvalues = 2\n";
    const Case cases[] = {
        {"50,000 dotted keys in a table header", "[" + repeated("a.", 50000) + "a]\n",
         "layout.toml:1: (syntax): a key of more than 32 dotted parts"},
        {"a dotted key", array + "x" + repeated(".\"k\"", 40) + " = 1\n",
         "layout.toml:3: (syntax): a key of more than 32 dotted parts"},
        {"arrays nested deep", array + "x = " + repeated("[", 100000) + repeated("]", 100000),
         "layout.toml:3: (syntax): nested deeper than 32"},
        {"inline tables nested deep",
         array + "x = " + repeated("{a=", 40) + "1" + repeated("}", 40),
         "layout.toml:3: (syntax): nested deeper than 32"},
        {"/dev/zero", "@/dev/zero", "/dev/zero: cannot read the layout: is no regular file"},
        {"a FIFO without a writer", "@fifo", "fifo: cannot read the layout: is no regular file"},
        {"a folder", "@.", ".: cannot read the layout: is a folder, not a file"},
        {"larger than 4 MiB", array + "#" + std::string(5 << 20, 'x') + "\n",
         "layout.toml: cannot read the layout: is larger than 4 MiB"},
        {"/dev/zero as calibration file", array + "calibration = { file = \"/dev/zero\" }\n",
         "layout.toml:3: 101.calibration.file: /dev/zero: cannot be read: is no regular file"},
        {"a calibration file larger than 4 MiB", array + "calibration = { file = \"big.txt\" }\n",
         "layout.toml:3: 101.calibration.file: ./big.txt: cannot be read: is larger than 4 MiB"},
    };
    ScratchDir dir("fs_bounds");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    write_file(dir / "big.txt", repeated("1.5\n", 2 << 20));
    write_file(dir / "in.dat", "101,1,2\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = "layout.toml";
        if (c.layout.front() == '@') {
            path = c.layout.substr(1);
        } else {
            write_file(dir / path, c.layout);
        }
        RunResult r = flysplit(dir, {"--layout", path, "in.dat"});
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.err, "flysplit: " + c.message + "\n");
    }
}

// The bounds refuse nothing a layout holds: dots and brackets in strings and comments,
// long lists of numbers; and the largest and smallest IDs, which lines carry.
TEST(FlysplitHostileInput, BoundsLeaveLayoutsAlone) {
    ScratchDir dir("fs_bounds_ok");
    const std::string dots = repeated(".", 40);
    write_file(
        dir / "layout.toml",
        "# [[[[ " + dots + " {{{{\n" + "[attributes]\ntitle = \"\"\"a \\\"\"\" [[[" + dots +
            "\n{{{ \"\"\"\"\"\nsummary = '''[[[" + dots +
            "'''\n"
            "[2147483647]\nvalues = 2\ncolumns = [\"" +
            dots + "\", '[[[" + dots +
            "']\n"
            "[-2147483648]\n"
            "values = 100\n"
            "calibration = { factors = [" +
            repeated("1.5, ", 99) +
            "2.5] }\n"
            "sentinels = [1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5, 13.5,"
            " 14.5, 15.5, 16.5, 17.5, 18.5, 19.5, 20.5, 21.5, 22.5, 23.5, 24.5, 25.5, 26.5,"
            " 27.5, 28.5, 29.5, 30.5, 31.5, 32.5, 33.5, 34.5]\n");
    write_file(dir / "in.dat", "2147483647,1,2\n-2147483648" + repeated(",2", 100) + "\n");
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find(": 2 rows, 0 rejected"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ID -2147483648: 1 rows"), std::string::npos) << r.out;
}

// Lines ended by carriage returns alone: the input is read as one long line, with the
// warning the other programs give; lines ended by CR LF give none.
TEST(FlysplitHostileInput, CarriageReturnsAloneAreWarnedOf) {
    ScratchDir dir("fs_cr");
    const std::string lines = "101,1,2\r101,1,3\r101,1,4\r";
    write_file(dir / "cr.dat", lines);
    write_file(dir / "crlf.dat", "101,1,2\r\n101,1,3\r\n");
    write_file(dir / "layout.toml", "[101]\nvalues = 2\n");
    const std::string warning =
        " seems to use carriage returns alone as line ends: it is read as one long line\n";
    RunResult r = flysplit(dir, {"-q", "--layout", "layout.toml", "cr.dat"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "flysplit: warning: cr.dat" + warning);
    EXPECT_EQ(read_file(dir / "cr_101.csv"), crlf({"time,v1,v2"}));
    r = run_program("/bin/sh", dir.path(), "",
                    {{"P", fs::absolute(built_program("flysplit/flysplit")).string()}},
                    {"-c", "cat cr.dat | \"$P\" -q --layout layout.toml -o piped -"});
    EXPECT_EQ(r.err, "flysplit: warning: standard input" + warning);
    r = flysplit(dir, {"-q", "--layout", "layout.toml", "crlf.dat"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

// A file name holding a line feed and what would be keys: --infer's layout keeps it in its
// comment, escaped, and loads as the layout it shows; messages show it escaped too.
TEST(FlysplitHostileInput, ControlCharactersInFileNamesAreEscaped) {
    ScratchDir dir("fs_names");
    const std::string name = "a\nb = 1\n[9]\nvalues = 1\x1b.dat";
    write_file(dir / name, "101,1,2\n101,3,4\n");
    RunResult r = flysplit(dir, {"--infer", name});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "# flysplit layout (inferred from a\\nb = 1\\n[9]\\nvalues = 1\\x1b.dat, 2 lines)");
    write_file(dir / "shown.toml", r.out);
    RunResult shown = flysplit(dir, {"--show-layout", "--layout", "shown.toml"});
    ASSERT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_EQ(shown.out.substr(shown.out.find('\n')), r.out.substr(r.out.find('\n')));
    EXPECT_EQ(shown.out.find("\n[9]"), std::string::npos);

    r = flysplit(dir, {"--layout", "shown.toml", "no\nsuch\rfile"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "flysplit: no\\nsuch\\rfile: No such file or directory\n");
}

// An ID whose lines come in several value counts: the note on standard error says so.
TEST(FlysplitHostileInput, SeveralValueCountsAreNoted) {
    ScratchDir dir("fs_counts");
    write_file(dir / "in.dat", "5,1.5,2\n5,1.5,2\n5,1.5,2,3,4\n6,1\n");
    RunResult r = flysplit(dir, {"in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("flysplit: ID 5: lines of 2 value counts (4 values in 1 line, 2 values "
                         "in 2 lines); the layout takes 2, and lines of other counts are logged\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ID 6"), std::string::npos);
    r = flysplit(dir, {"-q", "in.dat"});
    EXPECT_EQ(r.err, "");
}
