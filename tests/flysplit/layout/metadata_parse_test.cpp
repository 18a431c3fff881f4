// The layout keys that describe the data: column metadata with units checked by UDUNITS-2,
// names of status bits, global attributes and a fixed or moving position. What a good
// layout gives, that it is written back the same, and every error with file, line and key.
#include <gtest/gtest.h>

#include <string>

#include "flysplit/failure.hpp"
#include "flysplit/layout/layout_file.hpp"
#include "support/layout_error.hpp"

using namespace flysplit;
using testsupport::layout_error;

namespace {

// Array 101, named nav, has day and hhmm at positions 1 and 2 and three named columns, the last
// with units. Array 102, named met, has no time fields, metadata on two of its columns, and status
// bits on position 2, which is "w". The position block names the array and its columns as text,
// which makes a moving position. The attributes hold a text with an escaped line feed, an integer
// and a float.
const char* kFlight =
    "[attributes]\n"
    "title = \"Test flight\"\n"
    "summary = \"two lines\\nof text\"\n"
    "version = 3\n"
    "scale = 2.0\n"
    "[position]\n"
    "array = \"nav\"\n"
    "latitude = \"lat\"\n"
    "longitude = \"lon\"\n"
    "altitude = \"alt\"\n"
    "[101]\n"
    "name = \"nav\"\n"
    "time = { day = 1, hhmm = 2 }\n"
    "columns = [\"lat\", \"lon\", { name = \"alt\", units = \"m\" }]\n"
    "[102]\n"
    "name = \"met\"\n"
    "columns = [{ name = \"air_t\", units = \"degC\", long_name = \"air temperature\", "
    "standard_name = \"air_temperature\", cell_methods = \"time: mean\" },\n"
    "  \"w\", { name = \"rh\", units = \"percent\" }]\n"
    "status = { positions = [2], bits = 2, bit_names = [\"heater_on\", \"pump\"] }\n";

}  // namespace

TEST(FlysplitMetadataLayout, KeysGiveColumnMetaAttributesAndPosition) {
    // Columns given as tables and as plain names mix in one list. The columns take the table's
    // name key, and column_meta gets one entry per column, with empty fields for a plain name. A
    // layout of plain names alone leaves column_meta empty.
    Layout l = parse_layout(kFlight, "t.toml", ".");
    ASSERT_EQ(l.arrays.size(), 2u);
    const ArrayLayout& met = l.arrays[1];
    ASSERT_EQ(met.column_meta.size(), 3u);
    EXPECT_EQ(met.columns, (std::vector<std::string>{"air_t", "w", "rh"}));
    EXPECT_EQ(met.column_meta[0].units, "degC");
    EXPECT_EQ(met.column_meta[0].long_name, "air temperature");
    EXPECT_EQ(met.column_meta[0].standard_name, "air_temperature");
    EXPECT_EQ(met.column_meta[0].cell_methods, "time: mean");
    EXPECT_EQ(met.column_meta[1].units, "");
    EXPECT_EQ(met.column_meta[2].units, "percent");
    EXPECT_EQ(met.bit_names, (std::vector<std::string>{"heater_on", "pump"}));
    EXPECT_TRUE(
        parse_layout("[1]\ncolumns = [\"a\"]\n", "t.toml", ".").arrays[0].column_meta.empty());
    // Attributes keep the order of the file and each value's TOML type: text, a 64-bit integer or
    // a double.
    ASSERT_EQ(l.attributes.size(), 4u);
    EXPECT_EQ(l.attributes[0].first, "title");
    EXPECT_EQ(std::get<std::string>(l.attributes[1].second), "two lines\nof text");
    EXPECT_EQ(std::get<std::int64_t>(l.attributes[2].second), 3);
    EXPECT_EQ(std::get<double>(l.attributes[3].second), 2.0);
    // Latitude, longitude and altitude given as column names make the position moving. Given as
    // numbers, as below, it is fixed and holds them, and altitude stays unset when its key is
    // absent.
    ASSERT_TRUE(l.position && l.position->moving());
    EXPECT_EQ(l.position->altitude_column, "alt");

    // -3 is a TOML integer and is read as the longitude -3.0.
    Layout fixed = parse_layout("[position]\nlatitude = 52.5\nlongitude = -3\n[1]\nvalues = 1\n",
                                "t.toml", ".");
    ASSERT_TRUE(fixed.position && !fixed.position->moving());
    EXPECT_EQ(*fixed.position->latitude, 52.5);
    EXPECT_EQ(*fixed.position->longitude, -3.0);
    EXPECT_FALSE(fixed.position->altitude);
}

