// Free-field records: reading values into integer, real and text items from internal
// records and files, with null values, repeat counts, branches and failure codes; and
// writing items into records of a fixed layout.
#include "recio/free/free_field.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "recio/channel/channel.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/run/stop.hpp"
#include "recio/run/stop_testing.hpp"
#include "support/records.hpp"
#include "support/run_program.hpp"

namespace {

using testsupport::records_of;
using testsupport::stop_code;

using recio::Branches;
using recio::InItem;
using recio::Outcome;
using recio::OutItem;
using testsupport::ScratchDir;

// The one channel number every file test uses: open_file opens it, write_records and some tests
// close it, and TearDown closes whatever is still open.
constexpr int kChannel = 43;

// Marks an item that must keep the value it had before the read.
constexpr double kOld = -777.25;

constexpr Branches kNone = recio::kNoBranch;
constexpr Branches kErr = recio::kErrBranch;
// The end branch alone. With it, a read that runs out of values returns Outcome::end; kErr alone
// returns Outcome::error, kNone stops the run with IO-09, and kBoth still returns Outcome::end.
constexpr Branches kEnd{true, false};
constexpr Branches kBoth = recio::kEndErrBranches;

class FreeFieldTest : public ::testing::Test {
  protected:
    // Makes a failure that would end the run throw recio::ErrorStopped instead, which check_read
    // and testsupport::stop_of catch to inspect its code and message.
    void SetUp() override { recio::intercept_error_stops(); }
    // Reading tests never close kChannel themselves, so this is what frees it before the next test
    // opens a new file on it.
    void TearDown() override { recio::close_all_channels(); }

    // Each call writes a new numbered file in the scratch directory and opens it on kChannel. An
    // rl of 0 gives records of unlimited length, as the 77-column record in WritesItemsSideBySide
    // shows; a positive rl splits output as RecordLengthStartsNewRecords checks.
    std::filesystem::path open_file(const std::string& bytes, int rl = 0) {
        auto path = dir_ / ("f" + std::to_string(serial_++) + ".txt");
        testsupport::write_file(path, bytes);
        recio::OpenAttrs attrs;
        attrs.record_length = rl;
        recio::OPEN_CHANNEL(kChannel, path.string(), attrs);
        return path;
    }

    // Writes one free-field statement to a fresh file and returns its records.
    std::vector<std::string> write_records(const std::vector<OutItem>& items, int rl = 0) {
        auto path = open_file("", rl);
        recio::FREE_WRITE(kChannel, items);
        recio::CLOSE_CHANNEL(kChannel);
        // The channel is closed before the file is read back and split into records.
        return records_of(testsupport::read_file(path));
    }

