// Record formats: parsing of the notation, format control with reversion on output and
// input, A/Aw editing, and the failure codes of formatted statements.
#include "recio/format/format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "recio/channel/channel.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/run/stop.hpp"
#include "recio/run/stop_testing.hpp"
#include "splitter/formats.hpp"
#include "support/records.hpp"
#include "support/run_program.hpp"

namespace {

using testsupport::records_of;
using testsupport::stop_code;

using recio::Branches;
using recio::Format;
using recio::InItem;
using recio::Outcome;
using recio::OutItem;
using testsupport::ScratchDir;

// Each channel-based test writes through channel 41 and reads through channel 42; TearDown closes
// every channel, so a test stopped in mid-statement does not leave either one open for the next
// test.
constexpr int kOut = 41;
constexpr int kIn = 42;

// `text` right-justified in `w` columns.
std::string pad(const std::string& text, std::size_t w) {
    // Callers pass text no wider than w, since the blank count is an unsigned difference; e.g.
    // pad("12", 5) gives "   12".
    return std::string(w - text.size(), ' ') + text;
}

// The fixture intercepts error stops so that stop_code can catch a statement's stop and report its
// code instead of ending the run.
class FormatTest : public ::testing::Test {
  protected:
    void SetUp() override { recio::intercept_error_stops(); }
    void TearDown() override { recio::close_all_channels(); }

    // Opens channel kOut on a fresh file (record length `rl`, 0 for the default).
    std::filesystem::path open_out(int rl = 0) {
        // serial_ gives every file a new name in the scratch directory, so the several writes one
        // test makes (CaseDoesNotMatter makes seven) never share a file.
        auto path = dir_ / ("out" + std::to_string(serial_++) + ".txt");
        recio::OpenAttrs attrs;
        attrs.record_length = rl;
        recio::OPEN_CHANNEL(kOut, path.string(), attrs);
        return path;
    }

    // Writes the items with `fmt` and returns the records that reached the file.
    std::vector<std::string> write_records(std::string_view fmt, const std::vector<OutItem>& items,
                                           int rl = 0) {
        auto path = open_out(rl);
        recio::FORMAT_WRITE(kOut, Format(fmt), items);
        // The file is read back only after the channel is closed, and records_of splits its bytes
        // into the records the write produced.
        recio::CLOSE_CHANNEL(kOut);
        return records_of(testsupport::read_file(path));
    }

    // Opens channel kIn on a file holding `bytes`.
    void open_in(const std::string& bytes) {
        auto path = dir_ / ("in" + std::to_string(serial_++) + ".txt");
        testsupport::write_file(path, bytes);
        recio::OpenAttrs attrs;
        // Status "old" opens an existing file, which is why write_file creates it first.
        attrs.status = "old";
        recio::OPEN_CHANNEL(kIn, path.string(), attrs);
    }