TEST(FlysplitMetadataLayout, WrittenBackTheSame) {
    // A layout written once and read back is written the same a second time. Both a moving
    // position and a fixed one with an altitude come through.
    for (const char* text :
         {kFlight,
          "[position]\nlatitude = 52.5\nlongitude = -3\naltitude = 12\n[1]\nvalues = 1\n"}) {
        std::string once = layout_to_toml(parse_layout(text, "t.toml", "."));
        std::string twice = layout_to_toml(parse_layout(once, "t.toml", "."));
        EXPECT_EQ(once, twice);
        EXPECT_NE(once.find("[position]"), std::string::npos);
    }
    std::string once = layout_to_toml(parse_layout(kFlight, "t.toml", "."));
    EXPECT_NE(once.find("bit_names = [\"heater_on\", \"pump\"]"), std::string::npos) << once;
    // The column table is written with its keys in the order name, units, long_name,
    // standard_name, cell_methods, which is the order kFlight gives them in.
    EXPECT_NE(once.find("{ name = \"air_t\", units = \"degC\", long_name = \"air temperature\", "
                        "standard_name = \"air_temperature\", cell_methods = \"time: mean\" }"),
              std::string::npos)
        << once;
    // 2.0 is written with its decimal point, so TOML reads it back as a float and not as the
    // integer 2.
    EXPECT_NE(once.find("scale = 2.0\n"), std::string::npos) << once;
    // A column given as a table of its name alone is written as a name, as it reads back.
    const std::string names = layout_to_toml(
        parse_layout("[1]\nvalues = 2\ncolumns = [\"a\", { name = \"b\" }]\n", "t.toml", "."));
    EXPECT_EQ(names, layout_to_toml(parse_layout(names, "t.toml", "."))) << names;
}

