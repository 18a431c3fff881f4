// The pieces of reading table files: the unit table (every UDUNITS-2 spelling it gives is
// parsed by UDUNITS-2 itself), processing words, field splitting, times and numbers.
#include <gtest/gtest.h>
#include <udunits2.h>

#include <cmath>
#include <string>
#include <vector>

#include "flysplit/layout/cf_names.hpp"
#include "flysplit/read/table/logger_units.hpp"
#include "flysplit/text/printable_text.hpp"
#include "flysplit/read/table/quoted_fields.hpp"
#include "flysplit/read/table/table_header.hpp"
#include "flysplit/read/table/table_number.hpp"
#include "flysplit/read/table/table_time.hpp"

using namespace flysplit;

namespace {

// Loads the UDUNITS-2 unit database once per test and frees it on scope exit. If no database can
// be found, system stays null, which the test using it checks before parsing anything.
struct UnitSystem {
    UnitSystem() {
        // Installed before the database is read, so neither a load failure nor every rejected
        // spelling in parses() prints a UDUNITS-2 message into the test output.
        ut_set_error_message_handler(ut_ignore);
        // A null path asks UDUNITS-2 for its default database; a null result means none could be
        // read.
        system = ut_read_xml(nullptr);
    }
    ~UnitSystem() { ut_free_system(system); }
    // Only whether the parse gave a unit matters: the unit is freed before the return, and only
    // its null-ness is tested afterwards.
    bool parses(const std::string& u) const {
        ut_unit* unit = ut_parse(system, u.c_str(), UT_UTF8);
        ut_free(unit);
        return unit != nullptr;
    }
    ut_system* system = nullptr;
};

}  // namespace

// Checks the right side of every built-in mapping against UDUNITS-2 itself, so a spelling the
// library rejects is reported together with the logger text that maps to it.
TEST(LoggerUnits, EveryMappedUnitIsOneUdunitsReads) {
    UnitSystem units;
    ASSERT_NE(units.system, nullptr) << "UDUNITS-2 has no unit database";
    for (const auto& [logger, udunits] : builtin_unit_spellings()) {
        EXPECT_TRUE(units.parses(std::string(udunits))) << logger << " -> " << udunits;
    }
}

// Multi-letter spellings match in any case ("VOLTS"), surrounding spaces are trimmed (" mm "),
// "count" becomes the dimensionless "1", and an empty unit maps to an empty string rather than to
// no result.
TEST(LoggerUnits, SpellingsLoggersWrite) {
    const std::pair<const char*, const char*> cases[] = {
        {"Deg C", "degC"},
        {"°C", "degC"},
        {"C", "degC"},
        {"W/m^2", "W m-2"},
        {"W/m²", "W m-2"},
        {"%", "percent"},
        {"meters/second", "m s-1"},
        {"m/s", "m s-1"},
        {"Volts", "V"},
        {"mV", "mV"},
        {"mbar", "mbar"},
        {"kPa", "kPa"},
        {"mm", "mm"},
        {"count", "1"},
        {"VOLTS", "V"},
        {" mm ", "mm"},
        {"", ""},
    };
    for (const auto& [logger, want] : cases) {
        std::optional<std::string> got = logger_unit_to_udunits(logger);
        ASSERT_TRUE(got) << logger;
        EXPECT_EQ(*got, want) << logger;
    }
    // An unknown spelling gives an empty optional, and a one-letter spelling is not matched
    // case-insensitively. A second argument holds a layout's own spellings, which are tried before
    // the built-in table.
    EXPECT_FALSE(logger_unit_to_udunits("furlongs/fortnight"));
    EXPECT_FALSE(logger_unit_to_udunits("M")) << "one letter matches in its own case only";
    EXPECT_EQ(logger_unit_to_udunits("furlongs/fortnight", {{"furlongs/fortnight", "m s-1"}}),
              "m s-1")
        << "a layout's spellings come first";
}

