// Channels: opening with its keywords and failures, reading text records (line ends,
// the 0x1A data end, long lines), writing records, implicit connection and raw reads.
#include "recio/channel/channel.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "recio/run/stop.hpp"
#include "recio/run/stop_testing.hpp"
#include "support/records.hpp"
#include "support/run_program.hpp"

namespace {

using testsupport::records_of;
using testsupport::stop_code;

namespace fs = std::filesystem;
using recio::OpenAttrs;
using recio::Outcome;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::stop_of;
using testsupport::write_file;

// The channel most tests open. kUnit + 1 serves as a second, independent channel.
constexpr int kUnit = 12;

// Attributes demanding that the file already exist. All other fields are left at their defaults.
// OpenKeywordsAndFailures shows that an "old" open of a missing file stops with IO-21 and creates
// nothing.
OpenAttrs old_status() {
    OpenAttrs s;
    s.status = "old";
    return s;
}

// Every record of `unit` up to the end of file.
std::vector<std::string> read_all(int unit) {
    // Loops while read_record reports a record. Any outcome other than `end` that stops the loop
    // fails the EXPECT below.
    std::vector<std::string> out;
    std::string_view rec;
    Outcome s;
    while ((s = recio::read_record(unit, rec)) == Outcome::done) out.emplace_back(rec);
    EXPECT_EQ(s, Outcome::end);
    // The end of file stays the end of file.
    EXPECT_EQ(recio::read_record(unit, rec), Outcome::end);
    return out;
}

// Channels live in one table shared by all tests. SetUp makes error stops catchable by stop_code
// and stop_of. TearDown closes every channel so the next test starts with none open.
class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override { recio::intercept_error_stops(); }
    void TearDown() override { recio::close_all_channels(); }

    // A file in the scratch folder holding `bytes`.
    fs::path file_with(const std::string& bytes) {
        // serial_ gives each file a fresh name (f0.txt, f1.txt, …), so one test can hold several
        // files at once.
        fs::path p = dir_ / ("f" + std::to_string(serial_++) + ".txt");
        write_file(p, bytes);
        return p;
    }

    // The records of a file holding `bytes`, read with record length `rl` (0: default).
    std::vector<std::string> records_read(const std::string& bytes, int rl = 0) {
        // A record length of 0 leaves the channel's default, which RecordLengthOfAChannel shows to
        // be 1024.
        OpenAttrs attrs = old_status();
        attrs.record_length = rl;
        recio::OPEN_CHANNEL(kUnit, file_with(bytes).string(), attrs);
        std::vector<std::string> recs = read_all(kUnit);
        recio::CLOSE_CHANNEL(kUnit);
        return recs;
    }

    ScratchDir dir_{"channel"};
    int serial_ = 0;
};

// ---------------------------------------------------------------------------------------
// Opening