    ScratchDir dir_{"free"};
    int serial_ = 0;
};

// ---------------------------------------------------------------------------------------
// Reading numbers from the line buffer

struct ReadCase {
    std::string text;              // the line, read from a 512-character line buffer
    std::string kinds;             // one letter per item: 'i' integer, 'r' real
    std::vector<double> expected;  // value of each item afterwards, kOld for unchanged
    // Which of the end and error branches the read statement has.
    Branches branches;
    Outcome outcome;             // when the read returns
    const char* code = nullptr;  // failure code when the read ends the run instead
};

// Builds one item per letter of kinds, each starting at kOld, then runs one read. When c.code is
// set the outcome column is only a placeholder and is not checked. Every item is compared whether
// or not the read failed, so the cases also pin down which items a failed read changed.
void check_read(const ReadCase& c) {
    SCOPED_TRACE("text '" + c.text + "' for " + c.kinds);
    ASSERT_EQ(c.kinds.size(), c.expected.size());
    // Both vectors are sized to all items, but item k binds only one of them; the other entry at k
    // is never looked at.
    std::vector<std::int32_t> ints(c.kinds.size(), static_cast<std::int32_t>(kOld));
    std::vector<double> reals(c.kinds.size(), kOld);
    std::vector<InItem> items;
    for (std::size_t k = 0; k < c.kinds.size(); ++k) {
        if (c.kinds[k] == 'i') {
            // The check below reads ints[k] and reals[k] after the read, so the item must write
            // through to them. The vectors are not resized after this loop.
            items.emplace_back(ints[k]);
        } else {
            items.emplace_back(reals[k]);
        }
    }
    // The text sits in a 512-column field, so the read sees it followed by blanks; an empty text
    // is a wholly blank buffer.
    recio::TextField line(512, c.text);
    std::string code;
    // Stays done when the read throws, so o is defined even though it is then ignored.
    Outcome o = Outcome::done;
    try {
        o = recio::FREE_READ(line.view(), items, c.branches);
    } catch (const recio::ErrorStopped& e) {
        code = e.code;
    }
    if (c.code != nullptr) {
        EXPECT_EQ(code, c.code);
    } else {
        EXPECT_EQ(code, "");
        EXPECT_EQ(o, c.outcome);
    }
    for (std::size_t k = 0; k < c.kinds.size(); ++k) {
        double got = c.kinds[k] == 'i' ? static_cast<double>(ints[k]) : reals[k];
        double want = c.expected[k];
        // The integer item started at static_cast<int32_t>(-777.25) = -777, so an unchanged
        // integer is compared with -777, not -777.25.
        if (c.kinds[k] == 'i' && want == kOld) want = static_cast<std::int32_t>(kOld);
        EXPECT_EQ(got, want) << "item " << k;
    }
}

TEST_F(FreeFieldTest, SeparatorsNullValuesRepeatsAndSlash) {
    // Worked readings: "3*7" gives three 7s; "2* 9" is two null values then 9, so the first two
    // items stay -777. "5*1" with only two items fills both and returns done. A slash ends the
    // read with later items unchanged and no failure, even under kNone. Values past the last item,
    // as in "1 2 3 4", are passed over.
    const ReadCase cases[] = {
        {"201, 1234, 5.5", "iir", {201, 1234, 5.5}, kErr, Outcome::done},
        {"100 , 3,,7", "iiii", {100, 3, kOld, 7}, kErr, Outcome::done},
        {",5", "ii", {kOld, 5}, kErr, Outcome::done},
        {"1,,,4", "iiii", {1, kOld, kOld, 4}, kErr, Outcome::done},
        {"100\t200", "ii", {100, 200}, kErr, Outcome::done},
        {"\t 100 \t,\t200", "ii", {100, 200}, kErr, Outcome::done},
        {"3*7", "iii", {7, 7, 7}, kErr, Outcome::done},
        {"2*1.5 4", "rri", {1.5, 1.5, 4}, kErr, Outcome::done},
        {"5*1", "ii", {1, 1}, kErr, Outcome::done},
        {"1*8 9", "ii", {8, 9}, kErr, Outcome::done},
        {"2* 9", "iii", {kOld, kOld, 9}, kErr, Outcome::done},
        {"2*,9", "iii", {kOld, kOld, 9}, kErr, Outcome::done},
        {"5 / 6", "iii", {5, kOld, kOld}, kErr, Outcome::done},
        {"5/6", "iii", {5, kOld, kOld}, kErr, Outcome::done},
        {"/ 6", "i", {kOld}, kNone, Outcome::done},
        {"1 2 3 4", "ii", {1, 2}, kNone, Outcome::done},
        {"+7 -0", "ii", {7, 0}, kNone, Outcome::done},
        {"7 2.5", "ir", {7, 2.5}, kNone, Outcome::done},
        {"12 .5 5.", "rrr", {12, 0.5, 5}, kNone, Outcome::done},
        {"1.5D3", "r", {1500}, kNone, Outcome::done},
        {"0.0", "r", {0}, kNone, Outcome::done},
        {"-2147483648", "i", {-2147483648.0}, kNone, Outcome::done},
        {"2147483647", "i", {2147483647}, kNone, Outcome::done},
    };
    for (const ReadCase& c : cases) check_read(c);
}

TEST_F(FreeFieldTest, RunningOutOfValues) {
    // A trailing comma, as in "1,", does not supply a null value for the last item; the read runs
    // out instead. "2*" with no value runs out after two null values.
    const ReadCase cases[] = {
        {"1 2", "iii", {1, 2, kOld}, kEnd, Outcome::end},
        {"1 2", "iii", {1, 2, kOld}, kBoth, Outcome::end},
        {"1 2", "iii", {1, 2, kOld}, kErr, Outcome::error},
        {"1 2", "iii", {1, 2, kOld}, kNone, Outcome::done, "IO-09"},
        {"", "i", {kOld}, kErr, Outcome::error},  // a blank line buffer
        {"", "i", {kOld}, kEnd, Outcome::end},
        {"2*5", "iii", {5, 5, kOld}, kEnd, Outcome::end},
        {"2*", "iii", {kOld, kOld, kOld}, kEnd, Outcome::end},
        {"1,", "ii", {1, kOld}, kEnd, Outcome::end},
    };
    for (const ReadCase& c : cases) check_read(c);
}

TEST_F(FreeFieldTest, RefusedValues) {
    // Codes by case: IO-07 for a malformed number, a repeat count of 0 or less, or a real form
    // such as 100.0 or 1e3 given to an integer item; IO-38 for a real too large or too small,
    // including 1e-400, which is refused rather than read as 0; IO-37 for an integer outside the
    // int32 range; IO-11 for quoted text, a parenthesised pair or a T/F form given to a number
    // item.
    const ReadCase cases[] = {
        {"0*7", "ii", {kOld, kOld}, kErr, Outcome::error},
        {"0*7", "ii", {kOld, kOld}, kNone, Outcome::done, "IO-07"},
        {"-1*7", "ii", {kOld, kOld}, kNone, Outcome::done, "IO-07"},
        {"100.0", "i", {kOld}, kErr, Outcome::error},
        {"100.0", "i", {kOld}, kNone, Outcome::done, "IO-07"},
        {"1e3", "i", {kOld}, kNone, Outcome::done, "IO-07"},
        {"-", "i", {kOld}, kNone, Outcome::done, "IO-07"},
        {"12a", "i", {kOld}, kNone, Outcome::done, "IO-07"},
        {"x", "i", {kOld}, kNone, Outcome::done, "IO-07"},
        {"#1", "r", {kOld}, kNone, Outcome::done, "IO-07"},
        {")", "i", {kOld}, kNone, Outcome::done, "IO-07"},
        {"1e", "r", {kOld}, kNone, Outcome::done, "IO-07"},
        {"1e400", "r", {kOld}, kErr, Outcome::error},
        {"1e400", "r", {kOld}, kNone, Outcome::done, "IO-38"},
        {"1e-400", "r", {kOld}, kNone, Outcome::done, "IO-38"},
        {"2147483648", "i", {kOld}, kErr, Outcome::error},
        {"2147483648", "i", {kOld}, kNone, Outcome::done, "IO-37"},
        {"-2147483649", "i", {kOld}, kNone, Outcome::done, "IO-37"},
        {"'abc'", "i", {kOld}, kNone, Outcome::done, "IO-11"},
        {"(1,2)", "r", {kOld}, kNone, Outcome::done, "IO-11"},
        {"T", "i", {kOld}, kNone, Outcome::done, "IO-11"},
        {"f", "r", {kOld}, kNone, Outcome::done, "IO-11"},
        {".T.", "i", {kOld}, kNone, Outcome::done, "IO-11"},
        {".f", "r", {kOld}, kNone, Outcome::done, "IO-11"},
        {"'abc'", "i", {kOld}, kErr, Outcome::error},
        // Earlier items keep the values this read gave them; the failing one and all
        // later ones keep their old values.
        {"1, 2, x, 4", "iiii", {1, 2, kOld, kOld}, kErr, Outcome::error},
        {"1, 2, 1e3, 4", "iiii", {1, 2, kOld, kOld}, kNone, Outcome::done, "IO-07"},
        {"1.5 2.5 7.5", "rir", {1.5, kOld, kOld}, kErr, Outcome::error},
        {"3, 2*1.5", "iii", {3, kOld, kOld}, kErr, Outcome::error},
        {"9 T 4", "iii", {9, kOld, kOld}, kErr, Outcome::error},
    };
    for (const ReadCase& c : cases) check_read(c);
}

TEST_F(FreeFieldTest, EndOfFileMessageNamesEndOfFile) {
    std::int32_t v = 0;
    // No branches argument is given, so this read behaves like kNone and stops the run. The
    // message names end of file even though the source is a text record.
    const recio::ErrorStopped e = testsupport::stop_of([&] { recio::FREE_READ("  ", {v}); });
    EXPECT_EQ(e.code, "IO-09");
    EXPECT_NE(e.message.find("end of file"), std::string::npos) << e.message;
}

TEST_F(FreeFieldTest, InternalRecordIsReadFromItsStartEachTime) {
    // Reading leaves the record unchanged, and each statement starts again at its first column, so
    // the second read gets 201 rather than 17.
    recio::TextField line(512, "201 17 3");
    std::int32_t id = 0, a = 0, b = 0;
    EXPECT_EQ(recio::FREE_READ(line.view(), {id}, kErr), Outcome::done);
    EXPECT_EQ(recio::FREE_READ(line.view(), {a, b}, kErr), Outcome::done);
    EXPECT_EQ(id, 201);
    EXPECT_EQ(a, 201);
    EXPECT_EQ(b, 17);
    EXPECT_EQ(line.view().substr(0, 8), "201 17 3");
}

// ---------------------------------------------------------------------------------------
// Reading from files

TEST_F(FreeFieldTest, ValuesSpanRecordsAndBlankRecordsArePassedOver) {
    // Records are "1 2", "", "   ", "\t", "3" and "4 5". Both CR LF and LF end a record. Blank
    // records, including ones holding only spaces or a tab, are passed over while looking for
    // values, so c comes from the fifth record.
    open_file("1 2\r\n\r\n   \r\n\t\n3\n4 5\n");
    std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    EXPECT_EQ(recio::FREE_READ(kChannel, {a, b, c}), Outcome::done);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    // The next statement starts with the record after the last one looked at.
    EXPECT_EQ(recio::FREE_READ(kChannel, {d}), Outcome::done);
    EXPECT_EQ(d, 4);
    // End of file with the end branch returns end and leaves e at 0.
    EXPECT_EQ(recio::FREE_READ(kChannel, {e}, kEnd), Outcome::end);
    EXPECT_EQ(e, 0);
}

TEST_F(FreeFieldTest, FileRunningOutMeetsTheBranches) {
    // One value, a blank record, then end of file.
    open_file("1\n\n");
    std::int32_t a = 0, b = -1;
    // With only the error branch, end of file takes the error branch, as in RunningOutOfValues; b
    // keeps -1.
    EXPECT_EQ(recio::FREE_READ(kChannel, {a, b}, kErr), Outcome::error);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -1);
    const recio::ErrorStopped e = testsupport::stop_of([&] { recio::FREE_READ(kChannel, {a}); });
    EXPECT_EQ(e.code, "IO-09");
    EXPECT_NE(e.message.find("end of file"), std::string::npos) << e.message;
}

