// Temporary files: named beside their final file, removed when dropped, put in place by
// rename; the sweep removes only what a killed run left (its process gone, no lock held).
#include "flysplit/write/temp_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_program.hpp"

using namespace flysplit;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;
namespace fs = std::filesystem;

TEST(TempFiles, NamedBesideTheFinalFileAndRemovedWhenDropped) {
    ScratchDir dir("temp_named");
    std::string path;
    {
        TempFile t((dir / "x.nc").string());
        path = t.path();
        EXPECT_EQ(fs::path(path).parent_path(), dir.path());
        EXPECT_EQ(fs::path(path).filename().string().rfind(".x.nc.flysplit-", 0), 0u) << path;
        EXPECT_TRUE(file_exists(path));
    }
    EXPECT_FALSE(file_exists(path));
    EXPECT_FALSE(file_exists(dir / "x.nc"));
}

TEST(TempFiles, PutInPlaceRenamesIt) {
    ScratchDir dir("temp_placed");
    {
        TempFile t((dir / "x.csv").string());
        ASSERT_EQ(::write(t.fd(), "1\n", 2), 2);
        t.put_in_place();
    }
    EXPECT_EQ(read_file(dir / "x.csv"), "1\n");
}

// A file named as a killed run's (a process that is gone) is swept; a live run's file, one
// of this process, and any other file are not.
TEST(TempFiles, SweepRemovesOnlyWhatKilledRunsLeft) {
    ScratchDir dir("temp_sweep");
    // Process IDs above the kernel's largest (at most 2^22) are never alive.
    write_file(dir / ".a.csv.flysplit-999999999-abcdef", "left by a killed run");
    write_file(dir / ".b.csv.flysplit-x-abcdef", "not a run's name");
    write_file(dir / "keep.csv", "an output");
    TempFile live((dir / "c.csv").string());
    EXPECT_EQ(sweep_stale_temps(dir.path().string()), 1u);
    EXPECT_FALSE(file_exists(dir / ".a.csv.flysplit-999999999-abcdef"));
    EXPECT_TRUE(file_exists(dir / ".b.csv.flysplit-x-abcdef"));
    EXPECT_TRUE(file_exists(dir / "keep.csv"));
    EXPECT_TRUE(file_exists(live.path()));
}

TEST(TempFiles, AnonymousFileHasNoName) {
    ScratchDir dir("temp_anon");
    int fd = anonymous_temp_file(dir.path().string(), "a copy of standard input");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    ::close(fd);
}
