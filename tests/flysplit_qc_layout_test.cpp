// An array's `qc` table: what a good one gives, that it is written back the same, and every
// error with file, line and key, for arrays of mixed-array files and tables of table files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "flysplit/failure.hpp"
#include "flysplit/layout/layout_file.hpp"
#include "flysplit/read/table/table_header.hpp"
#include "support/layout_error.hpp"

using namespace flysplit;
using testsupport::layout_error;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const char* kStation =
    "[101]\n"
    "time = { day = 1, hhmm = 2 }\n"
    "columns = [\"air_t\", \"rh\", \"wind speed\"]\n"
    "[101.qc]\n"
    "max_gap_seconds = 3600\n"
    "air_t = { gross_range = { fail = [-40, 50], suspect = [-30, 40] }, spike = { suspect = "
    "2.0, fail = 5.0 }, rate_of_change = { suspect = 0.01 }, flat_line = { tolerance = 0.01, "
    "suspect_seconds = 3600, fail_seconds = 7200 } }\n"
    "\"wind speed\" = { gross_range = { fail = [0, inf] } }\n"
    "rh = { gross_range = { suspect = [-inf, 100] }, flat_line = { tolerance = 0, "
    "fail_seconds = 600 } }\n"
    "[sapflow]\n"
    "columns = [\"record\", \"t\"]\n"
    "qc = { t = { spike = { fail = 1.5 } } }\n"
    "[\"Table 2\"]\n"
    "qc = { \"T(1)\" = { gross_range = { fail = [1, 2] } } }\n";

}  // namespace

TEST(FlysplitQcLayout, TablesGiveTestsByColumn) {
    // The file name given here is the one that origins and error messages carry, so "t.toml:6"
    // below is the file name plus the line within kStation.
    Layout l = parse_layout(kStation, "t.toml", ".");
    // The three entries are 101, sapflow and "Table 2", in the order they appear in the text. A qc
    // table written as its own [101.qc] section, one given inline as `qc = {...}`, and one with no
    // `columns` list at all are all accepted.
    ASSERT_EQ(l.arrays.size(), 3u);
    const ArrayQc& qc = l.arrays[0].qc;
    EXPECT_EQ(qc.max_gap_seconds, 3600.0);
    // The `columns` list of 101 is air_t, rh, "wind speed", yet the qc entries come back as air_t,
    // "wind speed", rh. Their order follows the qc table, not the column list.
    ASSERT_EQ(qc.columns.size(), 3u);
    // In the order of the file.
    EXPECT_EQ(qc.columns[0].column, "air_t");
    EXPECT_EQ(qc.columns[1].column, "wind speed");
    EXPECT_EQ(qc.columns[2].column, "rh");
    // air_t is the sixth line of kStation: [101], time, columns, [101.qc], max_gap_seconds, then
    // air_t.
    EXPECT_EQ(qc.columns[0].origin, "t.toml:6");
    const ColumnTests& air = qc.columns[0];
    EXPECT_EQ(air.gross_range->fail, (Bounds{-40, 50}));
    EXPECT_EQ(air.gross_range->suspect, (Bounds{-30, 40}));
    EXPECT_EQ(air.spike->suspect, 2.0);
    EXPECT_EQ(air.spike->fail, 5.0);
    EXPECT_EQ(air.rate_of_change->suspect, 0.01);
    EXPECT_EQ(air.flat_line->tolerance, 0.01);
    EXPECT_EQ(air.flat_line->suspect_seconds, 3600.0);
    EXPECT_EQ(air.flat_line->fail_seconds, 7200.0);
    // A TOML `inf` is read as +infinity, so this fail range has no upper limit.
    EXPECT_EQ(qc.columns[1].gross_range->fail, (Bounds{0, kInf}));
    // A gross_range that gives only `fail` leaves `suspect` unset rather than filling in a
    // default.
    EXPECT_FALSE(qc.columns[1].gross_range->suspect);
    EXPECT_EQ(qc.columns[2].gross_range->suspect, (Bounds{-kInf, 100}));
    // rh's flat_line gives only fail_seconds, so suspect_seconds stays unset. Its tolerance of 0
    // is accepted, because only negative tolerances are refused.
    EXPECT_FALSE(qc.columns[2].flat_line->suspect_seconds);
    // Tests a column does not name stay absent.
    EXPECT_FALSE(qc.columns[2].spike);
    // at(0) is used so that an empty entry list fails the test instead of reading out of range.
    EXPECT_EQ(l.arrays[1].qc.columns.at(0).spike->fail, 1.5);
    EXPECT_FALSE(l.arrays[1].qc.columns.at(0).spike->suspect);
    // "Table 2" has no column list, so "T(1)" is kept at parse time without being checked. It is
    // checked against the header later, when the entry is applied.
    EXPECT_EQ(l.arrays[2].qc.columns.at(0).column, "T(1)");
    // A layout without any qc table gives an empty ArrayQc.
    EXPECT_TRUE(parse_layout("[1]\nvalues = 1\n", "t.toml", ".").arrays[0].qc.empty());
}