// ---------------------------------------------------------------------------------------
// Text items

TEST_F(FreeFieldTest, TextValues) {
    // Text may be delimited by either quote mark; a doubled delimiter inside gives one, and the
    // other mark is kept as is. Undelimited text ends at a blank, comma or tab but not at a slash.
    // Leading blanks are skipped. Each value is padded or cut to the field's 8 columns.
    struct Case {
        std::string text;
        std::vector<std::string> expected;  // one 8-character field per value
    };
    const Case cases[] = {
        {"'ab cd' x", {"ab cd   ", "x       "}},
        {"\"ab cd\",x", {"ab cd   ", "x       "}},
        {"'it''s' \"a\"\"b\"", {"it's    ", "a\"b     "}},
        {"'say \"hi\"'", {"say \"hi\""}},
        {"dir/sub/f.spb", {"dir/sub/"}},  // cut to the field
        {"a/b c/d", {"a/b     ", "c/d     "}},
        {"abc,def", {"abc     ", "def     "}},
        {"abc\tdef", {"abc     ", "def     "}},
        {"  left", {"left    "}},
        {"''", {"        "}},
    };
    for (const Case& c : cases) {
        // Every field starts as "old" so that the all-blank result of '' shows the read really
        // wrote it.
        std::vector<recio::TextField> fields(c.expected.size(), recio::TextField(8, "old"));
        // Each item is made from a field lvalue; the checks below read the fields themselves.
        std::vector<InItem> items(fields.begin(), fields.end());
        EXPECT_EQ(recio::FREE_READ(c.text, items, kNone), Outcome::done) << c.text;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            EXPECT_EQ(fields[k].view(), c.expected[k]) << c.text << " item " << k;
        }
    }
}

