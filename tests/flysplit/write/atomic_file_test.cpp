// An output file appears whole or not at all: its text in a temporary file beside its final
// name until publish(), an earlier file of the final name untouched until then, and no
// temporary file left either way.
#include "flysplit/write/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.hpp"

using namespace flysplit;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;
namespace fs = std::filesystem;

namespace {

// The names in `dir`, sorted.
std::string names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + " ";
    return out;
}

}  // namespace

TEST(AtomicFile, PublishedWholeAndOnlyThen) {
    ScratchDir dir("atomic_publish");
    write_file(dir / "out.csv", "earlier\n");
    {
        AtomicFile f((dir / "out.csv").string());
        f.write("a,b\r\n");
        // More than a block, so that part of it is written before finish().
        f.write(std::string(3 << 20, 'x'));
        EXPECT_EQ(read_file(dir / "out.csv"), "earlier\n");
        f.finish();
        EXPECT_EQ(read_file(dir / "out.csv"), "earlier\n");
        f.publish();
    }
    const std::string text = read_file(dir / "out.csv");
    EXPECT_EQ(text.size(), 5u + (3u << 20));
    EXPECT_EQ(text.substr(0, 5), "a,b\r\n");
    EXPECT_EQ(names_in(dir.path()), "out.csv ");
}

TEST(AtomicFile, UnpublishedLeavesTheEarlierFileAndNoTemporaryFile) {
    for (bool finished : {false, true}) {
        ScratchDir dir("atomic_dropped");
        write_file(dir / "out.csv", "earlier\n");
        {
            AtomicFile f((dir / "out.csv").string());
            f.write("new\n");
            if (finished) f.finish();
            EXPECT_NE(names_in(dir.path()), "out.csv ") << "a temporary file while writing";
        }
        EXPECT_EQ(read_file(dir / "out.csv"), "earlier\n") << finished;
        EXPECT_EQ(names_in(dir.path()), "out.csv ") << finished;
    }
}
