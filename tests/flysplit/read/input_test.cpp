// The input reader: several files as one stream of lines, LF and CR LF line ends, a last
// line without its line end, a line too long cut with its start kept, and the same inputs
// read again from their start.
#include "flysplit/read/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace flysplit;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// Every line of `in`, with "!" after each that was cut for its length.
std::vector<std::string> lines_of(InputStream& in) {
    std::vector<std::string> out;
    std::string_view line;
    bool too_long = false;
    while (in.next(line, too_long)) out.push_back(std::string(line) + (too_long ? "!" : ""));
    return out;
}

}  // namespace

TEST(InputStream, FilesReadAsOneStreamOfLines) {
    ScratchDir dir("input_stream");
    write_file(dir / "a.dat", "1,2\r\n3,4\n\n5");
    write_file(dir / "b.dat", "6\n");
    InputStream in({(dir / "a.dat").string(), (dir / "b.dat").string()});
    EXPECT_EQ(lines_of(in), (std::vector<std::string>{"1,2", "3,4", "", "5", "6"}));
    EXPECT_EQ(in.bytes_read(), 13u);
    EXPECT_FALSE(in.has_read_once_input());
    std::unique_ptr<InputStream> again = in.again();
    EXPECT_EQ(lines_of(*again).size(), 5u);
}

TEST(InputStream, LineTooLongIsCutWithItsStartKept) {
    ScratchDir dir("input_long");
    write_file(dir / "a.dat", std::string(kMaxLineBytes + 10, '7') + "\n8\n");
    InputStream in({(dir / "a.dat").string()});
    const std::vector<std::string> lines = lines_of(in);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), kMaxLineBytes + 1);
    EXPECT_EQ(lines[0].back(), '!');
    EXPECT_EQ(lines[1], "8");
}

TEST(InputStream, MissingFileNamedAtTheStart) {
    try {
        InputStream in({"no/such/file.dat"});
        FAIL() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/file.dat"), std::string::npos) << e.what();
    }
}
