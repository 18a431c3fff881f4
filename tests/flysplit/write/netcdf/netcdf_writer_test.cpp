// flysplit --format netcdf end to end: the file read back by independent readers (ncdump,
// Python's netCDF4 and xarray) against the CSV tables of the same run and values computed
// here, checked against the CF and ACDD rules it uses, and put in place atomically.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const char* kPython = "/usr/bin/python3";

RunResult flysplit(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

RunResult script(const ScratchDir& dir, const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), std::string(FT_SOURCE_DIR) + "/tests/netcdf/" + name);
    return run_program(kPython, dir.path(), "", {}, args);
}

// ncdump's output with every run of blanks and line ends as one blank (it wraps lines).
RunResult ncdump(const ScratchDir& dir, std::vector<std::string> args) {
    RunResult r = run_program("/usr/bin/ncdump", dir.path(), "", {}, args);
    std::string flat;
    for (char c : r.out) {
        bool blank = c == ' ' || c == '\t' || c == '\n';
        if (!blank) {
            flat += c;
        } else if (!flat.empty() && flat.back() != ' ') {
            flat += ' ';
        }
    }
    r.out = flat;
    return r;
}

// A flight: a navigation array that carries the position, a met array without time fields
// of its own (its rows take the latest time) and a status word, a weather array timed
// between the navigation rows, across the end of 2024 and a 2400 midnight.
const char* kFlightLayout = R"([attributes]
title = "Test flight"
summary = "A small flight for the tests"
keywords = "air temperature"
institution = "Nowhere"
version = 3

[position]
array = "nav"
latitude = "lat"
longitude = "lon"
altitude = "alt"

[7]
name = "nav"
time = { year = 1, day = 2, hhmm = 3, seconds = 4 }
columns = [{ name = "lat", units = "degrees_north" }, { name = "lon", units = "degrees_east" }, { name = "alt", units = "m" }]

[8]
name = "met"
columns = [{ name = "air_t", units = "degC", long_name = "air temperature", standard_name = "air_temperature", cell_methods = "time: mean" }, "w", { name = "rh", units = "percent" }]
status = { positions = [2], bits = 3, bit_names = ["heater_on", "pump", "valve"] }

[9]
name = "wx"
time = { year = 1, day = 2, hhmm = 3, seconds = 4 }
columns = [{ name = "p", units = "hPa" }]
)";

const char* kFlightInput =
    "8,1,2,3\n"                          // 1: no time yet: in the CSV only
    "7,2024,366,2359,0,50,10,100\n"      // 2: t0 = 2024-12-31T23:59:00Z
    "8,20.5,5,-6999\n"                   // 3: t0
    "8,6999,1,40\n"                      // 4: t0 again
    "9,2024,366,2359,5,1000\n"           // 5: t0 + 5
    "7,2024,366,2359,10,51,12,200\n"     // 6: t0 + 10
    "bad\n"                              // 7: rejected
    "8,21,7,41\n"                        // 8: t0 + 10
    "9,2024,366,2359,15,1001\n"          // 9: t0 + 15
    "7,2024,366,2359,20,52,-6999,300\n"  // 10: t0 + 20, no longitude
    "9,2024,366,2359,40,1002\n"          // 11: t0 + 40
    "7,2024,366,2400,0,53,20,400\n"      // 12: t0 + 60 = 2025-01-01T00:00:00Z
    "8,22,0,6999\n"                      // 13: t0 + 60
    "9,2025,1,1,0,1003\n"                // 14: t0 + 120, after the position's span
    "9,2024,366,2358,0,999\n";           // 15: t0 - 60, before it (time going backwards)

