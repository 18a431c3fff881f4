// Layout files: what a good one gives, and every kind of error with the file, the line
// and the key named.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "flysplit/failure.hpp"
#include "flysplit/layout/columns.hpp"
#include "flysplit/layout/layout_file.hpp"
#include "support/layout_error.hpp"
#include "support/run_program.hpp"

using namespace flysplit;
using testsupport::layout_error;
using testsupport::ScratchDir;
using testsupport::write_file;

// Each case pairs a layout text with a piece of the message it must give. Only that piece is
// looked for, so some cases check the key and the reason without the file and line. A header
// written twice, [101] and [101], is a TOML syntax error. ["0101"] beside [101] passes the TOML
// reader, since the key texts differ, and is then refused as the same ID 101.
TEST(FlysplitLayout, ErrorsNameFileLineAndKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"colour = 1\n[1]\nvalues = 1\n", "t.toml:1: colour: unknown key"},
        {"[101]\nvalues = 3\ncolour = 1\n", "t.toml:3: 101.colour: unknown key"},
        {"[101]\nvalues = \"3\"\n", "t.toml:2: 101.values: wrong type: an integer is needed"},
        {"[101]\nvalues = 3.5\n", "t.toml:2: 101.values: wrong type"},
        {"[101]\nname = 7\nvalues = 1\n", "t.toml:2: 101.name: wrong type"},
        {"[101]\nvalues = 1\n[\"0101\"]\nvalues = 1\n", "t.toml:3: 0101: duplicate ID 101"},
        {"[101]\nvalues = 1\n[101]\nvalues = 2\n", "t.toml:3: (syntax)"},
        {"[101]\nvalues = 3\ntime = { day = 4 }\n",
         "t.toml:3: 101.time: position 4 is past the 3 values"},
        {"[101]\nvalues = 3\ntime = { day = 1, hhmm = 1 }\n",
         "t.toml:3: 101.time.hhmm: position 1 holds a time field twice"},
        {"[101]\nvalues = 3\ntime = { day = 1, day = 2 }\n", "t.toml:3: (syntax)"},
        {"[101]\nvalues = 3\ntime = { week = 1 }\n", "t.toml:3: 101.time.week: unknown key"},
        {"[101]\nvalues = 3\ncolumns = [\"a\"]\n", "t.toml:3: 101.columns: 1 names for 3 values"},
        {"[101]\ncolumns = [\"a\", \"a\"]\n", "101.columns: column name 'a' twice"},
        {"[101]\ncolumns = [\"time\"]\n", "101.columns: column name 'time' twice"},
        {"[101]\nname = \"../x\"\nvalues = 1\n", "t.toml:2: 101.name: '../x' is no safe"},
        {"[101]\nname = \"log\"\nvalues = 1\n", "t.toml:1: 101: name 'log' is the log's"},
        {"[1]\nname = \"a\"\nvalues = 1\n[2]\nname = \"a\"\nvalues = 1\n", "2: name 'a' twice"},
        {"[101]\nvalues = 2\ntime = { day = 1 }\nstatus = { positions = [1], bits = 4 }\n",
         "t.toml:4: 101.status.positions: position 1 is a time field"},
        {"[101]\nvalues = 2\nstatus = { positions = [3], bits = 4 }\n",
         "101.status.positions: 3 is out of range 1 to 2"},
        {"[101]\nvalues = 2\nstatus = { positions = [1], bits = 40 }\n",
         "101.status.bits: 40 is out of range 1 to 31"},
        {"[101]\nvalues = 2\nstatus = { positions = [1] }\n",
         "101.status: give positions and bits"},
        {"[101]\nvalues = 2\ncalibration = { factors = [1.5] }\n",
         "t.toml:3: 101.calibration: 1 factors for 2 values"},
        {"[101]\nvalues = 2\ncalibration = { keep_raw = true }\n",
         "101.calibration: give either factors or file"},
        {"[101]\nvalues = 2\ncalibration = { file = \"no-such-file\" }\n",
         "101.calibration.file: ./no-such-file: cannot be read"},
        {"[101]\nvalues = 2\nsentinels = [\"x\"]\n", "101.sentinels: wrong type"},
        {"[101]\n", "101.values: missing: give values or columns"},
        {"utc_offset = 30\n[1]\nvalues = 1\n", "t.toml:1: utc_offset: out of range"},
        {"year = 0\n[1]\nvalues = 1\n", "t.toml:1: year: 0 is out of range 1 to 9999"},
        {"year = 2024\n", "(layout): no arrays"},
        {"[101\nvalues = 1\n", "t.toml:1: (syntax)"},
        {"101 = 5\n", "t.toml:1: 101: wrong type: an array is a table"},
        {"['']\n", "t.toml:1: '': a table file's table is keyed by its name, which is empty"},
    };
    // layout_error gives the empty string for a layout that loads. No wanted piece can be found in
    // it, so a case that wrongly loads fails too. The second call only shows what it gave.
    for (const auto& [text, want] : cases) {
        EXPECT_NE(layout_error(text).find(want), std::string::npos)
            << "layout:\n"
            << text << "gave: " << layout_error(text) << "\nwanted: " << want;
    }
}