TEST_F(ChannelTest, OpenKeywordsAndFailures) {
    fs::path existing = file_with("x\n");
    fs::path missing = dir_ / "missing.txt";
    struct Case {
        const char* name;
        int unit;
        fs::path file;
        OpenAttrs attrs;
        const char* code;  // "" when the open succeeds
    };
    auto attrs = [](const char* status, const char* access, const char* form, const char* action) {
        OpenAttrs s;
        s.status = status;
        s.access = access;
        s.form = form;
        s.action = action;
        return s;
    };
    // `code` is "" for an open that must succeed. Statuses are matched without case and around
    // blanks. Channel numbers 0 to 999 are accepted and 1000 stops with IO-24. A directory, or a
    // path in a missing folder, stops with IO-09.
    const Case cases[] = {
        {"old, missing", 20, missing, attrs("old", "", "", ""), "IO-21"},
        {"OLD, existing", 20, existing, attrs("OLD", "", "", ""), ""},
        {"status with blanks and mixed case", 20, existing, attrs(" Old  ", "", "", ""), ""},
        {"unknown", 20, existing, attrs("unknown", "", "", ""), ""},
        {"no such status", 20, existing, attrs("new", "", "", ""), "IO-28"},
        {"SEQUENTIAL", 20, existing, attrs("old", "SEQUENTIAL", "", ""), ""},
        {"direct access", 20, existing, attrs("old", "direct", "", ""), "IO-28"},
        {"UNFORMATTED", 20, existing, attrs("old", "", "UNFORMATTED", ""), ""},
        {"no such form", 20, existing, attrs("old", "", "binary", ""), "IO-28"},
        {"action READ", 20, existing, attrs("old", "", "", "READ "), ""},
        {"no such action", 20, existing, attrs("old", "", "", "append"), "IO-28"},
        {"channel 0", 0, existing, attrs("old", "", "", ""), ""},
        {"channel 999", 999, existing, attrs("old", "", "", ""), ""},
        {"channel 1000", 1000, existing, attrs("old", "", "", ""), "IO-24"},
        {"a directory", 20, dir_.path(), attrs("unknown", "", "", ""), "IO-09"},
        {"a directory, old", 20, dir_.path(), attrs("old", "", "", ""), "IO-09"},
        {"cannot be created", 20, dir_ / "no_such_dir" / "f.txt", attrs("unknown", "", "", ""),
         "IO-09"},
    };
    for (const Case& c : cases) {
        // stop_code yields "" when the call returns normally, so the comparison checks success and
        // the stop code in one step.
        EXPECT_EQ(stop_code([&] { recio::OPEN_CHANNEL(c.unit, c.file.string(), c.attrs); }), c.code)
            << c.name;
        EXPECT_EQ(recio::channel_is_open(c.unit), std::string(c.code).empty()) << c.name;
        // Channel 20 is reused by most cases, so it is closed before the next case opens it again.
        recio::close_all_channels();
    }
    // The failed "old" open of the missing file did not create it as a side effect.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ChannelTest, OpenFailureMessagesNameTheFile) {
    fs::path missing = dir_ / "infile";
    recio::ErrorStopped e =
        stop_of([&] { recio::OPEN_CHANNEL(20, missing.string(), old_status()); });
    EXPECT_EQ(e.code, "IO-21");
    EXPECT_NE(e.message.find("infile"), std::string::npos) << e.message;
    // Without a status the directory still fails, and the message carries the system's text for
    // EISDIR.
    e = stop_of([&] { recio::OPEN_CHANNEL(20, dir_.path().string()); });
    EXPECT_EQ(e.code, "IO-09");
    EXPECT_NE(e.message.find(std::strerror(EISDIR)), std::string::npos) << e.message;
}

TEST_F(ChannelTest, FileNamesLoseSurroundingBlanksOnly) {
    fs::path spaced = dir_ / "my file.txt";
    write_file(spaced, "inside\n");
    // Only the blanks around the name go. The blank inside "my file.txt" stays part of the name.
    recio::OPEN_CHANNEL(kUnit, "   " + spaced.string() + "     ", old_status());
    EXPECT_EQ(read_all(kUnit), std::vector<std::string>{"inside"});
    recio::CLOSE_CHANNEL(kUnit);

    // A blank-padded output name creates the file without the blanks.
    fs::path out = dir_ / "out.dat";
    recio::OPEN_CHANNEL(kUnit, out.string() + std::string(40, ' '));
    recio::write_record(kUnit, "r");
    recio::CLOSE_CHANNEL(kUnit);
    EXPECT_EQ(read_file(out), "r\r\n");
}

// The name, trimmed of its blanks, is looked up as an environment variable, and its value is
// opened instead.
TEST_F(ChannelTest, EnvironmentVariableNamedAsTheFileReplacesIt) {
    fs::path real = file_with("from the variable\n");
    const char* var = "recio_test_cr10.dat";
    // No file of that name exists in the working folder, so the record read can only have come
    // through the variable.
    ASSERT_FALSE(fs::exists(var));
    ::setenv(var, real.c_str(), 1);
    recio::OPEN_CHANNEL(kUnit, std::string("  ") + var + "  ", old_status());
    ::unsetenv(var);
    EXPECT_EQ(read_all(kUnit), std::vector<std::string>{"from the variable"});
    EXPECT_FALSE(fs::exists(var));
}

