// Inference on small fixtures: value counts, time fields by the values' shapes, and the
// arrays and lines that must not be taken for time.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "flysplit/layout/layout_file.hpp"
#include "flysplit/read/mixed/infer.hpp"
#include "support/run_program.hpp"

using namespace flysplit;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// The layout inferred from `text`, with `year` as given on the command line.
Layout infer_text(const std::string& text, std::optional<int> year = std::nullopt) {
    ScratchDir dir("infer");
    write_file(dir / "in.dat", text);
    InputStream in({(dir / "in.dat").string()});
    return infer_layout(in, "in.dat", nullptr, year);
}

// "values; time fields" of the single array, e.g. "4; year=1 day=2 hhmm=3".
std::string shape_of(const ArrayLayout& a) {
    std::string s = std::to_string(a.values) + ";";
    if (a.time.year) s += " year=" + std::to_string(a.time.year);
    if (a.time.day) s += " day=" + std::to_string(a.time.day);
    if (a.time.hhmm) s += " hhmm=" + std::to_string(a.time.hhmm);
    if (a.time.seconds) s += " seconds=" + std::to_string(a.time.seconds);
    return s;
}

}  // namespace

TEST(FlysplitInfer, TimeFieldsFromShapes) {
    const std::pair<const char*, const char*> cases[] = {
        // A station: year, day, hhmm (2400 the end of a day), then values.
        {"101,2024,366,2330,13.01\n101,2024,366,2400,12.9\n101,2025,1,30,12.8\n",
         "4; year=1 day=2 hhmm=3"},
        // A flight: day, hhmm, seconds rising within each minute, several lines a minute.
        {"201,163,1800,.5,7\n201,163,1800,1.5,7\n201,163,1800,2.5,8\n201,163,1801,0,9\n",
         "4; day=1 hhmm=2 seconds=3"},
        // Values below 60 after hhmm, one line a minute: no seconds.
        {"5,2012,330,2100,2.258\n5,2012,330,2110,2.331\n", "4; year=1 day=2 hhmm=3"},
        // No time at all.
        {"7,1.5,2.5\n7,3,4\n", "2;"},
        // One line disagrees (a day of 400): no day, and a year alone is no time.
        {"8,2024,10,1200,1\n8,2024,400,1200,1\n", "4;"},
        // Minutes of 60 or more are no hhmm.
        {"9,12,1275,1\n9,12,1200,1\n", "3;"},
        // The most common value count wins; the larger on a tie.
        {"3,0.5,2.5,3.5\n3,0.5,2.5,3.5\n3,0.5,2.5\n", "3;"},
        {"3,0.5,2.5\n3,0.5,2.5,3.5\n", "3;"},
        // An hhmm alone, and no array gives a day: the split would reject every line, so
        // the values are read without time fields.
        {"4,930,0.5\n4,1240,0.7\n", "2;"},
        // Only values that the split accepts: a day or a year must be an integer text (and
        // the hhmm that is left gives no time without a day).
        {"5,100.0,1200,7\n5,100.0,1230,8\n5,100.0,1200,7\n5,100.0,1200,7\n5,100.0,1200,7\n", "3;"},
        {"5,2024.,10,1200,7\n5,2024.0,10,1230,8\n", "4;"},
        {"6,2024,10,1200,7\n6,2024,10,1230,8\n", "4; year=1 day=2 hhmm=3"},
    };
    for (const auto& [text, want] : cases) {
        // With a year given, a day and an hhmm make a time.
        Layout l = infer_text(text, 2000);
        ASSERT_EQ(l.arrays.size(), 1u) << text;
        EXPECT_EQ(shape_of(l.arrays[0]), want) << text;
    }
}

TEST(FlysplitInfer, IdsInOrderWithMadeUpNamesAndBadLinesLeftOut) {
    Layout l = infer_text("20,1.5,2\n\n10,x\n10,5\n,7\nabc\n20,3.5,4\n");
    ASSERT_EQ(l.arrays.size(), 2u);
    EXPECT_EQ(l.arrays[0].id, 10);
    EXPECT_EQ(l.arrays[0].columns, (std::vector<std::string>{"v1"}));
    EXPECT_EQ(l.arrays[1].id, 20);
    EXPECT_EQ(l.arrays[1].name, "20");
    EXPECT_EQ(l.arrays[1].columns, (std::vector<std::string>{"v1", "v2"}));
}

TEST(FlysplitInfer, InferredLayoutReadsBackAsALayoutFile) {
    Layout l = infer_text("101,2024,366,2330,13.01,-.5\n5,1\n");
    Layout back = parse_layout(layout_to_toml(l), "inferred.toml", ".");
    ASSERT_EQ(back.arrays.size(), 2u);
    EXPECT_EQ(shape_of(back.arrays[1]), "5; year=1 day=2 hhmm=3");
    EXPECT_EQ(back.arrays[1].columns, (std::vector<std::string>{"v1", "v2"}));
}

// An array whose hhmm takes its day from another array keeps it; the same lines alone do not.
TEST(FlysplitInfer, TimeFieldsKeptOnlyWhereTheSplitTakesTheLines) {
    const std::string dated = "1,2024,10,1200,3\n";
    const std::string timed = "4,930,0.5\n4,1240,0.7\n";
    Layout with_day = infer_text(dated + timed);
    ASSERT_EQ(with_day.arrays.size(), 2u);
    EXPECT_EQ(shape_of(with_day.arrays[0]), "4; year=1 day=2 hhmm=3");
    EXPECT_EQ(shape_of(with_day.arrays[1]), "2; hhmm=1");

    ScratchDir dir("infer_check");
    write_file(dir / "in.dat", timed);
    InputStream in({(dir / "in.dat").string()});
    std::vector<std::string> notes;
    Layout alone = infer_layout(in, "in.dat", &notes);
    ASSERT_EQ(alone.arrays.size(), 1u);
    EXPECT_EQ(shape_of(alone.arrays[0]), "2;");
    EXPECT_EQ(alone.arrays[0].columns, (std::vector<std::string>{"v1", "v2"}));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "ID 4: read without time fields: with hhmm at value 1 the split would reject 2 "
              "of its 2 sampled lines (no_year)");
}

// A year on the command line gives the day's lines their date: the day and hhmm stay.
TEST(FlysplitInfer, YearGivenKeepsDayAndHhmm) {
    ScratchDir dir("infer_year");
    write_file(dir / "in.dat", "7,163,1200,1.5\n7,163,1230,2.5\n");
    InputStream in({(dir / "in.dat").string()});
    Layout l = infer_layout(in, "in.dat", nullptr, 2024);
    ASSERT_EQ(l.arrays.size(), 1u);
    EXPECT_EQ(shape_of(l.arrays[0]), "3; day=1 hhmm=2");
}