TEST(FlysplitLayout, FullArrayGivesItsColumns) {
    // The second argument names the file in messages. The third is the folder in which a
    // calibration file is looked for, as the factor-file tests show.
    Layout l = parse_layout(
        "utc_offset = -3.5\nyear = 2024\n"
        "[205]\nname = \"st\"\nvalues = 5\ntime = { hhmm = 1 }\n"
        "columns = [\"a\", \"word\", \"c\", \"d\"]\nsentinels = [-99]\n"
        "calibration = { factors = [2, 1, 0.5, 4], keep_raw = true }\n"
        "status = { positions = [3], bits = 2 }\n",
        "t.toml", ".");
    EXPECT_EQ(l.utc_offset, -3.5);
    EXPECT_EQ(l.year, 2024);
    ASSERT_EQ(l.arrays.size(), 1u);
    const ArrayLayout& a = l.arrays[0];
    EXPECT_EQ(a.id, 205);
    EXPECT_EQ(a.time.hhmm, 1);
    // The sentinels given replace the defaults, -6999 and 6999; they are not added to them.
    EXPECT_EQ(a.sentinels, std::vector<double>{-99});
    // Position 1 holds the time field, so the four names fall on positions 2 to 5 and status
    // position 3 is "word". keep_raw puts a _raw column after each name, and bits = 2 puts word_b0
    // and word_b1 after word_raw.
    std::vector<std::string> names;
    for (const Column& c : columns_of(a)) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a_raw", "word", "word_raw", "word_b0",
                                               "word_b1", "c", "c_raw", "d", "d_raw"}));
}

TEST(FlysplitLayout, DefaultsAndMadeUpNames) {
    // Four values less two time fields leave two value columns; with no columns given they are
    // named v1 and v2. The name falls back to the ID's text.
    Layout l = parse_layout("[7]\nvalues = 4\ntime = { day = 1, hhmm = 2 }\n", "t.toml", ".");
    const ArrayLayout& a = l.arrays.at(0);
    EXPECT_EQ(a.name, "7");
    EXPECT_EQ(a.columns, (std::vector<std::string>{"v1", "v2"}));
    EXPECT_EQ(a.sentinels, (std::vector<double>{-6999, 6999}));
    EXPECT_EQ(l.utc_offset, 0.0);
    EXPECT_FALSE(l.year.has_value());
}

TEST(FlysplitLayout, FactorFileOneFactorPerLineBesideTheLayout) {
    // The factor file is looked up in the folder passed to parse_layout. Each line's first number
    // is taken and the words after it are skipped. The CR of a CR LF end and the blank line are
    // passed over, and "1.5D1" has a D exponent, so 1.5 × 10 = 15. keep_raw stays false when it is
    // not given.
    ScratchDir dir("layout_cal");
    write_file(dir / "cal.txt", "0.5  first\r\n2\n\n1.5D1 third\n");
    Layout l = parse_layout("[9]\nvalues = 3\ncalibration = { file = \"cal.txt\" }\n", "t.toml",
                            dir.path().string());
    EXPECT_EQ(l.arrays.at(0).factors, (std::vector<double>{0.5, 2.0, 15.0}));
    EXPECT_FALSE(l.arrays.at(0).keep_raw);
}