TEST(FlysplitQcLayout, WrittenBackTheSame) {
    Layout first = parse_layout(kStation, "t.toml", ".");
    // Writing the layout out, reading that text back and writing it again must give the same text.
    // The text output is therefore a fixed point of parse followed by write.
    std::string once = layout_to_toml(first);
    Layout second = parse_layout(once, "t.toml", ".");
    EXPECT_EQ(once, layout_to_toml(second));
    ASSERT_EQ(second.arrays.size(), first.arrays.size());
    for (std::size_t i = 0; i < first.arrays.size(); ++i) {
        // The qc of every array survives the round trip, compared with ArrayQc's own equality.
        EXPECT_EQ(first.arrays[i].qc, second.arrays[i].qc) << once;
    }
    // A section-style qc table is written back as its own [101.qc] section, max_gap_seconds first,
    // and 3600 comes out without a fractional part.
    EXPECT_NE(once.find("[101.qc]\nmax_gap_seconds = 3600\n"), std::string::npos) << once;
    // A key containing a space stays quoted, and an infinite bound is written back as `inf`.
    EXPECT_NE(once.find("\"wind speed\" = { gross_range = { fail = [0, inf] } }"),
              std::string::npos)
        << once;
    // A quoted array name keeps its quotes inside the qc section header.
    EXPECT_NE(once.find("[\"Table 2\".qc]\n\"T(1)\" = "), std::string::npos) << once;
    // No qc table for an array without tests.
    EXPECT_EQ(layout_to_toml(parse_layout("[1]\nvalues = 1\n", "t.toml", ".")).find(".qc]"),
              std::string::npos);
}

TEST(FlysplitQcLayout, ErrorsNameFileLineAndKey) {
    const std::string head = "[1]\ncolumns = [\"t\", \"u\"]\n[1.qc]\n";
    // The expected messages are substrings, matched with find. A case that gives only the key path
    // leaves the file and line unchecked, so it only needs to match the part it names.
    const std::pair<std::string, const char*> cases[] = {
        // Unknown tests and keys.
        {head + "t = { range = { fail = [0, 1] } }\n",
         "t.toml:4: 1.qc.t.range: unknown test (gross_range, spike, rate_of_change, flat_line)"},
        {head + "t = { spike = { suspect = 1, warn = 2 } }\n",
         "t.toml:4: 1.qc.t.spike.warn: unknown key"},
        {head + "t = { rate_of_change = { fail = 2 } }\n",
         "t.toml:4: 1.qc.t.rate_of_change.fail: unknown key (suspect)"},
        {head + "t = { flat_line = { tolerance = 1, seconds = 2 } }\n",
         "1.qc.t.flat_line.seconds: unknown key"},
        {head + "t = { gross_range = { fail = [0, 1], good = [0, 1] } }\n",
         "1.qc.t.gross_range.good: unknown key"},
        {head + "t = {}\n", "t.toml:4: 1.qc.t: no test given"},
        // Columns that are not there.
        {head + "v = { spike = { fail = 1 } }\n", "t.toml:4: 1.qc.v: no column 'v' in 1"},
        {"[1]\ncolumns = [\"t\"]\nqc = { T = { spike = { fail = 1 } } }\n",
         "t.toml:3: 1.qc.T: no column 'T' in 1"},
        {"[sapflow]\ncolumns = [\"record\", \"t\"]\n[sapflow.qc]\nx = { spike = { fail = 1 } "
         "}\n",
         "t.toml:4: sapflow.qc.x: no column 'x' in sapflow"},
        // Ranges.
        {head + "t = { gross_range = { fail = [50, -40] } }\n",
         "t.toml:4: 1.qc.t.gross_range.fail: bounds out of order: 50 > -40"},
        {head + "t = { gross_range = { fail = [inf, -inf] } }\n",
         "1.qc.t.gross_range.fail: bounds out of order"},
        {head + "t = { gross_range = { fail = [-30, 40], suspect = [-40, 40] } }\n",
         "t.toml:4: 1.qc.t.gross_range.suspect: the suspect range is wider than the fail range"},
        {head + "t = { gross_range = { fail = [-inf, 40], suspect = [0, inf] } }\n",
         "1.qc.t.gross_range.suspect: the suspect range is wider"},
        {head + "t = { gross_range = { fail = [0] } }\n",
         "1.qc.t.gross_range.fail: wrong type: a range [low, high]"},
        {head + "t = { gross_range = { fail = [0, \"1\"] } }\n",
         "1.qc.t.gross_range.fail: wrong type"},
        {head + "t = { gross_range = { fail = [nan, 1] } }\n",
         "1.qc.t.gross_range.fail: nan is no bound"},
        {head + "t = { gross_range = {} }\n", "t.toml:4: 1.qc.t.gross_range: give suspect, fail"},
        // Thresholds.
        {head + "t = { spike = { suspect = -1 } }\n",
         "t.toml:4: 1.qc.t.spike.suspect: -1 is negative"},
        {head + "t = { spike = { suspect = 3, fail = 2 } }\n",
         "t.toml:4: 1.qc.t.spike: suspect 3 is above fail 2"},
        {head + "t = { spike = { fail = nan } }\n", "1.qc.t.spike.fail: nan is no threshold"},
        {head + "t = { spike = { fail = true } }\n", "1.qc.t.spike.fail: wrong type"},
        {head + "t = { spike = {} }\n", "1.qc.t.spike: give suspect, fail or both"},
        {head + "t = { rate_of_change = { suspect = -0.5 } }\n",
         "1.qc.t.rate_of_change.suspect: -0.5 is negative"},
        {head + "t = { rate_of_change = {} }\n", "1.qc.t.rate_of_change: give suspect"},
        {head + "t = { flat_line = { tolerance = -0.01, fail_seconds = 1 } }\n",
         "1.qc.t.flat_line.tolerance: -0.01 is negative"},
        {head + "t = { flat_line = { fail_seconds = 1 } }\n", "1.qc.t.flat_line: give tolerance"},
        {head + "t = { flat_line = { tolerance = 1 } }\n", "1.qc.t.flat_line: give suspect, fail"},
        {head + "t = { flat_line = { tolerance = 1, suspect_seconds = 60, fail_seconds = 30 } }\n",
         "1.qc.t.flat_line: suspect 60 is above fail 30"},
        {head + "t = { flat_line = { tolerance = 1, suspect_seconds = -60 } }\n",
         "1.qc.t.flat_line.suspect_seconds: -60 is negative"},
        {head + "max_gap_seconds = -1\n", "t.toml:4: 1.qc.max_gap_seconds: -1 is no span"},
        {head + "max_gap_seconds = \"1h\"\n", "1.qc.max_gap_seconds: wrong type"},
        // Wrong shapes.
        {"[1]\ncolumns = [\"t\"]\nqc = 3\n", "t.toml:3: 1.qc: wrong type: a table"},
        {head + "t = 3\n", "t.toml:4: 1.qc.t: wrong type: a table"},
        {head + "t = { spike = 3 }\n", "t.toml:4: 1.qc.t.spike: wrong type: a table"},
    };
    // Each text must fail to parse, and `got` is the message of that failure. A case passes when
    // its expected text appears anywhere inside that message.
    for (const auto& [text, expected] : cases) {
        std::string got = layout_error(text);
        EXPECT_NE(got.find(expected), std::string::npos) << text << "\n  gave: " << got;
    }
}

