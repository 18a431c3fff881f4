// The CSV writer on rows handed to it directly: a file per array named by the stem and the
// array, a header of the column names, the time as ISO 8601, each cell its text when it has
// one and the shortest text of its value when not, empty for NaN, CR LF after every line;
// nothing visible before publish(); fields quoted when they must be.
#include "flysplit/write/csv/csv_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flysplit/layout/layout_file.hpp"
#include "flysplit/text/calendar.hpp"
#include "support/run_program.hpp"

using namespace flysplit;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::ScratchDir;

TEST(CsvWriter, RowsAsTheirTextsOrShortestValues) {
    ScratchDir dir("csv_writer");
    const Layout layout =
        parse_layout("[7]\nname = \"wx\"\ncolumns = [\"a\", \"b\", \"c\"]\n", "l.toml", ".");
    CsvWriter w(layout, dir.path().string(), "run");
    EXPECT_EQ(w.array_file(0), (dir / "run_wx.csv").string());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Instant t = calendar_instant(2024, 366, 24, 0, 0.5, 0);
    const std::vector<double> cells{0.1, nan, -2.5e-7};
    w.row(Row{0, &t, 1, cells, {}, {}, false});
    const std::vector<double> cells2{nan, 3.0, nan};
    // A text is the cell as it stands (the decoder's canonical text of a number).
    const std::vector<std::string_view> texts2{"-7", "", "12.50"};
    w.row(Row{0, nullptr, 2, cells2, texts2, {}, false});
    w.finish();
    EXPECT_FALSE(file_exists(dir / "run_wx.csv"));
    w.publish();
    EXPECT_EQ(read_file(dir / "run_wx.csv"),
              "time,a,b,c\r\n"
              "2025-01-01T00:00:00.5Z,0.1,,-2.5e-07\r\n"
              ",-7,3,12.50\r\n");
}

TEST(CsvWriter, FieldsQuotedOnlyWhenTheyMustBe) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"", ""},
    };
    for (const auto& [field, want] : cases) {
        std::string out;
        append_csv_field(out, field);
        EXPECT_EQ(out, want) << field;
    }
}