// Processing words become CF cell_methods on the time axis; unknown words such as "WVc" and the
// empty word give an empty method.
TEST(LoggerUnits, ProcessingGivesCellMethods) {
    const std::pair<const char*, const char*> cases[] = {
        {"Avg", "time: mean"},
        {"Max", "time: maximum"},
        {"Min", "time: minimum"},
        {"Tot", "time: sum"},
        {"Std", "time: standard_deviation"},
        {"Smp", "time: point"},
        {"WVc", ""},
        {"", ""},
    };
    for (const auto& [word, method] : cases)
        EXPECT_EQ(processing_cell_method(word), method) << word;
    // TMx and TMn report that the column holds a time, while Max does not.
    EXPECT_TRUE(processing_gives_time("TMx"));
    EXPECT_TRUE(processing_gives_time("TMn"));
    EXPECT_FALSE(processing_gives_time("Max"));
}

// Each field records whether it was quoted, so a quoted "NAN" can be told from a bare one. A
// doubled quote inside quotes becomes one quote, commas inside quotes do not split, a trailing
// comma gives an empty last field, and an empty line gives one empty unquoted field.
TEST(TableFields, SplitAsRfc4180) {
    struct Case {
        const char* line;
        std::vector<std::string> texts;
        std::vector<bool> quoted;
    };
    const Case cases[] = {
        {"\"a\",1,\"NAN\"", {"a", "1", "NAN"}, {true, false, true}},
        {"\"Teros(1,1)\",\"x\"", {"Teros(1,1)", "x"}, {true, true}},
        {"\"say \"\"hi\"\", now\",2", {"say \"hi\", now", "2"}, {true, false}},
        {"1,,3,", {"1", "", "3", ""}, {false, false, false, false}},
        {"\"\"", {""}, {true}},
        {"", {""}, {false}},
        {"\"a\"\"\",\"b\"\"\"", {"a\"", "b\""}, {true, true}},
    };
    // One splitter serves every line; fields() reflects only the latest split, so each case is
    // checked right after its own split.
    FieldSplitter s;
    for (const Case& c : cases) {
        ASSERT_TRUE(s.split(c.line)) << c.line;
        ASSERT_EQ(s.fields().size(), c.texts.size()) << c.line;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(s.fields()[i].text, c.texts[i]) << c.line << " field " << i;
            EXPECT_EQ(s.fields()[i].quoted, c.quoted[i]) << c.line << " field " << i;
        }
    }
    // A quote that is never closed makes split return false.
    EXPECT_FALSE(s.split("\"open,1")) << "a quote not closed";
}