TEST_F(ChannelTest, RecordLengthOfAChannel) {
    OpenAttrs attrs = old_status();
    attrs.record_length = 512;
    recio::OPEN_CHANNEL(kUnit, file_with("").string(), attrs);
    recio::OPEN_CHANNEL(kUnit + 1, file_with("").string(), old_status());
    EXPECT_EQ(recio::record_length(kUnit), 512);
    // 1024 is the default for channels opened without a record length, the console included.
    EXPECT_EQ(recio::record_length(kUnit + 1), 1024);
    EXPECT_EQ(recio::record_length(recio::kConsole), 1024);
}

TEST_F(ChannelTest, ClosingAndReopening) {
    recio::CLOSE_CHANNEL(77);  // not open: nothing happens
    EXPECT_FALSE(recio::channel_is_open(77));
    fs::path first = file_with("one\n");
    fs::path second = file_with("two\n");
    recio::OPEN_CHANNEL(1, first.string(), old_status());
    recio::CLOSE_CHANNEL(1);
    EXPECT_FALSE(recio::channel_is_open(1));
    // Opened again on another file, and once more while still open.
    recio::OPEN_CHANNEL(1, second.string(), old_status());
    // Opening a channel that is already open replaces its file. The read that follows sees the
    // first file's "one", not "two".
    recio::OPEN_CHANNEL(1, first.string(), old_status());
    EXPECT_EQ(read_all(1), std::vector<std::string>{"one"});
    recio::OPEN_CHANNEL(2, second.string(), old_status());
    recio::close_all_channels();
    EXPECT_FALSE(recio::channel_is_open(1));
    EXPECT_FALSE(recio::channel_is_open(2));
}

// ---------------------------------------------------------------------------------------
// Reading text records