// What the readers must find beyond the CSV's values. Positions are interpolated here by
// hand: wx at t0 + 5 lies halfway between the nav rows at t0 and t0 + 10, and so on.
const char* kFlightChecks = R"({
  "arrays": ["nav", "met", "wx"],
  "raw": {
    "met_air_t": [20.5, -6999, 21, 22],
    "met_rh": [-6999, 40, 41, -6999],
    "met_air_t_qc": [1, 4, 1, 1],
    "met_air_t_qc_sentinel": [1, 4, 1, 1],
    "met_rh_qc": [9, 1, 1, 4],
    "met_w_qc_sentinel": [1, 1, 1, 1],
    "met_w": [5, 1, 7, 0],
    "nav_lon": [10, 12, -6999, 20]
  },
  "decoded": {
    "met_air_t": [20.5, null, 21, 22],
    "met_rh": [null, 40, 41, null],
    "met_latitude": [50, 50, 51, 53],
    "met_longitude": [10, 10, 12, 20],
    "met_altitude": [100, 100, 200, 400],
    "wx_latitude": [50.5, 51.5, 52.5, null, null],
    "wx_longitude": [11, null, null, null, null],
    "wx_altitude": [150, 250, 350, null, null],
    "nav_latitude": [50, 51, 52, 53],
    "nav_longitude": [10, 12, null, 20]
  },
  "attributes": {
    "": {"Conventions": "CF-1.11 ACDD-1.3", "featureType": "trajectory",
         "title": "Test flight", "version": 3, "lines_read": 15, "rows": 14,
         "rejected_bad_data": 1, "rejected_unknown_id": 0, "time_backwards": 1,
         "time_coverage_start": "2024-12-31T23:58:00Z",
         "time_coverage_end": "2025-01-01T00:01:00Z"},
    "met_w": {"flag_masks": [1, 2, 4], "flag_meanings": "heater_on pump valve",
              "_FillValue": -6999, "missing_value": null},
    "met_air_t": {"units": "degC", "standard_name": "air_temperature",
                  "long_name": "air temperature", "cell_methods": "time: mean",
                  "_FillValue": -6999.0, "missing_value": null,
                  "coordinates": "met_latitude met_longitude met_altitude",
                  "ancillary_variables": "met_air_t_qc met_air_t_qc_sentinel"},
    "met_air_t_qc": {"standard_name": "aggregate_quality_flag", "_FillValue": null,
                     "flag_values": [1, 2, 3, 4, 9],
                     "flag_meanings": "GOOD UNKNOWN SUSPECT FAIL MISSING"},
    "met_air_t_qc_sentinel": {"standard_name": null, "missing_sentinel": -6999.0,
                              "over_range_sentinels": 6999.0},
    "time_nav": {"units": "seconds since 1970-01-01 00:00:00", "calendar": "standard",
                 "standard_name": "time", "axis": "T", "comment": null},
    "nav_latitude": {"standard_name": "latitude", "units": "degrees_north"}
  },
  "absent": ["met_w_b0", "latitude"],
  "log": [[7, "bad_data", "bad"], [15, "time_backwards", "9,2024,366,2358,0,999"]]
})";

const char* kStationLayout = R"([attributes]
title = "Test station"
summary = "A fixed station"
keywords = "air pressure"

[position]
latitude = 78.92
longitude = 11.93
altitude = 8

[3]
name = "st"
time = { year = 1, day = 2, hhmm = 3 }
columns = [{ name = "p", units = "hPa", standard_name = "air_pressure" }]
)";

const char* kStationChecks = R"({
  "arrays": ["st"],
  "decoded": {"latitude": [78.92], "longitude": [11.93], "altitude": [8]},
  "attributes": {
    "": {"featureType": "timeSeries", "rows": 3},
    "st_p": {"coordinates": "latitude longitude altitude", "units": "hPa"},
    "latitude": {"standard_name": "latitude", "units": "degrees_north"}
  }
})";

void write_case(const ScratchDir& dir, const char* layout, const char* input, const char* checks) {
    write_file(dir / "layout.toml", layout);
    write_file(dir / "in.dat", input);
    write_file(dir / "checks.json", checks);
}

}  // namespace

TEST(FlysplitNetcdf, FlightReadBackEqualsTheCsvAndTheHandComputedPosition) {
    ScratchDir dir("nc_flight");
    write_case(dir, kFlightLayout, kFlightInput, kFlightChecks);
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", "csv,netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("netCDF: ./in.nc"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("time_met does not increase strictly at 1 rows"), std::string::npos);
    EXPECT_NE(r.out.find("1 rows of array met have no time and are left out"), std::string::npos);
    RunResult back = script(dir, "read_back.py", {".", "in", "checks.json"});
    EXPECT_EQ(back.exit_status, 0) << back.err << back.out;
    RunResult cf = script(dir, "cf_check.py", {"in.nc"});
    EXPECT_EQ(cf.exit_status, 0) << cf.err << cf.out;
}