TEST(FlysplitMetadataLayout, ErrorsNameFileLineAndKey) {
    // Dates are checked against the calendar. 2001-02-29 is refused because 2001 is no leap year,
    // while 2000-02-29 is accepted in the next test. A moving position needs an array with time
    // fields. Reserved attribute names are refused whatever the type of their value.
    const std::pair<const char*, const char*> cases[] = {
        // Units UDUNITS-2 cannot parse.
        {"[1]\ncolumns = [{ name = \"t\", units = \"degQ\" }]\n",
         "t.toml:2: 1.columns.units: 'degQ' is no unit UDUNITS-2 knows"},
        {"[1]\ncolumns = [\"a\",\n { name = \"t\", units = \"m s-1 +\" }]\n",
         "t.toml:3: 1.columns.units: 'm s-1 +' is no unit"},
        {"[1]\ncolumns = [{ name = \"t\", units = \"\" }]\n", "t.toml:2: 1.columns.units: must be"},
        // Times that UDUNITS-2 takes but readers cannot decode.
        {"[1]\ncolumns = [{ name = \"t\", units = \"s since 1970-99-99\" }]\n",
         "t.toml:2: 1.columns.units: 's since 1970-99-99': 1970-99-99 is no date"},
        {"[1]\ncolumns = [{ name = \"t\", units = \"d since 2001-02-29\" }]\n",
         "'d since 2001-02-29': 2001-02-29 is no date"},
        {"[1]\ncolumns = [{ name = \"t\", units = \"years since 2000-01-01\" }]\n",
         "'years since 2000-01-01': years is no time unit that readers decode"},
        {"[1]\ncolumns = [{ name = \"t\", units = \"s @ 1970-01-01\" }]\n",
         "'s @ 1970-01-01': a time needs the form <unit> since"},
        {"[1]\ncolumns = [{ name = \"t\", units = \"s since 1970-01-01 23:60\" }]\n",
         "'s since 1970-01-01 23:60': the time of day is no time"},
        // A blank with no zone after it, a zone cut short, a time cut short.
        {"[1]\ncolumns = [{ name = \"t\", units = \"s since 1970-01-01 \" }]\n",
         "'s since 1970-01-01 ': a time needs the form <unit> since"},
        {"[1]\ncolumns = [{ name = \"t\", units = \"s since 1970-01-01 00:00 +05:3\" }]\n",
         "a time needs the form <unit> since"},
        {"[1]\ncolumns = [{ name = \"t\", units = \"s since 1970-01-01 00:\" }]\n",
         "a time needs the form <unit> since"},
        {"[1]\ncolumns = [{ name = \"t\", long_name = \"a\\u0000b\" }]\n",
         "t.toml:2: 1.columns.long_name: must be printable text"},
        {"[1]\ncolumns = [{ name = \"t\", units = 1 }]\n", "1.columns.units: wrong type"},
        {"[1]\ncolumns = [{ name = \"t\", colour = \"red\" }]\n", "1.columns.colour: unknown key"},
        {"[1]\ncolumns = [{ units = \"m\" }]\n",
         "t.toml:2: 1.columns: a column table needs a name"},
        {"[1]\ncolumns = [{ name = \"t\", standard_name = \"air temperature\" }]\n",
         "1.columns.standard_name: must be one word"},
        // Bit names.
        {"[1]\ncolumns = [\"w\"]\nstatus = { positions = [1], bits = 3, bit_names = [\"a\", "
         "\"b\"] }\n",
         "t.toml:3: 1.status.bit_names: 2 names for 3 bits"},
        {"[1]\ncolumns = [\"w\"]\nstatus = { positions = [1], bits = 2, bit_names = [\"a\", "
         "\"a\"] }\n",
         "1.status.bit_names: 'a' twice"},
        {"[1]\ncolumns = [\"w\"]\nstatus = { positions = [1], bits = 1, bit_names = [\"a b\"] }\n",
         "1.status.bit_names: 'a b' is no word"},
        // Position.
        {"[position]\narray = \"nav\"\nlatitude = \"lat\"\nlongitude = \"lon\"\n[1]\nname = "
         "\"met\"\ntime = { day = 1 }\ncolumns = [\"lat\", \"lon\"]\n",
         "t.toml:2: position.array: no array named 'nav'"},
        {"[position]\narray = \"nav\"\nlatitude = \"lat\"\nlongitude = \"long\"\n[1]\nname = "
         "\"nav\"\ntime = { day = 1 }\ncolumns = [\"lat\", \"lon\"]\n",
         "t.toml:4: position.longitude: array 'nav' has no column 'long'"},
        {"[position]\narray = \"nav\"\nlatitude = \"lat\"\nlongitude = \"lon\"\naltitude = "
         "\"z\"\n[1]\nname = \"nav\"\ntime = { day = 1 }\ncolumns = [\"lat\", \"lon\"]\n",
         "t.toml:5: position.altitude: array 'nav' has no column 'z'"},
        {"[position]\narray = \"nav\"\nlatitude = \"lat\"\nlongitude = \"lon\"\n[1]\nname = "
         "\"nav\"\ncolumns = [\"lat\", \"lon\"]\n",
         "t.toml:2: position.array: array 'nav' has no time fields"},
        {"[position]\nlatitude = 91\nlongitude = 0\n[1]\nvalues = 1\n",
         "t.toml:2: position.latitude: out of range -90 to 90"},
        {"[position]\nlatitude = 50\n[1]\nvalues = 1\n",
         "t.toml:1: position: give latitude and longitude"},
        {"[position]\nlatitude = \"lat\"\nlongitude = 0\n[1]\nvalues = 1\n",
         "t.toml:2: position.latitude: wrong type"},
        {"[position]\nlatitude = 1\nlongitude = 0\nheight = 3\n[1]\nvalues = 1\n",
         "t.toml:4: position.height: unknown key"},
        // Attributes.
        {"[attributes]\nConventions = \"CF-1.6\"\n[1]\nvalues = 1\n",
         "t.toml:2: attributes.Conventions: is written by the run itself"},
        {"[attributes]\nrejected_bad_data = 0\n[1]\nvalues = 1\n",
         "attributes.rejected_bad_data: is written by the run itself"},
        {"[attributes]\nflag = true\n[1]\nvalues = 1\n",
         "t.toml:2: attributes.flag: wrong type: a text or a number"},
        {"[attributes]\n\"my title\" = \"x\"\n[1]\nvalues = 1\n",
         "t.toml:2: attributes.my title: an attribute name is"},
        {"attributes = 3\n[1]\nvalues = 1\n", "t.toml:1: attributes: wrong type"},
        // Names the netCDF library keeps; control characters in texts (line ends and tabs
        // pass, as in column metadata).
        {"[attributes]\n_NCProperties = \"x\"\n[1]\nvalues = 1\n",
         "t.toml:2: attributes._NCProperties: names that start with _ are kept for the netCDF"},
        {"[attributes]\n_FillValue = 1\n[1]\nvalues = 1\n", "attributes._FillValue: names that"},
        {"[attributes]\n_x = 1\n[1]\nvalues = 1\n", "t.toml:2: attributes._x: names that"},
        {"[attributes]\ntitle = \"x\\u0000y\"\n[1]\nvalues = 1\n",
         "t.toml:2: attributes.title: must be printable text"},
        {"[attributes]\ntitle = \"a\\rb\"\n[1]\nvalues = 1\n",
         "t.toml:2: attributes.title: must be printable text"},
    };
    // A layout that loads gives "", in which no expected piece is found, so such a case fails.
    for (const auto& [text, expected] : cases) {
        std::string got = layout_error(text);
        EXPECT_NE(got.find(expected), std::string::npos) << text << "\n  gave: " << got;
    }
}