TEST_F(ChannelTest, TextRecords) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> records;
    };
    // LF or CR LF ends a line, and only one CR before the LF is removed. A CR anywhere else stays
    // in the record. The 0x1A byte ends the data: characters before it on the same line still form
    // a record, and nothing after it is read.
    const Case cases[] = {
        {"line feeds", "a\nbc\n", {"a", "bc"}},
        {"carriage return and line feed", "a\r\nbc\r\n", {"a", "bc"}},
        {"mixed line ends", "a\r\nbc\nd\r\n", {"a", "bc", "d"}},
        {"carriage return inside a line", "a\rb\r\n", {"a\rb"}},
        {"carriage return before CR LF", "a\r\r\n", {"a\r"}},
        {"a lone carriage return is no line end", "a\rb", {"a\rb"}},
        {"last line without line feed", "a\nlast", {"a", "last"}},
        {"empty lines are records", "\n\r\nx\n", {"", "", "x"}},
        {"empty file", "", {}},
        {"blanks are kept", "  a  \n", {"  a  "}},
        {"data end after the last line feed", "a\r\nb\r\n\x1a", {"a", "b"}},
        {"nothing after the data end is read",
         "a\n\x1a"
         "b\nc\n",
         {"a"}},
        {"characters before the data end form a last record",
         "a\nbc\x1a"
         "d\ne\n",
         {"a", "bc"}},
        {"carriage return before the data end stays", "a\r\x1a", {"a\r"}},
        {"data end at the very start",
         "\x1a"
         "a\n",
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(records_read(c.bytes), c.records) << c.name;
}

// The letters cycle through a to z, so a cut at the wrong byte changes the record.
TEST_F(ChannelTest, LineLongerThanTheRecordIsCut) {
    std::string l600(600, 'x');
    for (std::size_t k = 0; k < l600.size(); ++k) l600[k] = static_cast<char>('a' + k % 26);
    std::string l512 = l600.substr(0, 512);
    // The rest of the 600-character line is skipped up to its line end, and the next record starts
    // after it.
    std::vector<std::string> recs = records_read(l600 + "\r\nnext\r\n", 512);
    EXPECT_EQ(recs, (std::vector<std::string>{l512, "next"}));
    // Exactly the record length, with or without CR before the LF.
    EXPECT_EQ(records_read(l512 + "\r\n" + l512 + "\n", 512),
              (std::vector<std::string>{l512, l512}));
    // One character over, and a long last line without line feed.
    EXPECT_EQ(records_read(l600.substr(0, 513) + "\r\n" + l600, 512),
              (std::vector<std::string>{l512, l512}));
}

TEST_F(ChannelTest, LineFarLongerThanTheReadBuffer) {
    std::string huge(300000, 'h');
    huge[0] = 'A';
    // 'A' and 'Z' mark the first and last bytes of a 512-byte record, so a cut one byte off either
    // way fails the comparison.
    huge[511] = 'Z';
    std::string head512 = huge.substr(0, 512);
    std::string head1024 = huge.substr(0, 1024);
    EXPECT_EQ(records_read(huge + "\r\nnext\r\nlast", 512),
              (std::vector<std::string>{head512, "next", "last"}));
    // No record length given: the default 1024 cuts the long line.
    EXPECT_EQ(records_read("first\n" + huge + "\nnext\n"),
              (std::vector<std::string>{"first", head1024, "next"}));
    EXPECT_EQ(records_read(huge, 512), std::vector<std::string>{head512});
    // The data end inside the skipped part of a long line ends the data there.
    EXPECT_EQ(records_read(huge + "\x1a" + "after\n", 512), std::vector<std::string>{head512});
    // A record length beyond the read buffer.
    EXPECT_EQ(records_read(huge + "\nnext\n", 200000),
              (std::vector<std::string>{huge.substr(0, 200000), "next"}));
}

TEST_F(ChannelTest, LineEndSplitAcrossReadBuffers) {
    // One line of 1 character, then lines of 512: the CR of line 256 is the last byte of
    // the first 128 KiB the reader takes in, and its LF the first byte of the next.
    std::string bytes = "a\r\n";
    std::vector<std::string> expected{"a"};
    for (int k = 0; k < 600; ++k) {
        std::string line(512, static_cast<char>('a' + k % 26));
        bytes += line + "\r\n";
        expected.push_back(line);
    }
    // The first 255 lines of 512 end at byte 3 + 255 × 514 = 131073. The CR of the last of them is
    // at 131071 and its LF at 131072, the first byte past 128 KiB.
    ASSERT_EQ(bytes[131071], '\r');
    EXPECT_EQ(records_read(bytes, 512), expected);
}

TEST_F(ChannelTest, ManyLinesOfMixedLengths) {
    std::string bytes;
    std::vector<std::string> expected;
    for (int k = 0; k < 6000; ++k) {
        // Lengths k × 37 mod 700 run from 0 to 699, so some lines are cut to 512 and others are
        // not. Every third line ends in LF alone. Across 6000 lines the reader refills its buffer
        // many times, with lines split at varied points.
        std::size_t len = static_cast<std::size_t>(k * 37 % 700);
        std::string line(len, static_cast<char>('a' + k % 26));
        bytes += line + (k % 3 == 0 ? "\n" : "\r\n");
        expected.push_back(line.substr(0, 512));
    }
    EXPECT_EQ(records_read(bytes, 512), expected);
}

// ---------------------------------------------------------------------------------------
// Writing text records

TEST_F(ChannelTest, EachRecordIsInTheFileWhenTheWriteReturns) {
    fs::path p = dir_ / "new.txt";
    recio::OPEN_CHANNEL(kUnit, p.string());
    // The open creates the file. Each record is in the file as soon as write_record returns,
    // before any close.
    EXPECT_EQ(read_file(p), "");  // created empty at the open
    recio::write_record(kUnit, "first");
    EXPECT_EQ(read_file(p), "first\r\n");
    recio::write_record(kUnit, "");
    recio::write_record(kUnit, " x ");
    EXPECT_EQ(read_file(p), "first\r\n\r\n x \r\n");
    recio::CLOSE_CHANNEL(kUnit);
    EXPECT_EQ(read_file(p), "first\r\n\r\n x \r\n");
}

TEST_F(ChannelTest, FirstRecordReplacesFormerContent) {
    fs::path p = file_with("an earlier, longer run\r\nline 2\r\nline 3\r\n");
    recio::OPEN_CHANNEL(kUnit, p.string());
    // The open alone keeps the former content. Only the first write empties the file.
    EXPECT_EQ(read_file(p), "an earlier, longer run\r\nline 2\r\nline 3\r\n");
    recio::write_record(kUnit, "new");
    EXPECT_EQ(read_file(p), "new\r\n");
    recio::write_record(kUnit, "two");
    EXPECT_EQ(read_file(p), "new\r\ntwo\r\n");
}

TEST_F(ChannelTest, RecordWrittenAfterReadsBecomesTheLast) {
    // The reader takes in more than one line at a time; the record still goes right
    // after the last record read, and what followed is gone.
    fs::path p = file_with("one\r\ntwo\nthree\nfour\n");
    recio::OPEN_CHANNEL(kUnit, p.string());
    std::string_view rec;
    ASSERT_EQ(recio::read_record(kUnit, rec), Outcome::done);
    ASSERT_EQ(recio::read_record(kUnit, rec), Outcome::done);
    EXPECT_EQ(rec, "two");
    recio::write_record(kUnit, "new");
    // "two\n" keeps its lone LF as it was read, and the new record follows it with CR LF. "three"
    // and "four" are gone.
    EXPECT_EQ(read_file(p), "one\r\ntwo\nnew\r\n");
}

TEST_F(ChannelTest, FileWithoutRecordsKeepsItsContent) {
    fs::path p = file_with("log of an earlier run\r\n");
    recio::OPEN_CHANNEL(kUnit, p.string());
    recio::OPEN_CHANNEL(kUnit + 1, (dir_ / "other.txt").string());
    recio::write_record(kUnit + 1, "elsewhere");
    recio::close_all_channels();
    // Closing a channel that was never written leaves its file as it was.
    EXPECT_EQ(read_file(p), "log of an earlier run\r\n");
}

TEST_F(ChannelTest, WriteToReadOnlyChannelStopsWithIo30) {
    fs::path p = file_with("keep\n");
    OpenAttrs attrs;
    attrs.action = "read";
    recio::OPEN_CHANNEL(kUnit, p.string(), attrs);
    // A write on a channel opened with action "read" stops with IO-30 and leaves the file
    // unchanged.
    EXPECT_EQ(stop_code([&] { recio::write_record(kUnit, "x"); }), "IO-30");
    EXPECT_EQ(read_file(p), "keep\n");
}

TEST_F(ChannelTest, FileWithoutWritePermissionOpensForReadingOnly) {
    // Holds for the superuser too: the permission bits decide, not the access check.
    fs::path p = file_with("protected\n");
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // With no action given, the open falls back to reading only instead of failing.
    recio::OPEN_CHANNEL(kUnit, p.string());
    std::string_view rec;
    ASSERT_EQ(recio::read_record(kUnit, rec), Outcome::done);
    EXPECT_EQ(rec, "protected");
    EXPECT_EQ(stop_code([&] { recio::write_record(kUnit, "x"); }), "IO-30");
    recio::CLOSE_CHANNEL(kUnit);
    // Write permission is given back before the file is read for the final check.
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(read_file(p), "protected\n");
}

TEST_F(ChannelTest, FullDiskStopsWithIo09) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Writes to /dev/full fail with "no space left", and the stop names it as "disk full".
    recio::OPEN_CHANNEL(kUnit, "/dev/full");
    recio::ErrorStopped e = stop_of([&] { recio::write_record(kUnit, "x"); });
    EXPECT_EQ(e.code, "IO-09");
    EXPECT_NE(e.message.find("disk full"), std::string::npos) << e.message;
}