TEST_F(FreeFieldTest, FileNamesFromConsecutiveRecords) {
    // The first record is blank and is skipped. "out file.txt" is undelimited, so b gets only
    // "out" and the rest of that record is discarded. The quoted value keeps its blank and
    // slashes, and each read begins at a new record.
    open_file("\r\n  data.spb\r\nout file.txt  \r\n'my dir/out.dmp'\r\n");
    recio::TextField a(80), b(80), c(80);
    EXPECT_EQ(recio::FREE_READ(kChannel, {a}), Outcome::done);
    EXPECT_EQ(recio::FREE_READ(kChannel, {b}), Outcome::done);
    EXPECT_EQ(recio::FREE_READ(kChannel, {c}), Outcome::done);
    EXPECT_EQ(a.trimmed(), "data.spb");
    // The field keeps its declared width; the value is padded to it.
    EXPECT_EQ(a.size(), 80u);
    EXPECT_EQ(b.trimmed(), "out");
    EXPECT_EQ(c.trimmed(), "my dir/out.dmp");
}

TEST_F(FreeFieldTest, TextAndNumberItemsTogether) {
    recio::TextField name(10);
    std::int32_t n = 0;
    // The comma after the undelimited name ends it, then 42 goes to the integer item.
    EXPECT_EQ(recio::FREE_READ("run7.spb, 42", {name, n}), Outcome::done);
    EXPECT_EQ(name.trimmed(), "run7.spb");
    EXPECT_EQ(n, 42);
}