    ScratchDir dir_{"format"};
    int serial_ = 0;
};

// ---------------------------------------------------------------------------------------
// Parsing

TEST(FormatParse, AcceptsTheNotation) {
    // The splitter's own formats are listed, so every format the program writes with is checked to
    // parse.
    const std::string_view good[] = {
        "(A)",
        "(A10)",
        "(I8)",
        "(F6.0)",
        "(16F6.3,1X,I5)",
        splitter::formats::kNegWide,
        splitter::formats::kDataWithDay,
        splitter::formats::kStatusWithDay,
        splitter::formats::kNegNarrow,
        splitter::formats::kDataTimeOfDay,
        splitter::formats::kStatusTimeOfDay,
        "(1X,I5,1X,F20.5,6F9.3)",
        "(i5,1x,i4)",
        "(f10.2,a,a5,2x)",
        "((I1),((I2)))",
        "(3A)",
    };
    for (std::string_view text : good) {
        std::string why;
        // parse returns an empty optional on failure and fills `why`, which is printed to tell
        // which rule a rejected format broke.
        EXPECT_TRUE(Format::parse(text, &why).has_value()) << text << ": " << why;
    }
}

TEST(FormatParse, RejectsMalformedFormats) {
    // The entries cover missing or extra parentheses, empty list entries, missing or zero widths,
    // counts and decimals, a repeat count on a literal, an unclosed literal, and descriptors or
    // separators outside the notation (E, Q, slash, space, semicolon).
    const char* bad[] = {
        "",         "I5",      "(I5",  "(I5))",  "(I5)X", "(I5,)",   "(,I5)",
        "(I5,,I5)", "(I5 I5)", "(I)",  "(I0)",   "(F5)",  "(F5.)",   "(F.2)",
        "(F0.1)",   "(A0)",    "(X)",  "(0X)",   "(0I5)", "(0(I5))", "(3'ab')",
        "('ab)",    "(E10.3)", "(Q5)", "(I5,/)", "((I5)", "(I5))(",  "(I5;I3)",
    };
    for (const char* text : bad) {
        std::string why;
        EXPECT_FALSE(Format::parse(text, &why).has_value()) << text;
        // A rejection must always come with a reason.
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST_F(FormatTest, MalformedFormatInStatementStopsWithFm10) {
    // Unlike parse, the Format constructor stops the run with FM-10 on malformed text.
    EXPECT_EQ(stop_code([] { Format f("(I5,)"); }), "FM-10");
    // Counts multiplied through groups are bounded, so no statement runs without end.
    for (const char* text : {"(1000000(1000000(I1)))", "(11(1000000I1))", "(100(100(1001(I1))))",
                             "(1000000(1000000()))", "(5000000I1,5000001I1)"}) {
        // These cases and the accepted ones below place the limit: 10 x 1000000 = 10000000
        // repetitions is accepted, while 5000000 + 5000001 = 10000001 and 100 x 100 x 1001 =
        // 10010000 are rejected.
        EXPECT_EQ(stop_code([&] { Format f(text); }), "FM-10") << text;
    }
    for (const char* text : {"(10(1000000I1))", "(1000000(9X))", "(1000000X)"}) {
        EXPECT_EQ(stop_code([&] { Format f(text); }), "") << text;
    }
}

TEST_F(FormatTest, CaseDoesNotMatter) {
    struct Pair {
        const char* lower;
        const char* upper;
    };
    const Pair pairs[] = {{"(i5,1x,i4)", "(I5,1X,I4)"},
                          {"(f8.2,2x,a,a6)", "(F8.2,2X,A,A6)"},
                          {"(2(i3,1x))", "(2(I3,1X))"}};
    // Each item list belongs to the pair at the same index, with one item for each data
    // descriptor.
    const std::vector<std::vector<OutItem>> items = {{12, 345}, {2.5, "ab", "cd"}, {1, 2}};
    for (std::size_t k = 0; k < std::size(pairs); ++k) {
        EXPECT_EQ(write_records(pairs[k].lower, items[k]), write_records(pairs[k].upper, items[k]))
            << pairs[k].lower;
    }
    // Equality of the two spellings alone would pass if both were wrong, so one output is also
    // checked in full: I5 gives "   12", 1X a blank and I4 "  345".
    EXPECT_EQ(write_records("(i5,1x,i4)", {12, 345}), std::vector<std::string>{"   12  345"});
}

// ---------------------------------------------------------------------------------------
// Format control on output

struct WriteCase {
    const char* name;
    std::string_view format;
    std::vector<OutItem> items;
    // The records expected in the file, in order.
    std::vector<std::string> records;
};

TEST_F(FormatTest, WritesRecordsByFormatControl) {
    // The TextField pads "flight.c10" with blanks to 512 characters, so the (A) case checks that a
    // 512-column record is written whole at the default record length, trailing blanks included.
    const std::string name512(recio::TextField(512, "flight.c10").view());
    // Traces of the reversion cases: with (I1,(I2),I1,(I3)) and 1 to 6 the first record is "1 23
    // 4", then (I3), the group that closes last, is rerun for "  5" and again for "  6"; with
    // (I2,(I3,2(I1))) the reverted group writes "  5", 6 and 7 together as "  567".
    const WriteCase cases[] = {
        {"no items writes one empty record", "(2X,5F15.3)", {}, {""}},
        {"a format of literals only, no items", "('x',2X,'y')", {}, {"x  y"}},
        {"items run out: literals before the next descriptor are written",
         "('a',I3,'b',I3)",
         {1},
         {"a  1b"}},
        {"nX after the last field is not part of the record", "(I3,5X)", {7}, {"  7"}},
        {"nX between fields leaves blanks", "(I3,5X,I3)", {1, 2}, {"  1       2"}},
        {"nX before fields that write no characters", "(I2,5X,A,'')", {1, ""}, {" 1"}},
        {"nX between texts", "(A4,1X,A2)", {"abcd", "ef"}, {"abcd ef"}},
        {"literal text unchanged",
         splitter::formats::kNegWide,
         {12, 1.5, -2.25, 3, -4},
         {"neg time diff, rec. #     12       1.500      -2.250     3    -4"}},
        {"A writes the whole item, trailing blanks included", "(A)", {"ab  "}, {"ab  "}},
        {"Aw wider than the item pads on the left", "(A5)", {"ab"}, {"   ab"}},
        {"Aw narrower than the item takes its first w characters", "(A2)", {"abcd"}, {"ab"}},
        {"Aw as wide as the item", "(A3,A1)", {"ab ", "c"}, {"ab c"}},
        {"a 512-character field", "(A)", {std::string_view(name512)}, {name512}},
        {"group with count", "(2(I1,1X),I2)", {1, 2, 3}, {"1 2  3"}},
        {"reversion to the start when there is no group",
         "(I2,I3)",
         {1, 2, 3, 4, 5},
         {" 1  2", " 3  4", " 5"}},
        {"reversion to the last top-level group, then on past it",
         "(I1,(I2),I1)",
         {1, 2, 3, 4, 5},
         {"1 23", " 45"}},
        {"reversion to the group that closes last",
         "(I1,(I2),I1,(I3))",
         {1, 2, 3, 4, 5, 6},
         {"1 23  4", "  5", "  6"}},
        {"reversion runs nested groups with their full counts",
         "(I2,(I3,2(I1)))",
         {1, 2, 3, 4, 5, 6, 7, 8},
         {" 1  234", "  567", "  8"}},
        {"the spectrum header layout",
         "(2X,I5,F15.3)",
         {1, 2.5, 2, 3.0},
         {"      1          2.500", "      2          3.000"}},
    };
    // Each case writes to a file of its own through write_records.
    for (const WriteCase& c : cases) {
        EXPECT_EQ(write_records(c.format, c.items), c.records) << c.name;
    }
}

// Fills an n-item list of reals 1.5, 2.5, ... and their F15.3 / F10.2 fields.
std::vector<double> halves(int n) {
    std::vector<double> v;
    for (int k = 1; k <= n; ++k) v.push_back(k + 0.5);
    return v;
}
std::string half_field(double v, int w, int d) {
    // The expected field is built from text, not by formatting the double, and only fits values
    // ending in .5 with d of at least 1; e.g. v=3.5, w=10, d=2 gives "3.50" padded to "
    // 3.50".
    std::string text = std::to_string(static_cast<int>(v)) + "." + "5" + std::string(d - 1, '0');
    return pad(text, static_cast<std::size_t>(w));
}

TEST_F(FormatTest, SpectrumPointsFiveToARecord) {
    // With no group in (2X,5F15.3), reversion goes back to the start and every record opens with
    // 2X: 12 values make records of 5, 5 and 2, the full ones 2 + 5 x 15 = 77 columns long.
    std::vector<double> v = halves(12);
    std::vector<OutItem> items(v.begin(), v.end());
    std::vector<std::string> recs = write_records("(2X,5F15.3)", items);
    ASSERT_EQ(recs.size(), 3u);
    std::size_t k = 0;
    for (std::size_t r = 0; r < 3; ++r) {
        std::string expected = "  ";
        for (int n = 0; n < (r < 2 ? 5 : 2); ++n) expected += half_field(v[k++], 15, 3);
        EXPECT_EQ(recs[r], expected) << "record " << r;
    }
}

TEST_F(FormatTest, SpectrumHeaderPairsFourRecords) {
    std::vector<OutItem> items;
    for (int k = 1; k <= 4; ++k) {
        items.emplace_back(k);
        items.emplace_back(k + 0.5);
    }
    // Eight items run through (2X,I5,F15.3) four times, giving four records of 2 + 5 + 15 = 22
    // columns.
    std::vector<std::string> recs = write_records("(2X,I5,F15.3)", items);
    ASSERT_EQ(recs.size(), 4u);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(recs[k - 1], "  " + pad(std::to_string(k), 5) + half_field(k + 0.5, 15, 3));
    }
}

// The time columns of a data or status record: 1234.5, 201, 12, 34, 5.25.
std::vector<OutItem> time_columns() {
    return {1234.5, 201, 12, 34, 5.25};
}
const std::string kTimeText = "    1234.5  201  12  34   5.25";  // 30 characters

TEST_F(FormatTest, DataRecordNineteenValuesInOneRecord) {
    std::vector<OutItem> items = time_columns();
    std::vector<double> v = halves(19);
    items.insert(items.end(), v.begin(), v.end());
    // The time columns take 30 columns and each value 10 (F10.2 in half_field), so 19 values make
    // 30 + 19 x 10 = 220.
    std::vector<std::string> recs = write_records(splitter::formats::kDataWithDay, items);
    ASSERT_EQ(recs.size(), 1u);
    std::string expected = kTimeText;
    for (double x : v) expected += half_field(x, 10, 2);
    EXPECT_EQ(recs[0].size(), 220u);
    EXPECT_EQ(recs[0], expected);
}

TEST_F(FormatTest, DataRecordTwentyFiveValuesRevertWithoutTimeColumns) {
    std::vector<OutItem> items = time_columns();
    std::vector<double> v = halves(25);
    items.insert(items.end(), v.begin(), v.end());
    // The first record holds twenty values, 30 + 20 x 10 = 230 columns, and reversion writes the
    // other five without the time columns, 5 x 10 = 50.
    std::vector<std::string> recs = write_records(splitter::formats::kDataWithDay, items);
    ASSERT_EQ(recs.size(), 2u);
    std::string first = kTimeText, second;
    for (int k = 0; k < 20; ++k) first += half_field(v[k], 10, 2);
    for (int k = 20; k < 25; ++k) second += half_field(v[k], 10, 2);
    EXPECT_EQ(recs[0].size(), 230u);
    EXPECT_EQ(recs[0], first);
    EXPECT_EQ(recs[1].size(), 50u);
    EXPECT_EQ(recs[1], second);
}

TEST_F(FormatTest, StatusRecordOfThirtySixBits) {
    std::vector<OutItem> items = time_columns();
    std::string bits;
    for (int k = 0; k < 36; ++k) {
        // Every third bit is 1, starting with the first, so a misplaced bit changes the text.
        items.emplace_back(k % 3 == 0 ? 1 : 0);
        bits += (k % 3 == 0 ? "1 " : "0 ");
    }
    bits.pop_back();  // the 1X after the last bit writes nothing
    std::vector<std::string> recs = write_records(splitter::formats::kStatusWithDay, items);
    ASSERT_EQ(recs.size(), 1u);
    // 30 time columns, one blank, then 36 bits with a blank between each pair: 30 + 1 + 71 = 102.
    EXPECT_EQ(recs[0].size(), 102u);
    EXPECT_EQ(recs[0], kTimeText + " " + bits);
}

TEST_F(FormatTest, FactorListingColumn97Blank) {
    std::vector<OutItem> items;
    for (int k = 0; k < 16; ++k) items.emplace_back(1.25);
    items.emplace_back(12345);
    // Sixteen F6.3 fields fill columns 1 to 96, 1X leaves column 97 blank (index 96), and I5 fills
    // columns 98 to 102.
    std::vector<std::string> recs = write_records("(16F6.3,1X,I5)", items);
    ASSERT_EQ(recs.size(), 1u);
    ASSERT_EQ(recs[0].size(), 102u);
    EXPECT_EQ(recs[0].substr(0, 6), " 1.250");
    EXPECT_EQ(recs[0][96], ' ');
    EXPECT_EQ(recs[0].substr(97), "12345");
}

TEST_F(FormatTest, FieldFillingTheRecordLengthExactly) {
    // A field ending exactly at the record length of 5 is no failure; here 5 columns and 3 + 2
    // columns.
    EXPECT_EQ(write_records("(I5)", {12345}, 5), std::vector<std::string>{"12345"});
    EXPECT_EQ(write_records("(3X,A2)", {"ab"}, 5), std::vector<std::string>{"   ab"});
    // Skipping past the end writes nothing and is no failure.
    EXPECT_EQ(write_records("(I5,9X)", {1}, 5), std::vector<std::string>{"    1"});
}

// ---------------------------------------------------------------------------------------
// Output failures

struct WriteFailure {
    const char* name;
    const char* format;
    std::vector<OutItem> items;
    int record_length;
    const char* code;
    std::vector<std::string> records_before;  // records handed on before the failure
};

// FM-19 is met when items remain but the reverted format takes none; IO-27 when a field or literal
// would go past the record length (e.g. 2 + 3 = 5 columns on a length of 4); IO-10 when the item's
// kind does not suit the descriptor.
TEST_F(FormatTest, WriteFailuresStopWithTheirCode) {
    const WriteFailure cases[] = {
        {"items left, the format takes none", "('x')", {1}, 0, "FM-19", {}},
        {"items left, the reverted group takes none", "(I2,('x'))", {1, 2}, 0, "FM-19", {" 1x"}},
        {"items left, reverted nX only", "(I2,(2X))", {1, 2}, 0, "FM-19", {" 1"}},
        {"Iw field past the record length", "(I5)", {1}, 4, "IO-27", {}},
        {"field past the record length after nX", "(5X,I1)", {1}, 5, "IO-27", {}},
        {"A field past the record length", "(A)", {"abcde"}, 4, "IO-27", {}},
        {"literal past the record length", "(I2,'abc')", {1}, 4, "IO-27", {}},
        {"field past the record length in a later record",
         "(A)",
         {"ab", "abcd"},
         3,
         "IO-27",
         {"ab"}},
        {"Iw with a real", "(I5)", {1.0}, 0, "IO-10", {}},
        {"Iw with a text", "(I5)", {"12"}, 0, "IO-10", {}},
        {"Fw.d with an integer", "(F5.2)", {1}, 0, "IO-10", {}},
        {"A with an integer", "(A)", {1}, 0, "IO-10", {}},
        {"Aw with a real", "(A3)", {1.5}, 0, "IO-10", {}},
        {"wrong kind in the second record", "(I3)", {1, 2.0}, 0, "IO-10", {"  1"}},
    };
    for (const WriteFailure& c : cases) {
        auto path = open_out(c.record_length);
        Format f(c.format);
        // stop_code runs the statement and returns the code it stopped with, or an empty string
        // when it did not stop.
        EXPECT_EQ(stop_code([&] { recio::FORMAT_WRITE(kOut, f, c.items); }), c.code) << c.name;
        recio::CLOSE_CHANNEL(kOut);
        // Records finished before the stop reach the file; the record being built when it came
        // does not.
        EXPECT_EQ(records_of(testsupport::read_file(path)), c.records_before) << c.name;
    }
}

TEST_F(FormatTest, RecordAbandonedByAFailureLeavesNoTrace) {
    auto path = open_out();
    // "hello" is already placed when the real meets A5,I3 and the write stops with IO-10.
    EXPECT_EQ(stop_code([&] {
                  recio::FORMAT_WRITE(kOut, Format("(A5,I3)"), {"hello", 2.0});
              }),
              "IO-10");
    recio::FORMAT_WRITE(kOut, Format("(5X,I1)"), {1});
    recio::CLOSE_CHANNEL(kOut);
    // The next write holds only its own record, with none of "hello" in it; records in the file
    // end in CR LF.
    EXPECT_EQ(testsupport::read_file(path), "     1\r\n");
}

// ---------------------------------------------------------------------------------------
// Input

TEST_F(FormatTest, ReadsTextFieldsByAwRules) {
    struct Case {
        const char* name;
        const char* format;
        std::string record;
        std::size_t length;
        std::string expected;
    };
    // Input Aw mirrors output: a field wider than the item keeps its rightmost characters, a
    // narrower one pads the item on the right.
    const Case cases[] = {
        {"Aw wider than the item keeps its rightmost characters", "(A5)", "abcde", 3, "cde"},
        {"Aw narrower than the item pads on the right", "(A2)", "abcd", 4, "ab  "},
        {"Aw as wide as the item", "(A4)", "abcd", 4, "abcd"},
        {"A takes as many characters as the item", "(A)", "abcdef", 3, "abc"},
        {"nX skips columns", "(2X,A3)", "abcdef", 3, "cde"},
    };
    for (const Case& c : cases) {
        // The item starts as "?" padded to its length, so a read that stores nothing still shows.
        recio::TextField item(c.length, "?");
        EXPECT_EQ(recio::FORMAT_READ(c.record, Format(c.format), {item}), Outcome::done) << c.name;
        EXPECT_EQ(item.view(), c.expected) << c.name;
    }
}

TEST_F(FormatTest, ReadsFieldsOfOneRecord) {
    std::int32_t date = 0, a = 0, b = 0;
    double x = 0, y = 0;
    EXPECT_EQ(recio::FORMAT_READ("20080424", Format("(I8)"), {date}), Outcome::done);
    EXPECT_EQ(date, 20080424);
    // I3 reads "  7", 2X skips "xx", F5.1 reads " 12.5" whose point overrides d, and F5.3 reads "
    // 1234", which has no point, so d places one: 1.234.
    EXPECT_EQ(recio::FORMAT_READ("  7xx 12.5 1234", Format("(I3,2X,F5.1,F5.3)"), {a, x, y}),
              Outcome::done);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(x, 12.5);
    EXPECT_EQ(y, 1.234);
    // Items that run out end the read; the rest of the record is not looked at.
    EXPECT_EQ(recio::FORMAT_READ(" 1 2abc", Format("(2I2,I3)"), {a, b}), Outcome::done);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(FormatTest, ControlLinesOneRecordPerItem) {
    open_in("first\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\n");
    recio::TextField f1(50), f2(50), f3(50), f4(50), f5(50);
    // One A50 field per record, so by reversion each item reads the next line; the line end is not
    // stored and f4 stays 50 wide, blank-padded.
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(A50)"), {f1, f2, f3, f4}), Outcome::done);
    EXPECT_EQ(f1.trimmed(), "first");
    EXPECT_EQ(f2.trimmed(), "second");
    EXPECT_EQ(f3.trimmed(), "third");
    EXPECT_EQ(f4.trimmed(), "fourth");
    EXPECT_EQ(f4.size(), 50u);
    // The new read starts at the record after the four already read.
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(A50)"), {f5}), Outcome::done);
    EXPECT_EQ(f5.trimmed(), "fifth");
}

TEST_F(FormatTest, SixteenFactorsFromSixteenRecords) {
    std::string bytes;
    // F6.0 takes the first six columns, "1.25  " or "10.25 ", and the explicit point gives two
    // decimals.
    for (int k = 1; k <= 16; ++k) bytes += std::to_string(k) + ".25  9.0\n";  // 2nd value unused
    open_in(bytes);
    std::vector<double> factors(16, -1.0);
    std::vector<InItem> items(factors.begin(), factors.end());
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(F6.0)"), items), Outcome::done);
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(factors[k - 1], k + 0.25) << k;
}

TEST_F(FormatTest, EveryReadStartsWithANewRecord) {
    // The second read starts at a new record, so the "2" left on the first line is skipped and b
    // gets 3.
    open_in("1 2\n3\n");
    std::int32_t a = 0, b = 0;
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(I1)"), {a}), Outcome::done);
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(I1)"), {b}), Outcome::done);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST_F(FormatTest, ReversionOnInputReadsTheNextRecord) {
    // I2 and I3 read " 1" and "  2"; reversion to (I3) then reads "  3" and "  4" from one record
    // each.
    open_in(" 1  2\n  3\n  4\n");
    std::int32_t v[4] = {};
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(I2,(I3))"), {v[0], v[1], v[2], v[3]}),
              Outcome::done);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[3], 4);
}

TEST_F(FormatTest, FieldPastAShortLineReadsBlanks) {
    // I5 runs past the end of the two-character line and reads blanks, which give 0; A8 then pads
    // "ab" with blanks.
    open_in("12\nab\n");
    std::int32_t a = -1, b = -1;
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(I2,I5)"), {a, b}), Outcome::done);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0);
    recio::TextField t(8, "?");
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(A8)"), {t}), Outcome::done);
    EXPECT_EQ(t.view(), "ab      ");
}

struct ReadFailure {
    const char* name;
    const char* format;
    std::string record;  // read as an internal record
    char kind;           // 'i', 'r' or 't' (a 4-character text)
    const char* code;
};

// Each case runs twice: with the error branch (the second member of Branches) the read returns
// error with no stop, and without it the read stops with the case's code; 2147483648 is one past
// the 4-byte maximum, and 1.0E400 and 1.0E-400 lie outside the range of a double.
TEST_F(FormatTest, FieldErrorsGoToTheErrorBranchOrStop) {
    const ReadFailure cases[] = {
        {"a point in Iw", "(I5)", "12.0 ", 'i', "IO-07"},
        {"a comma in Iw", "(I3)", "1,2", 'i', "IO-07"},
        {"a letter in I8", "(I8)", "2008O424", 'i', "IO-07"},
        {"a sign alone", "(I3)", " - ", 'i', "IO-07"},
        {"a comma in Fw.d", "(F6.0)", "1,5   ", 'r', "IO-07"},
        {"an exponent without digits", "(F6.0)", "1.5E  ", 'r', "IO-07"},
        {"Iw beyond the 4-byte range", "(I11)", "2147483648 ", 'i', "IO-37"},
        {"Iw below the 4-byte range", "(I11)", "-2147483649", 'i', "IO-37"},
        {"Fw.d too large", "(F8.0)", "1.0E400 ", 'r', "IO-38"},
        {"Fw.d too small", "(F8.0)", "1.0E-400", 'r', "IO-38"},
        {"field past the internal record", "(I5)", "123", 'i', "IO-27"},
        {"A past the internal record", "(A)", "abc", 't', "IO-27"},
        {"Iw into a real", "(I3)", "123", 'r', "IO-10"},
        {"Fw.d into an integer", "(F3.0)", "123", 'i', "IO-10"},
        {"A into an integer", "(A3)", "123", 'i', "IO-10"},
        {"Iw into a text", "(I3)", "123", 't', "IO-10"},
    };
    for (const ReadFailure& c : cases) {
        for (bool branch : {true, false}) {
            std::int32_t i = -7;
            double r = -7.5;
            recio::TextField t(4, "old");
            // The item refers to the local of the case's kind, so a text case reads into a
            // 4-character field.
            InItem item = c.kind == 'i' ? InItem(i) : c.kind == 'r' ? InItem(r) : InItem(t);
            Branches b{false, branch};
            Format f(c.format);
            Outcome o = Outcome::done;
            std::string code = stop_code([&] { o = recio::FORMAT_READ(c.record, f, {item}, b); });
            if (branch) {
                EXPECT_EQ(code, "") << c.name;
                EXPECT_EQ(o, Outcome::error) << c.name;
            } else {
                EXPECT_EQ(code, c.code) << c.name;
            }
        }
    }
}

TEST_F(FormatTest, FieldErrorFromAChannelGoesToItsErrorBranch) {
    open_in("12.5\n7\n");
    std::int32_t v = -1;
    // The failed read of "12.5" still uses up its record, so the next read gets 7.
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(I4)"), {v}, recio::kErrBranch), Outcome::error);
    EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(I4)"), {v}), Outcome::done);
    EXPECT_EQ(v, 7);
}

// A literal met on input (FM-18) and a reversion that takes no items (FM-19) stop the run even
// when end and error branches are both given.
TEST_F(FormatTest, RunTimeErrorsOfInputTakeNoBranch) {
    struct Case {
        const char* format;
        int items;
        const char* code;
    };
    const Case cases[] = {
        {"('x',I3)", 1, "FM-18"},
        {"(I3,'x')", 1, "FM-18"},
        {"(I1,(2X))", 2, "FM-19"},
        {"(2X)", 1, "FM-19"},
    };
    for (const Case& c : cases) {
        std::int32_t v[2] = {};
        std::vector<InItem> items(v, v + c.items);
        Format f(c.format);
        // Enough records that the loop of an item-less reversion is met before the end.
        open_in("123\n456\n789\n");
        EXPECT_EQ(stop_code([&] { recio::FORMAT_READ(kIn, f, items, recio::kEndErrBranches); }),
                  c.code)
            << c.format;
    }
}

TEST_F(FormatTest, EndOfFileMeetsTheBranches) {
    struct Case {
        const char* bytes;
        int items;
        Branches branches;
        Outcome outcome;
    };
    // At end of file an end branch gives end, and an error branch alone gives error; with both,
    // end wins. With "1\n" and two items, end is met where reversion needs a second record.
    const Case cases[] = {
        {"", 1, recio::kEndErrBranches, Outcome::end},
        {"", 1, Branches{true, false}, Outcome::end},
        {"", 1, recio::kErrBranch, Outcome::error},
        {"1\n", 2, Branches{true, false}, Outcome::end},  // at a reversion
        {"1\n", 2, recio::kErrBranch, Outcome::error},
    };
    for (const Case& c : cases) {
        open_in(c.bytes);
        std::int32_t v[2] = {-1, -1};
        std::vector<InItem> items(v, v + c.items);
        EXPECT_EQ(recio::FORMAT_READ(kIn, Format("(I3)"), items, c.branches), c.outcome)
            << c.bytes << " " << c.items;
    }
}

TEST_F(FormatTest, EndOfFileWithoutBranchStopsWithIo09) {
    open_in("1\n");
    std::int32_t a = 0, b = 0;
    // stop_of returns the stop with its code and message; the item read before the stop keeps its
    // value.
    const recio::ErrorStopped e = testsupport::stop_of([&] {
        recio::FORMAT_READ(kIn, Format("(I3)"), {a, b});
    });
    EXPECT_EQ(e.code, "IO-09");
    EXPECT_NE(e.message.find("end of file"), std::string::npos) << e.message;
    EXPECT_EQ(a, 1);
}

TEST_F(FormatTest, InternalRecordHasNoSecondRecord) {
    std::int32_t a = 0, b = 0;
    // An internal read has one record, so reversion for the second item meets its end.
    EXPECT_EQ(recio::FORMAT_READ("5", Format("(I1)"), {a, b}, recio::kEndErrBranches),
              Outcome::end);
    EXPECT_EQ(a, 5);
}

}  // namespace