TEST_F(ChannelTest, NulInAFileNameIsRefusedBeforeAnyFileExists) {
    // The system would open the name's part before the NUL: here, a file that exists.
    fs::path before = file_with("input\n");
    const std::string name = before.string() + std::string(1, '\0') + "tail";
    // The codes follow the status: an "old" open stops with IO-21, an open without a status with
    // IO-09, as in the open table.
    EXPECT_EQ(stop_code([&] { recio::OPEN_CHANNEL(20, name, old_status()); }), "IO-21");
    EXPECT_EQ(stop_code([&] { recio::OPEN_CHANNEL(21, name); }), "IO-09");
    fs::path fresh = dir_ / "fresh.txt";
    EXPECT_EQ(stop_code([&] { recio::OPEN_CHANNEL(21, fresh.string() + '\0'); }), "IO-09");
    // The name cut at its NUL never reaches the system, so neither "fresh.txt" nor the file before
    // the NUL is created or touched.
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(read_file(before), "input\n");
}

TEST_F(ChannelTest, ExistingPipeOpenedAsInputReadsToItsEnd) {
    // Opened for reading and writing, the channel would hold a write end of its own pipe
    // and wait for more lines forever.
    fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The writer child writes 8 bytes and exits. Closing the only write end lets the reader
        // see the end of data.
        int fd = ::open(fifo.c_str(), O_WRONLY);
        (void)!::write(fd, "one\ntwo\n", 8);
        ::_exit(0);
    }
    ::alarm(20);  // a reader that never sees the end fails the test instead of hanging it
    recio::OPEN_CHANNEL(kUnit, fifo.string(), old_status());
    EXPECT_EQ(read_all(kUnit), (std::vector<std::string>{"one", "two"}));
    // The pipe was opened for reading only, so a write stops with IO-30.
    EXPECT_EQ(stop_code([&] { recio::write_record(kUnit, "x"); }), "IO-30");
    ::alarm(0);
    int status = 0;
    ::waitpid(writer, &status, 0);
}