// A factor is the nearest double to its text, whatever its digit count: the 21st digit of
// 1.00000000000000011103 lifts it past the midpoint between 1 and the next double.
TEST(FlysplitLayout, FactorFileValuesAreTheNearestDoubles) {
    // The next double above 1 is 1 + 2^-52, about 1.000000000000000222. The midpoint between them,
    // 1 + 2^-53, is about 1.000000000000000111022. So text ending in 11103 rounds up and text
    // ending in 11102 rounds down, though the two differ only in their 21st digit.
    const double above_one = std::nextafter(1.0, 2.0);
    // Forms read here: an exponent after E or D, a sign after the digits that starts an exponent,
    // a leading plus, and words after the number. For example, "-2.5-1" is -0.25, and
    // "1000000000000000111.03-18" is the same number as 1.00000000000000011103.
    const struct {
        const char* text;
        std::vector<double> want;
    } cases[] = {
        {"1.00000000000000011103\n", {above_one}},
        {"1.00000000000000011102\n", {1.0}},
        {"+1.00000000000000011103E0 gain\n", {above_one}},
        {"100000000000000011103D-20\n", {above_one}},
        {"1000000000000000111.03-18\n", {above_one}},
        {"2*1.00000000000000011103\n", {above_one}},
        {"0.1\n-2.5-1\n3\n", {0.1, -0.25, 3.0}},
    };
    ScratchDir dir("layout_cal_digits");
    for (const auto& c : cases) {
        write_file(dir / "cal.txt", c.text);
        // A factor count other than the array's value count is refused. So values is 3 for the
        // three-line case and 1 for the others.
        const std::string columns(c.want.size() > 1 ? "3" : "1");
        Layout l =
            parse_layout("[9]\nvalues = " + columns + "\ncalibration = { file = \"cal.txt\" }\n",
                         "t.toml", dir.path().string());
        const std::vector<double>& got = l.arrays.at(0).factors;
        // Seventeen significant digits are enough for the message to tell 1 from the next double.
        EXPECT_EQ(got, c.want) << "factor file: " << c.text
                               << "first factor read: " << std::setprecision(17) << got.at(0);
    }
}

// --show-layout prints a factor read from a file as the shortest text of its double.
TEST(FlysplitLayout, FactorFromAFileIsPrintedInFull) {
    ScratchDir dir("layout_cal_print");
    // layout_to_toml writes this factor as 1.0000000000000002. Reading that text back gives the
    // same double as the file gave.
    write_file(dir / "cal.txt", "1.00000000000000011103\n");
    Layout l = parse_layout("[9]\nvalues = 1\ncalibration = { file = \"cal.txt\" }\n", "t.toml",
                            dir.path().string());
    const std::string text = layout_to_toml(l);
    EXPECT_NE(text.find("factors = [1.0000000000000002]"), std::string::npos) << text;
    EXPECT_EQ(parse_layout(text, "back.toml", ".").arrays.at(0).factors, l.arrays.at(0).factors);
}

// The built-in layouts hold the editions' arrays and value counts.
TEST(FlysplitLayout, BuiltInLayoutsHoldTheEditionsArrays) {
    struct Want {
        const char* name;
        std::vector<std::pair<int, int>> id_values;
    };
    const Want cases[] = {
        {"calibrating",
         {{100, 4}, {200, 4}, {201, 19}, {202, 16}, {203, 16}, {204, 16}, {205, 12}}},
        {"dated",
         {{100, 4}, {200, 4}, {201, 19}, {202, 16}, {203, 16}, {204, 16}, {205, 14}, {400, 5}}},
        {"basic", {{100, 4}, {201, 19}, {202, 16}, {203, 16}, {204, 16}, {205, 12}}},
    };
    for (const Want& w : cases) {
        // Each built-in layout is loaded by its name. Its IDs must come in the listed order with
        // these value counts. In all three layouts ID 201 has its day at position 1 and its
        // seconds at 3, and ID 205 has its status bits at positions 3, 4 and 5.
        Layout l = load_layout(w.name);
        std::vector<std::pair<int, int>> got;
        for (const ArrayLayout& a : l.arrays) got.emplace_back(a.id, a.values);
        EXPECT_EQ(got, w.id_values) << w.name;
        const ArrayLayout* a201 = l.find(201);
        ASSERT_NE(a201, nullptr);
        EXPECT_EQ(a201->time.day, 1);
        EXPECT_EQ(a201->time.seconds, 3);
        EXPECT_EQ(l.find(205)->status_positions, (std::vector<int>{3, 4, 5}));
    }
}

TEST(FlysplitLayout, WrittenLayoutReadsBackTheSame) {
    // In "dated", arrays[2] is ID 201. Its factors and keep_raw, and the offset, are changed so
    // that the round trip carries calibration and offset keys. Only the text after the first line
    // is compared: the written text of the layout read back must equal that of the layout it came
    // from.
    Layout l = load_layout("dated");
    l.arrays[2].factors.assign(16, 1.25);
    l.arrays[2].keep_raw = true;
    l.utc_offset = 2;
    Layout back = parse_layout(layout_to_toml(l), "back.toml", ".");
    EXPECT_EQ(layout_to_toml(back).substr(layout_to_toml(back).find('\n')),
              layout_to_toml(l).substr(layout_to_toml(l).find('\n')));
}
