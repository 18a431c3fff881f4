// The record checks of table files (TOA5) end to end, on small fixtures: a header again
// inside a file (files joined with cat), record numbers that are no whole numbers, a gap
// that also goes back in time, a file collected twice across a clock reset; and table
// files whose header cannot be read, named for what is wrong with them.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "flysplit/read/recent_records.hpp"
#include "support/run_program.hpp"

using namespace testsupport;

namespace {

// A table of TIMESTAMP, RECORD and one text field a.
const std::vector<std::string> kHeader = {
    "\"TOA5\",\"S\",\"M\",\"1\",\"OS\",\"p\",\"1\",\"tab\"",
    "\"TIMESTAMP\",\"RECORD\",\"a\"",
    "\"TS\",\"RN\",\"\"",
    "\"\",\"\",\"Smp\"",
};

// The same table but for the name of its field.
const std::vector<std::string> kOtherHeader = {
    "\"TOA5\",\"S\",\"M\",\"1\",\"OS\",\"p\",\"1\",\"tab\"",
    "\"TIMESTAMP\",\"RECORD\",\"b\"",
    "\"TS\",\"RN\",\"\"",
    "\"\",\"\",\"Smp\"",
};

// Data lines at minute `minute` of 2024-03-01 with record field `record` and value `a`.
std::string row(int minute, const std::string& record, int a) {
    // The time is built from `minute` alone, as hour and minute of that day: minute 30 gives
    // "2024-03-01 00:30:00" and minute 90 gives "01:30:00"; the 19 characters and their terminator
    // fit in 32.
    char t[32];
    std::snprintf(t, sizeof t, "2024-03-01 %02d:%02d:00", minute / 60, minute % 60);
    // The record field is pasted in as given, so a case can pass "", "1.5", "-5" or a quoted "NAN"
    // to make a record number that is no whole number; row(4, "6", 4) gives "2024-03-01 00:04:00"
    // in quotes, then ",6,4".
    return "\"" + std::string(t) + "\"," + record + "," + std::to_string(a);
}

// The parts are laid end to end in order, the way cat joins files, so a header can turn up again
// in the middle of one file.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The log's text column of a data line as the CSV writes it.
std::string logged(const std::string& line) {
    // Each double quote is doubled and the whole line is wrapped in quotes, the usual CSV quoting,
    // so the expected log rows match the text column byte for byte.
    std::string out = "\"";
    for (char c : line) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The program runs with the scratch directory as its working directory, so the relative input
// names and "-o out" resolve inside it.
RunResult run_flysplit(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

}  // namespace

TEST(FlysplitTableRecords, RecordChecks) {
    struct Case {
        const char* what;
        // Each inner vector is written as f1.dat, f2.dat and so on, and the tables are named after
        // the first file only, hence out/f1_tab.csv and out/f1_log.csv.
        std::vector<std::vector<std::string>> files;  // each file's lines
        std::vector<std::string> csv;                 // rows of out/f1_tab.csv after its header
        std::vector<std::string> log;                 // rows of out/f1_log.csv after its header
        // Matched as substrings of standard output, not as whole lines, so each entry only has to
        // name the part of the summary the case is about.
        std::vector<const char*> summary;             // in the summary
    };
    // `three` holds records 1 to 3 at minutes 1 to 3. `reset` goes from record 2 at minute 2 back
    // to record 1 at minute 30, which is a clock reset and not a repeat, because that record and
    // time were not read before.
    const std::vector<std::string> three = {row(1, "1", 1), row(2, "2", 2), row(3, "3", 3)};
    const std::vector<std::string> reset = {row(1, "1", 1), row(2, "2", 2), row(30, "1", 3)};
    const Case cases[] = {
        {"a header again (cat day1 day2) with the same records: header lines, repeats no rows",
         {join({kHeader, three, kHeader, three})},
         {"2024-03-01T00:01:00Z,1,1", "2024-03-01T00:02:00Z,2,2", "2024-03-01T00:03:00Z,3,3"},
         {"12,repeated_record,,record 1 at 2024-03-01T00:01:00Z was read before," +
              logged(three[0]),
          "13,repeated_record,,record 2 at 2024-03-01T00:02:00Z was read before," +
              logged(three[1]),
          "14,repeated_record,,record 3 at 2024-03-01T00:03:00Z was read before," +
              logged(three[2])},
         {": 3 rows, 3 rejected, 8 header lines\n", "repeated_record 3"}},
        {"a header again with the next records: no fault at all",
         {join({kHeader, three, kHeader, {row(4, "4", 4)}})},
         {"2024-03-01T00:01:00Z,1,1", "2024-03-01T00:02:00Z,2,2", "2024-03-01T00:03:00Z,3,3",
          "2024-03-01T00:04:00Z,4,4"},
         {},
         {": 4 rows, 0 rejected, 8 header lines\n",
          "table files: records_missing 0 clock_reset 0 header_changed 0"}},
        {"an empty record number lets no repeat in",
         {join({kHeader, three, {row(4, "", 4)}, three})},
         {"2024-03-01T00:01:00Z,1,1", "2024-03-01T00:02:00Z,2,2", "2024-03-01T00:03:00Z,3,3"},
         {"8,bad_data,,the record number '' is no whole number of 0 or more," +
              logged(row(4, "", 4)),
          "9,repeated_record,,record 1 at 2024-03-01T00:01:00Z was read before," + logged(three[0]),
          "10,repeated_record,,record 2 at 2024-03-01T00:02:00Z was read before," +
              logged(three[1]),
          "11,repeated_record,,record 3 at 2024-03-01T00:03:00Z was read before," +
              logged(three[2])},
         {"bad_data 1 ", "repeated_record 3"}},
        {"record numbers that are no whole numbers: rejected, the checks go on",
         {join({kHeader,
                {row(1, "1", 1), row(2, "2", 2), row(3, "", 3), row(4, "6", 4),
                 row(5, "\"NAN\"", 5), row(6, "1.5", 6), row(7, "-5", 7), row(8, "2", 8)}})},
         {"2024-03-01T00:01:00Z,1,1", "2024-03-01T00:02:00Z,2,2", "2024-03-01T00:04:00Z,6,4",
          "2024-03-01T00:08:00Z,2,8"},
         {"7,bad_data,,the record number '' is no whole number of 0 or more," +
              logged(row(3, "", 3)),
          "8,records_missing,,3 records missing: 3 to 5," + logged(row(4, "6", 4)),
          "9,bad_data,,the record number 'NAN' is no whole number of 0 or more," +
              logged(row(5, "\"NAN\"", 5)),
          "10,bad_data,,the record number '1.5' is no whole number of 0 or more," +
              logged(row(6, "1.5", 6)),
          "11,bad_data,,the record number '-5' is no whole number of 0 or more," +
              logged(row(7, "-5", 7)),
          "12,clock_reset,,record 2 at 2024-03-01T00:08:00Z follows record 6 at "
          "2024-03-01T00:04:00Z," +
              logged(row(8, "2", 8))},
         {"bad_data 4 ", "records_missing 1 clock_reset 1"}},
        {"a gap that also goes back a year: both logged",
         {join({kHeader, {row(1, "1", 1), row(2, "2", 2), "\"2023-03-01 00:03:00\",5,3"}})},
         {"2024-03-01T00:01:00Z,1,1", "2024-03-01T00:02:00Z,2,2", "2023-03-01T00:03:00Z,5,3"},
         {"7,records_missing,,2 records missing: 3 to 4," + logged("\"2023-03-01 00:03:00\",5,3"),
          "7,time_backwards,,2023-03-01T00:03:00Z is before 2024-03-01T00:02:00Z," +
              logged("\"2023-03-01 00:03:00\",5,3")},
         {"time going backwards: 1\n", "records_missing 1 clock_reset 0"}},
        {"a file collected twice across a clock reset: the repeats are no rows",
         {join({kHeader, reset}), join({kHeader, reset})},
         {"2024-03-01T00:01:00Z,1,1", "2024-03-01T00:02:00Z,2,2", "2024-03-01T00:30:00Z,1,3"},
         {"7,clock_reset,,record 1 at 2024-03-01T00:30:00Z follows record 2 at "
          "2024-03-01T00:02:00Z," +
              logged(reset[2]),
          "12,repeated_record,,record 1 at 2024-03-01T00:01:00Z was read before," +
              logged(reset[0]),
          "13,repeated_record,,record 2 at 2024-03-01T00:02:00Z was read before," +
              logged(reset[1]),
          "14,repeated_record,,record 1 at 2024-03-01T00:30:00Z was read before," +
              logged(reset[2])},
         {": 3 rows, 3 rejected, 8 header lines\n", "clock_reset 1"}},
        {"a header unlike the table's inside a file: its data lines are rejected",
         {join({kHeader,
                {row(1, "1", 1)},
                kOtherHeader,
                {row(2, "2", 2)},
                kHeader,
                {row(3, "3", 3)}})},
         {"2024-03-01T00:01:00Z,1,1", "2024-03-01T00:03:00Z,3,3"},
         {"7,header_changed,,a header inside the file unlike the table's: the data lines after "
          "it are rejected up to the table's header," +
              logged(kOtherHeader[1]),
          "10,bad_data,,a data line after a header unlike the table's," + logged(row(2, "2", 2)),
          "15,records_missing,,1 record missing: 2," + logged(row(3, "3", 3))},
         {": 2 rows, 1 rejected, 12 header lines\n", "header_changed 1"}},
    };
    // Each case gets a fresh scratch directory, so no output of an earlier case can be compared by
    // mistake.
    for (const Case& c : cases) {
        ScratchDir dir("fs_records");
        std::vector<std::string> args{"-o", "out"};
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const std::string name = "f" + std::to_string(i + 1) + ".dat";
            // Inputs are written with CR LF line ends, and the expected outputs below are built
            // with crlf too, so the files are compared byte for byte, line ends included.
            write_file(dir / name, crlf(c.files[i]));
            args.push_back(name);
        }
        RunResult r = run_flysplit(dir, args);
        ASSERT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
        // Only the data rows are given per case; the column header is put in front here.
        std::vector<std::string> csv{"time,record,a"};
        csv.insert(csv.end(), c.csv.begin(), c.csv.end());
        EXPECT_EQ(read_file(dir / "out/f1_tab.csv"), crlf(csv)) << c.what;
        std::vector<std::string> log{"line,kind,id,detail,text"};
        log.insert(log.end(), c.log.begin(), c.log.end());
        EXPECT_EQ(read_file(dir / "out/f1_log.csv"), crlf(log)) << c.what;
        for (const char* s : c.summary) {
            EXPECT_NE(r.out.find(s), std::string::npos) << c.what << ": '" << s << "' in " << r.out;
        }
    }
}

// The same file named twice is read twice: its second reading is all repeats.
TEST(FlysplitTableRecords, OneFileNamedTwice) {
    ScratchDir dir("fs_twice");
    write_file(dir / "c.dat",
               crlf(join({kHeader, {row(1, "1", 1), row(2, "2", 2), row(30, "1", 3)}})));
    RunResult r = run_flysplit(dir, {"-o", "out", "c.dat", "c.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The second reading adds no rows. Even its record 1 at 00:30 is rejected as a repeat, because
    // the check keys on the record together with its time, not on the record number alone.
    EXPECT_EQ(read_file(dir / "out/c_tab.csv"),
              crlf({"time,record,a", "2024-03-01T00:01:00Z,1,1", "2024-03-01T00:02:00Z,2,2",
                    "2024-03-01T00:30:00Z,1,3"}));
    EXPECT_NE(r.out.find("repeated_record 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("clock_reset 1"), std::string::npos) << r.out;
}

// Repeats are known among the latest kRecentRecords rows: the oldest beyond is forgotten.
TEST(FlysplitTableRecords, RecentRecordsAreBounded) {
    flysplit::RecentRecords recent;
    const flysplit::Instant t{};
    // The loop adds kRecentRecords + 1 records, 0 up to kRecentRecords, one more than is kept, so
    // exactly record 0, the oldest, is dropped.
    for (std::int64_t r = 0; r <= static_cast<std::int64_t>(flysplit::kRecentRecords); ++r) {
        recent.add(r, t);
    }
    EXPECT_FALSE(recent.contains(0, t));
    EXPECT_TRUE(recent.contains(1, t));
    EXPECT_TRUE(recent.contains(static_cast<std::int64_t>(flysplit::kRecentRecords), t));
    // The same record number at another instant is a different key, so it is not found.
    EXPECT_FALSE(recent.contains(1, flysplit::Instant{1, 0.0}));
}

// Against a plain model: keys of few record numbers and times, so that many share a slot
// and the oldest leave from among them.
TEST(FlysplitTableRecords, RecentRecordsAgreeWithAModel) {
    flysplit::RecentRecords recent;
    std::deque<std::pair<std::int64_t, std::int64_t>> model;
    std::set<std::pair<std::int64_t, std::int64_t>> in_model;
    // A 64-bit linear congruential step with a fixed seed, so every run draws the same sequence of
    // keys.
    std::uint64_t x = 12345;
    for (int n = 0; n < 400000; ++n) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        // The record number comes from 100000 values and the time from 3, giving at most 300000
        // distinct keys over 400000 draws. Many draws therefore hit a key already held and
        // exercise the lookup on a hit.
        const auto r = static_cast<std::int64_t>((x >> 33) % 100000);
        const auto w = static_cast<std::int64_t>((x >> 20) % 3);
        const flysplit::Instant t{w, 0.0};
        // The lookup is checked before the key is added, so each draw asks whether this key is
        // among the latest kRecentRecords distinct keys seen so far.
        ASSERT_EQ(recent.contains(r, t), in_model.count({r, w}) == 1) << "key " << n;
        recent.add(r, t);
        // The model only queues a key when it is new, so adding a key that is already held does
        // not make it younger; it still leaves in its first-seen order.
        if (in_model.insert({r, w}).second) {
            model.emplace_back(r, w);
            if (model.size() > flysplit::kRecentRecords) {
                in_model.erase(model.front());
                model.pop_front();
            }
        }
    }
}

TEST(FlysplitTableRecords, UnreadableHeadersSayWhy) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<const char*> err;  // in standard error
    };
    // Every line, the last included, ends in a lone carriage return, so the file holds no line
    // feed at all.
    const std::string cr_only = [] {
        std::string s;
        for (const std::string& l : join({kHeader, {row(1, "1", 1)}})) s += l + "\r";
        return s;
    }();
    const Case cases[] = {
        {"lines ended by carriage returns alone",
         cr_only,
         {"flysplit: warning: t.dat seems to use carriage returns alone as line ends",
          "t.dat: a table file whose lines end in carriage returns alone"}},
        {"an environment line of 600 KB",
         "\"TOA5\",\"S\",\"" + std::string(600 * 1024, 'x') + "\"\r\n" +
             crlf({kHeader[1], kHeader[2], kHeader[3], row(1, "1", 1)}),
         {"t.dat: header line 1 is longer than 65536 bytes"}},
    };
    for (const Case& c : cases) {
        ScratchDir dir("fs_badhead");
        write_file(dir / "t.dat", c.file);
        RunResult r = run_flysplit(dir, {"t.dat"});
        // An unreadable header ends the run with status 1. The messages in `err` only have to
        // appear somewhere in standard error.
        EXPECT_EQ(r.exit_status, 1) << c.what;
        for (const char* s : c.err) {
            EXPECT_NE(r.err.find(s), std::string::npos) << c.what << ": '" << s << "' in " << r.err;
        }
        EXPECT_FALSE(file_exists(dir / "t_log.csv")) << c.what;
    }
}