TEST_F(ChannelTest, FileOpenOnAnotherChannelIsNeverEmptied) {
    fs::path input = file_with("100,1\n201,2\n");
    fs::path other = dir_ / "same_via_link.txt";
    // Through the hard link both names are one file. Emptying it through channel 30 would destroy
    // the input open on kUnit.
    fs::create_hard_link(input, other);
    recio::OPEN_CHANNEL(kUnit, input.string(), old_status());
    recio::OPEN_CHANNEL(30, other.string());
    recio::ErrorStopped e = stop_of([&] { recio::write_record(30, "header"); });
    EXPECT_EQ(e.code, "IO-09");
    for (const std::string& part : {other.string(), input.string(), std::string("channel 30"),
                                    std::string("channel " + std::to_string(kUnit))}) {
        // The stop names both file names and both channel numbers.
        EXPECT_NE(e.message.find(part), std::string::npos) << e.message;
    }
    // empty_channel meets the same check as a first write.
    EXPECT_EQ(stop_code([&] { recio::empty_channel(30); }), "IO-09");
    EXPECT_EQ(read_file(input), "100,1\n201,2\n");
    // Devices are shared freely: several outputs may go to /dev/null.
    recio::OPEN_CHANNEL(31, "/dev/null");
    recio::OPEN_CHANNEL(32, "/dev/null");
    recio::write_record(31, "a");
    recio::write_record(32, "b");
}

TEST_F(ChannelTest, EmptyChannelEmptiesAtOnce) {
    fs::path p = file_with("earlier\r\n");
    recio::OPEN_CHANNEL(kUnit, p.string());
    // Unlike an open, empty_channel truncates the file at once, before any write.
    recio::empty_channel(kUnit);
    EXPECT_EQ(read_file(p), "");
    recio::write_record(kUnit, "new");
    EXPECT_EQ(read_file(p), "new\r\n");
}