// Each unit is put in a one-column layout, and an empty result means it loaded. The list covers
// the plain number "1", a date without a time, months and days of one digit, fractional seconds, a
// T separator with Z, a zone named UTC, zones with and without a colon, and a negative year.
TEST(FlysplitMetadataLayout, UnitsUdunitsAccepts) {
    for (const char* units :
         {"degC", "percent", "W m-2", "m s-1", "hPa", "1", "degrees_north",
          "seconds since 1970-01-01 00:00:00", "s since 1970-01-01", "days since 2000-02-29",
          "hours since 1970-1-1", "ms since 1970-01-01 00:00:00.5",
          "seconds since 1970-01-01T00:00:00Z", "seconds since 1970-01-01 00:00:00 UTC",
          "s since 1970-01-01 00:00:00 +01:00", "s since -10-1-1 5 -0530",
          "s since 1970-01-01T1Z"}) {
        std::string text =
            std::string("[1]\ncolumns = [{ name = \"a\", units = \"") + units + "\" }]\n";
        EXPECT_EQ(layout_error(text), "") << units;
    }
}

// Tabs and line ends stand in texts of both kinds; the number of attributes is bounded.
TEST(FlysplitMetadataLayout, TextRuleAndAttributeCount) {
    // A tab and a line feed pass both in an attribute text and in a long_name, while the error
    // cases above refuse a NUL and a CR.
    EXPECT_EQ(layout_error("[attributes]\nsummary = \"a\\tb\\nc\"\n[1]\ncolumns = [{ name = "
                           "\"t\", long_name = \"a\\tb\\nc\" }]\n"),
              "");
    const auto attributes = [](std::size_t n) {
        std::string text = "[attributes]\n";
        for (std::size_t i = 0; i < n; ++i) text += "a" + std::to_string(i) + " = 1\n";
        return text + "[1]\nvalues = 1\n";
    };
    EXPECT_EQ(layout_error(attributes(10000)), "");
    EXPECT_NE(layout_error(attributes(10001))
                  .find("t.toml:1: attributes: 10001 attributes: at "
                        "most 10000"),
              std::string::npos);
}