TEST(FlysplitNetcdf, NcdumpSeesSentinelsApartInFlagsAndTimesAcrossTheYear) {
    ScratchDir dir("nc_ncdump");
    write_case(dir, kFlightLayout, kFlightInput, kFlightChecks);
    ASSERT_EQ(
        flysplit(dir, {"--layout", "layout.toml", "--format", "netcdf", "in.dat"}).exit_status, 0);
    RunResult values = ncdump(dir, {"-v", "met_air_t,met_rh", "in.nc"});
    ASSERT_EQ(values.exit_status, 0) << values.err;
    // Both sentinels are the fill value (shown as _); their flags keep them apart.
    EXPECT_NE(values.out.find("met_air_t = 20.5, _, 21, 22 ;"), std::string::npos) << values.out;
    EXPECT_NE(values.out.find("met_rh = _, 40, 41, _ ;"), std::string::npos) << values.out;
    RunResult flags = ncdump(dir, {"-v", "met_rh_qc_sentinel", "in.nc"});
    EXPECT_NE(flags.out.find("met_rh_qc_sentinel = 9, 1, 1, 4 ;"), std::string::npos) << flags.out;
    RunResult times = ncdump(dir, {"-t", "-v", "time_nav", "in.nc"});
    EXPECT_NE(times.out.find("time_nav = \"2024-12-31 23:59\", \"2024-12-31 23:59:10\", "
                             "\"2024-12-31 23:59:20\", \"2025-01-01\" ;"),
              std::string::npos)
        << times.out;
    RunResult header = ncdump(dir, {"-h", "in.nc"});
    EXPECT_NE(header.out.find("time_nav = UNLIMITED"), std::string::npos) << header.out;
    EXPECT_NE(header.out.find("log = UNLIMITED ; // (2 currently)"), std::string::npos);
    // Chunked along time and deflated with shuffle.
    RunResult storage = ncdump(dir, {"-h", "-s", "in.nc"});
    EXPECT_NE(storage.out.find("met_air_t:_Shuffle = \"true\""), std::string::npos);
    EXPECT_NE(storage.out.find("met_air_t:_DeflateLevel = 1"), std::string::npos);
}

TEST(FlysplitNetcdf, StationHasAFixedPosition) {
    ScratchDir dir("nc_station");
    write_case(dir, kStationLayout,
               "3,2024,60,1200,1013.5\n3,2024,60,1300,1012\n3,2024,60,1400,-6999\n",
               kStationChecks);
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", "csv,netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    RunResult back = script(dir, "read_back.py", {".", "in", "checks.json"});
    EXPECT_EQ(back.exit_status, 0) << back.err << back.out;
    RunResult cf = script(dir, "cf_check.py", {"in.nc"});
    EXPECT_EQ(cf.exit_status, 0) << cf.err << cf.out;
}

TEST(FlysplitNetcdf, NetcdfAloneWritesNoTablesButTheLog) {
    ScratchDir dir("nc_alone");
    write_case(dir, kStationLayout, "3,2024,60,1200,1\nx\n", "{}");
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", "netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(file_exists(dir / "in.nc"));
    EXPECT_TRUE(file_exists(dir / "in_log.csv"));
    EXPECT_FALSE(file_exists(dir / "in_st.csv"));
    r = flysplit(dir, {"--layout", "layout.toml", "--stem", "c", "in.dat"});
    EXPECT_TRUE(file_exists(dir / "c_st.csv"));
    EXPECT_FALSE(file_exists(dir / "c.nc"));
}

TEST(FlysplitNetcdf, FailedRunLeavesNoFileAndAnEarlierOneUntouched) {
    ScratchDir dir("nc_failed");
    write_case(dir, kStationLayout, "3,2024,60,1200,1\n", "{}");
    std::vector<std::string> args = {"--layout", "layout.toml", "--format", "netcdf", "in.dat"};
    ASSERT_EQ(flysplit(dir, args).exit_status, 0);
    const std::string before = read_file(dir / "in.nc");
    // The log cannot be put in place: the run fails after the netCDF file is complete.
    fs::remove(dir / "in_log.csv");
    fs::create_directory(dir / "in_log.csv");
    write_file(dir / "in.dat", "3,2024,61,1200,2\n");
    RunResult r = flysplit(dir, args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("in_log.csv: is a folder"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / "in.nc"), before);
    // A first run that fails leaves no file, and no temporary file either.
    args[args.size() - 1] = "--stem";
    args.insert(args.end(), {"fresh", "in.dat"});
    fs::create_directory(dir / "fresh_log.csv");
    EXPECT_EQ(flysplit(dir, args).exit_status, 1);
    EXPECT_FALSE(file_exists(dir / "fresh.nc"));
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".fresh"), std::string::npos) << e.path();
        EXPECT_EQ(e.path().filename().string().find(".in.nc"), std::string::npos) << e.path();
    }
}

TEST(FlysplitNetcdf, UsageErrors) {
    ScratchDir dir("nc_usage");
    write_case(dir, "[1]\ncolumns = [\"a-b\", \"a_b\"]\n", "1,2,3\n", "{}");
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", "netcdf", "in.dat"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("layout.toml: two columns make the netCDF variable v1_a_b"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(file_exists(dir / "in.nc"));
    // An unknown name is refused with the list of the registered formats; --look is no
    // format of its own.
    for (const char* format : {"nc", "csv,", "csv;netcdf", "", "look", "csv,look"}) {
        r = flysplit(dir, {"--layout", "layout.toml", "--format", format, "in.dat"});
        EXPECT_EQ(r.exit_status, 2) << format;
        EXPECT_NE(r.err.find("': the formats are csv, netcdf (one or more, joined by commas)"),
                  std::string::npos)
            << r.err;
    }
}