// ---------------------------------------------------------------------------------------
// Writing

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// The layout the cases show: text items are written as they are, trailing blanks included, each
// integer right-justified in 12 columns and each real in 25, with nothing between items. For case
// 0 that gives 11 + 12 + 18 + 12 = 53 columns. The int32 minimum fits 12 columns with one blank,
// and an empty list still writes one empty record.
TEST_F(FreeFieldTest, WritesItemsSideBySide) {
    // A 50-column field holding a shorter name, so its text carries trailing blanks that the
    // record must keep.
    const std::string name50(recio::TextField(50, "flight.c10").view());
    struct Case {
        std::vector<OutItem> items;
        std::string record;
    };
    const Case cases[] = {
        {{"bad rec ID=", 0, "; bad data fields=", 3},
         "bad rec ID=" + blanks(11) + "0; bad data fields=" + blanks(11) + "3"},
        {{" record #", 17}, " record #" + blanks(10) + "17"},
        {{-5}, blanks(10) + "-5"},
        {{std::numeric_limits<std::int32_t>::min()}, " -2147483648"},
        {{std::numeric_limits<std::int32_t>::max()}, "  2147483647"},
        {{1, 2}, blanks(11) + "1" + blanks(11) + "2"},
        {{" ID = 100 ,  FLIGHT DATE : ", std::string_view(name50)},
         " ID = 100 ,  FLIGHT DATE : " + name50},
        {{"Input data file is: ", std::string_view(name50)}, "Input data file is: " + name50},
        {{"trailing  "}, "trailing  "},
        {{}, ""},
        {{1.5}, blanks(22) + "1.5"},
        {{"x=", 0.1, 2}, "x=" + blanks(22) + "0.1" + blanks(11) + "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_records(c.items), std::vector<std::string>{c.record}) << c.record;
    }
    // Case 6 is 27 columns of text plus the 50-column field, 77; case 7 is 20 plus 50, 70.
    EXPECT_EQ(write_records(cases[0].items)[0].size(), 53u);
    EXPECT_EQ(write_records(cases[1].items)[0].size(), 21u);
    EXPECT_EQ(write_records(cases[6].items)[0].size(), 77u);
    EXPECT_EQ(write_records(cases[7].items)[0].size(), 70u);
}

// Subnormals 4.9e-324 and 1e-310 and the largest exponents are included. Each value must take
// exactly 25 columns, keep at least one leading blank, contain no inner blank, and read back
// through strtod as the same double.
TEST_F(FreeFieldTest, RealsAreShortestRoundTripTextIn25Columns) {
    const double values[] = {1.5,      -0.25,  0.1,    1.0 / 3.0, 123456.789, 1e300, -2.5e-7,
                             4.9e-324, 1e-310, 2.0e22, -1e-5,     0.0,        100.0, 6.02214076e23};
    for (double v : values) {
        std::vector<std::string> recs = write_records({v});
        ASSERT_EQ(recs.size(), 1u) << v;
        const std::string& r = recs[0];
        ASSERT_EQ(r.size(), 25u) << v;
        std::size_t first = r.find_first_not_of(' ');
        ASSERT_NE(first, std::string::npos) << v;
        ASSERT_GT(first, 0u) << v;
        std::string text = r.substr(first);
        EXPECT_EQ(text.find(' '), std::string::npos) << r;
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << r;
    }
    // Shortest: no digits beyond those that make the value.
    EXPECT_EQ(write_records({0.1})[0], blanks(22) + "0.1");
    EXPECT_EQ(write_records({-0.25})[0], blanks(20) + "-0.25");
    EXPECT_EQ(write_records({123456.789})[0], blanks(15) + "123456.789");
}

// An integer or real item that would pass the record length starts a new record instead of being
// split; text is cut at the length and continued on the next. Worked: 8 + 12 = 20 fits exactly, 10
// + 12 = 22 does not; at length 25, two integers use 24 and a third would reach 36. A record cut
// short is not padded to the length.
TEST_F(FreeFieldTest, RecordLengthStartsNewRecords) {
    struct Case {
        const char* name;
        std::vector<OutItem> items;
        int record_length;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"integer that would pass the end starts the next record",
         {"abcdefghij", 5},
         20,
         {"abcdefghij", blanks(11) + "5"}},
        {"integer ending exactly at the record length stays",
         {"abcdefgh", 5},
         20,
         {"abcdefgh" + blanks(11) + "5"}},
        {"integers fill records one field at a time",
         {1, 2, 3},
         25,
         {blanks(11) + "1" + blanks(11) + "2", blanks(11) + "3"}},
        {"text reaching the record length is cut and continued",
         {"0123456789", "abcdefghijkl"},
         20,
         {"0123456789abcdefghij", "kl"}},
        {"a long text over several records",
         {"0123456789012345678901234567890123456789abcde"},
         20,
         {"01234567890123456789", "01234567890123456789", "abcde"}},
        {"text exactly the record length", {"01234567890123456789"}, 20, {"01234567890123456789"}},
        {"text filling the record, then an integer",
         {"01234567890123456789", 7},
         20,
         {"01234567890123456789", blanks(11) + "7"}},
        {"real that would pass the end starts the next record",
         {"abc", 1.5},
         25,
         {"abc", blanks(22) + "1.5"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_records(c.items, c.record_length), c.records) << c.name;
    }
}

TEST_F(FreeFieldTest, ConsecutiveWritesAreConsecutiveRecords) {
    // Each write statement produces its own record even though "first" leaves room on its line;
    // the file ends every record with CR LF.
    auto path = open_file("");
    recio::FREE_WRITE(kChannel, {"first"});
    recio::FREE_WRITE(kChannel, {" record #", 2});
    recio::CLOSE_CHANNEL(kChannel);
    EXPECT_EQ(testsupport::read_file(path), "first\r\n record #           2\r\n");
}

}  // namespace