// CF's naming rule changes only what it requires: runs of other characters, a first
// character that is no letter; underscores as written stay.
TEST(CfNames, PartsChangeOnlyWhatTheRuleRequires) {
    // Runs of disallowed bytes become a single underscore inside a part ("a°b", "a--b", "a\x01b" →
    // "a_b") but are dropped at either end ("(x)" → "x", "°C" → "C"). Existing underscores are
    // kept, so "a_(b" gives "a__b". A part may begin with a digit, and one left empty becomes "v".
    const std::pair<const char*, const char*> cases[] = {
        {"Teros(1,1)", "Teros_1_1"},
        {"DiffVolt_Avg(1)", "DiffVolt_Avg_1"},
        {"T air", "T_air"},
        {"1st", "1st"},
        {"9z", "9z"},
        {"Ux", "Ux"},
        {"a__b", "a__b"},
        {"d_", "d_"},
        {"_d", "_d"},
        {"°C", "C"},
        {"a°b", "a_b"},
        {"(x)", "x"},
        {"", "v"},
        {"()", "v"},
        {"a--b", "a_b"},
        {"a_(b", "a__b"},
        {"a\x01"
         "b",
         "a_b"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(cf_name_part(in), want) << "part " << in;
}

// Only a whole name must begin with a letter: "v" is prefixed when it does not ("201_v1" →
// "v201_v1", "_a" → "v_a"), and an empty name becomes "v".
TEST(CfNames, WholeNamesStartWithALetter) {
    const std::pair<const char*, const char*> cases[] = {
        {"201_v1", "v201_v1"}, {"_a", "v_a"},  {"wx_air_t", "wx_air_t"},
        {"tab_9z", "tab_9z"},  {"Z_1", "Z_1"}, {"", "v"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(cf_name(in), want) << "name " << in;
}

// Header texts as a layout holds them: bytes that are no UTF-8 and control characters as
// U+FFFD, valid UTF-8 as it stands.
TEST(TableFields, HeaderTextsArePrintableUtf8) {
    // Each byte of an invalid sequence becomes its own U+FFFD: the overlong "\xc0\xaf" gives two,
    // the surrogate "\xed\xa0\x80" three, and the truncated "\xe2\x82" two. Tab counts as a
    // control character; a valid four-byte character is kept as it stands.
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"caf\xe9", "caf\xef\xbf\xbd"},
        {"a\x01"
         "b",
         "a\xef\xbf\xbd"
         "b"},
        {"a\tb",
         "a\xef\xbf\xbd"
         "b"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(printable_text(in), want) << "text " << in;
        EXPECT_FALSE(has_control(printable_text(in))) << "text " << in;
    }
    // valid_utf8 repairs only the encoding: the control byte \x01 survives, while the lone \xe9 is
    // replaced.
    EXPECT_EQ(valid_utf8("a\x01\xe9"), "a\x01\xef\xbf\xbd");
}

// The offset in seconds is subtracted to reach UTC: "00:30" with 3600 becomes 23:30 on the
// previous day, and with -7200 it becomes 02:30. Fractions keep their written width in the ISO
// text. Impossible dates or clock fields, a bare trailing dot, trailing text and a date without a
// time are all rejected.
TEST(TableTime, FractionsOfAnyWidthAndNone) {
    struct Case {
        const char* text;
        std::int64_t offset;
        const char* iso;  // nullptr: no time
    };
    const Case cases[] = {
        {"2012-06-07 12:45:00.05", 0, "2012-06-07T12:45:00.05Z"},
        {"2012-06-07 12:45:00.1", 0, "2012-06-07T12:45:00.1Z"},
        {"2012-06-07 12:45:01", 0, "2012-06-07T12:45:01Z"},
        {"2012-06-07 12:45:01.123456", 0, "2012-06-07T12:45:01.123456Z"},
        {"2024-02-29 00:00:00", 0, "2024-02-29T00:00:00Z"},
        {"2025-01-01 00:30:00", 3600, "2024-12-31T23:30:00Z"},
        {"2025-01-01 00:30:00", -7200, "2025-01-01T02:30:00Z"},
        {"2023-02-29 00:00:00", 0, nullptr},
        {"2023-01-01 24:00:00", 0, nullptr},
        {"2023-01-01 12:60:00", 0, nullptr},
        {"2023-01-01 12:00:00.", 0, nullptr},
        {"2023-01-01 12:00:00x", 0, nullptr},
        {"2023-01-01", 0, nullptr},
        {"NAN", 0, nullptr},
    };
    for (const Case& c : cases) {
        Instant t;
        bool ok = parse_table_time(c.text, c.offset, t);
        ASSERT_EQ(ok, c.iso != nullptr) << c.text;
        if (!ok) continue;
        // format_iso writes into a kIsoMax buffer and returns the end of the text.
        char buf[kIsoMax];
        EXPECT_EQ(std::string(buf, format_iso(t, buf)), c.iso) << c.text;
    }
}

// Accepted forms include a leading dot, an explicit plus sign, an E exponent, surrounding spaces
// and signed INF.
TEST(TableNumber, EveryFormLoggersWrite) {
    const std::pair<const char*, double> cases[] = {
        {"13.74", 13.74},
        {"-0.8890001", -0.8890001},
        {"1E-05", 1e-05},
        {".5", 0.5},
        {"-.22", -0.22},
        {"+2", 2.0},
        {"111850400", 111850400.0},
        {" 7 ", 7.0},
        {"INF", HUGE_VAL},
        {"-INF", -HUGE_VAL},
    };
    for (const auto& [text, want] : cases) {
        double v = 0;
        ASSERT_TRUE(read_table_number(text, v)) << text;
        EXPECT_EQ(v, want) << text;
    }
    double v = 0;
    // NAN is checked on its own, because NaN never compares equal under EXPECT_EQ.
    EXPECT_TRUE(read_table_number("NAN", v) && std::isnan(v));
    for (const char* bad : {"", "x", "1.2.3", "+-1", "12abc"}) {
        EXPECT_FALSE(read_table_number(bad, v)) << bad;
    }
}