// A table entry without columns is checked against the table's header when it is applied.
TEST(FlysplitQcLayout, TableEntryCheckedAgainstTheHeader) {
    Layout l = parse_layout(
        "[met]\n\n[met.qc]\nT = { spike = { fail = 1 } }\nlabel = { spike = { fail = 1 } }\n",
        "t.toml", ".");
    const ArrayLayout& entry = l.arrays.at(0);
    // `table` plays the part of the header read from a table file. It has three columns, and the
    // third one, label, holds text.
    ArrayLayout table;
    table.columns = {"record", "T", "label"};
    table.column_meta.resize(3);
    table.column_meta[2].kind = ColumnMeta::Kind::text;
    // `missing` is the same header with T renamed to Tair, so the entry's key T matches no column.
    ArrayLayout missing = table;
    missing.columns[1] = "Tair";
    const std::pair<const ArrayLayout*, const char*> cases[] = {
        {&missing, "t.toml:4: met.qc.T: no column 'T' in met"},
        {&table, "t.toml:5: met.qc.label: column 'label' holds no numbers to test"},
    };
    for (const auto& [header, expected] : cases) {
        // The header is copied so that each case starts from the unchanged header.
        // apply_table_entry writes into its first argument, as the `numbers` check below shows.
        ArrayLayout a = *header;
        try {
            apply_table_entry(a, entry);
            // This line is reached only if apply_table_entry returned instead of throwing.
            ADD_FAILURE() << "no error: " << expected;
        } catch (const Failure& f) {
            // Both faults are usage failures, and their messages are compared whole, including the
            // file:line taken from the entry's origin.
            EXPECT_EQ(f.status, kUsageFailure);
            EXPECT_EQ(std::string(f.what()), expected);
        }
    }
    ArrayLayout numbers = table;
    // Once label is made a number column, both keys match numeric columns. The call then returns
    // true and copies the entry's qc into the header unchanged.
    numbers.column_meta[2].kind = ColumnMeta::Kind::number;
    ASSERT_TRUE(apply_table_entry(numbers, entry));
    EXPECT_EQ(numbers.qc, entry.qc);
}