// ---------------------------------------------------------------------------------------
// Implicit connection

// Runs the test body inside the scratch folder, and clears the variables it names.
class ImplicitTest : public ChannelTest {
  protected:
    void SetUp() override {
        ChannelTest::SetUp();
        saved_ = fs::current_path();
        fs::current_path(dir_.path());
        // A variable named by a channel number names that channel's file. These are cleared before
        // and after each test so none leaks between tests.
        for (const char* v : {"14", "15", "92"}) ::unsetenv(v);
    }
    void TearDown() override {
        ChannelTest::TearDown();
        for (const char* v : {"14", "15", "92"}) ::unsetenv(v);
        fs::current_path(saved_);
    }
    fs::path saved_;
};

TEST_F(ImplicitTest, FirstWriteCreatesForNnnInTheWorkingDirectory) {
    recio::write_record(14, "log line");
    recio::write_record(92, "neg");
    recio::write_record(14, "second");
    EXPECT_TRUE(recio::channel_is_open(14));
    recio::close_all_channels();
    // A channel used without an open connects on its first write to FOR plus its number in three
    // digits: 14 becomes FOR014 and 92 becomes FOR092. Channel 15 was never used, so no FOR015
    // exists.
    EXPECT_EQ(read_file("FOR014"), "log line\r\nsecond\r\n");
    EXPECT_EQ(read_file("FOR092"), "neg\r\n");
    EXPECT_FALSE(fs::exists("FOR015"));
}

TEST_F(ImplicitTest, VariableNamedByTheChannelNumberNamesTheFile) {
    ::setenv("14", "  named.log ", 1);
    recio::write_record(14, "x");
    recio::close_all_channels();
    // The variable's value is trimmed like any file name, and it replaces FOR014 entirely.
    EXPECT_EQ(read_file("named.log"), "x\r\n");
    EXPECT_FALSE(fs::exists("FOR014"));
}

TEST_F(ImplicitTest, FirstReadConnectsToo) {
    write_file("input.txt", "1 2\n");
    ::setenv("15", "input.txt", 1);
    std::string_view rec;
    ASSERT_EQ(recio::read_record(15, rec), Outcome::done);
    EXPECT_EQ(rec, "1 2");
    // An implicitly connected channel gets the default record length of 1024.
    EXPECT_EQ(recio::record_length(15), 1024);
}

// ---------------------------------------------------------------------------------------
// Raw reads

TEST_F(ChannelTest, RawReadStatus) {
    std::string bytes;
    for (int k = 0; k < 16; ++k) bytes.push_back(static_cast<char>(k));
    OpenAttrs attrs = old_status();
    attrs.form = "UNFORMATTED";
    attrs.access = "SEQUENTIAL";
    recio::OPEN_CHANNEL(kUnit, file_with(bytes).string(), attrs);
    char buf[32] = {};
    recio::RawRead r = recio::read_raw(kUnit, buf, 8);
    // Status 0 when every byte asked for arrived. Of the next 16 asked for, only the last 8 bytes
    // remain, so the status is -1 with `got` 8. At the end of the file a read gets 0 bytes, still
    // with -1.
    EXPECT_EQ(static_cast<int>(r.status), 0);
    EXPECT_EQ(r.got, 8u);
    EXPECT_EQ(std::string(buf, 8), bytes.substr(0, 8));
    r = recio::read_raw(kUnit, buf, 16);
    EXPECT_EQ(static_cast<int>(r.status), -1);
    EXPECT_EQ(r.got, 8u);
    EXPECT_EQ(std::string(buf, 8), bytes.substr(8, 8));
    r = recio::read_raw(kUnit, buf, 1);
    EXPECT_EQ(static_cast<int>(r.status), -1);
    EXPECT_EQ(r.got, 0u);
}

}  // namespace
