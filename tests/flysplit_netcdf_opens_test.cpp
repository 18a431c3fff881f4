// Every netCDF file flysplit writes opens in netCDF4 and xarray (tests/netcdf/opens.py):
// the real logger files, the examples and table files of each kind, bytes that are no
// UTF-8 among them; and text that is no UTF-8 written with U+FFFD.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flysplit/text/printable_text.hpp"
#include "support/real_data.hpp"
#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

RunResult run_flysplit(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

RunResult python(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program("/usr/bin/python3", dir.path(), "", {}, args);
}

RunResult opens(const ScratchDir& dir, const std::vector<std::string>& files) {
    std::vector<std::string> args{std::string(FT_SOURCE_DIR) + "/tests/netcdf/opens.py"};
    args.insert(args.end(), files.begin(), files.end());
    return python(dir, args);
}

const char* kEnv = "\"TOA5\",\"ST1\",\"CR1000X\",\"4321\",\"CR1000X.Std.04\",\"p.CR1X\",\"777\",";

// A table file of table "met" with `header` (names, units, processing) and `rows`.
std::string toa5(const std::vector<std::string>& header, const std::vector<std::string>& rows) {
    std::string out = std::string(kEnv) + "\"met\"\r\n";
    for (const std::string& l : header) out += l + "\r\n";
    for (const std::string& l : rows) out += l + "\r\n";
    return out;
}

const std::vector<std::string> kOneField = {"\"TIMESTAMP\",\"RECORD\",\"x\"",
                                            "\"TS\",\"RN\",\"mV\"", "\"\",\"\",\"Avg\""};

}  // namespace

TEST(FlysplitNetcdfOpens, Utf8Repair) {
    struct Case {
        std::string in, out;
    };
    const std::string r = "\xef\xbf\xbd";
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xa7",
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xa7"},
        {"ok\xffx", "ok" + r + "x"},          // a byte that starts nothing
        {"\xc3", r},                          // cut short at the end
        {"\xe2\x82x", r + r + "x"},           // cut short inside
        {"\xc0\xaf", r + r},                  // overlong
        {"\xed\xa0\x80", r + r + r},          // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\x80"
         "a",
         r + "a"},  // a lone continuation byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flysplit::valid_utf8(c.in), c.out) << c.in;
        EXPECT_EQ(flysplit::is_utf8(c.in), c.in == c.out) << c.in;
    }
}

// A text column and an environment line with bytes that are no UTF-8: both readers open
// the file, the values read with U+FFFD in their place, and the summary counts them.
TEST(FlysplitNetcdfOpens, TextThatIsNoUtf8IsWrittenWithReplacements) {
    ScratchDir dir("nc_utf8");
    std::string file =
        toa5({"\"TIMESTAMP\",\"RECORD\",\"note\"", "\"TS\",\"RN\",\"\"", "\"\",\"\",\"Smp\""},
             {"\"2024-03-01 00:15:00\",1,\"ok\xffx\"",
              "\"2024-03-01 00:30:00\",2,\"\xc3\xa9t\xc3\"", "\"2024-03-01 00:45:00\",3,\"fine\""});
    file.replace(file.find("ST1"), 3,
                 "S\xfe"
                 "1");
    write_file(dir / "t.dat", file);
    RunResult r = run_flysplit(dir, {"--format", "netcdf", "-o", "out", "t.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("netCDF: 2 texts of array met are no UTF-8: bytes that start no "
                         "character are written as U+FFFD"),
              std::string::npos)
        << r.out;
    RunResult o = opens(dir, {"out/t.nc"});
    EXPECT_EQ(o.exit_status, 0) << o.err;
    RunResult values = python(dir, {"-c",
                                    "import xarray as xr\n"
                                    "ds = xr.open_dataset('out/t.nc')\n"
                                    "print(ascii([str(v) for v in ds['met_note'].values]), "
                                    "ascii(ds.attrs['logger_station']))"});
    EXPECT_EQ(values.out, "['ok\\ufffdx', '\\xe9t\\ufffd', 'fine'] 'S\\ufffd1'\n") << values.err;
}

// The real files and the examples: every netCDF file of theirs opens.
TEST(FlysplitNetcdfOpens, RealFilesAndExamples) {
    if (real_data_missing()) GTEST_SKIP() << "real data missing: " << kRealData;
    ScratchDir dir("nc_opens_real");
    std::vector<std::string> made;
    std::vector<fs::path> inputs;
    for (const fs::path& folder : {kRealData, kRealData / "tob"}) {
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            // The binary table files themselves are no input of flysplit; their
            // conversions (TOA5_*) are.
            if (e.path().extension() == ".dat" && name.rfind("TOB", 0) != 0) {
                inputs.push_back(e.path());
            }
        }
    }
    ASSERT_GE(inputs.size(), 8u);
    for (const fs::path& in : inputs) {
        RunResult r = run_flysplit(dir, {"-q", "--format", "netcdf", "-o", "out", in.string()});
        EXPECT_EQ(r.exit_status, 0) << in << ": " << r.err;
        made.push_back("out/" + in.stem().string() + ".nc");
    }
    const fs::path station = fs::path(FT_SOURCE_DIR) / "examples" / "station";
    RunResult r = run_flysplit(
        dir, {"-q", "--format", "netcdf", "-o", "out", "--layout",
              (station / "station.toml").string(), (station / "STATION.DAT").string()});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    made.push_back("out/STATION.nc");
    RunResult o = opens(dir, made);
    EXPECT_EQ(o.exit_status, 0) << o.err;
}

// Table files of each kind: header variants, text and time-of-extreme columns, missing
// values, faults that the log records, and the rows of each.
TEST(FlysplitNetcdfOpens, TableFiles) {
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"commas inside quoted names, empty and UTF-8 units",
         toa5({"\"TIMESTAMP\",\"RECORD\",\"Teros(1,1)\",\"Rn\",\"T\"",
               "\"TS\",\"RN\",\"\",\"W/m\xc2\xb2\",\"\xc2\xb0"
               "C\"",
               "\"\",\"\",\"Smp\",\"Avg\",\"Avg\""},
              {"\"2024-03-01 00:15:00\",5,0.25,412.5,-3.5"})},
        {"text columns with spaces, commas, quotes and NAN",
         toa5({"\"TIMESTAMP\",\"RECORD\",\"site\",\"v\"", "\"TS\",\"RN\",\"\",\"V\"",
               "\"\",\"\",\"Smp\",\"Smp\""},
              {"\"2024-03-01 00:15:00\",5,\"North field\",1",
               "\"2024-03-01 00:30:00\",6,\"a, \"\"b\"\"\",2",
               "\"2024-03-01 00:45:00\",7,\"NAN\",\"NAN\""})},
        {"time-of-extreme columns",
         toa5({"\"TIMESTAMP\",\"RECORD\",\"WS_Max\",\"WS_TMx\"", "\"TS\",\"RN\",\"m/s\",\"m/s\"",
               "\"\",\"\",\"Max\",\"TMx\""},
              {"\"2024-03-02 00:00:00\",1,7.5,\"2024-03-01 13:42:10\"",
               "\"2024-03-03 00:00:00\",2,\"NAN\",\"NAN\""})},
        {"fractional seconds, INF", toa5(kOneField, {"\"2012-06-07 12:45:00.05\",1,1",
                                                     "\"2012-06-07 12:45:00.1\",2,\"INF\""})},
        {"no RECORD field", toa5({"\"TIMESTAMP\",\"x\"", "\"TS\",\"mm\"", "\"\",\"Tot\""},
                                 {"\"2024-03-01 00:15:00\",0.2"})},
        {"records missing, repeated, a clock reset, time going back",
         toa5(kOneField, {"\"2024-03-01 00:15:00\",10,1", "\"2024-03-01 01:00:00\",13,2",
                          "\"2024-03-01 00:15:00\",10,1", "\"2024-03-01 00:00:00\",0,2",
                          "\"2024-02-01 00:30:00\",1,2"})},
        {"bad lines only", toa5(kOneField, {"\"2024-13-01 00:15:00\",10,1", "\"x\",11"})},
        {"no rows", toa5(kOneField, {})},
        {"bytes that are no UTF-8 in names, units and values",
         toa5({"\"TIMESTAMP\",\"RECORD\",\"a\xff\",\"t\"", "\"TS\",\"RN\",\"deg\xfe\",\"\"",
               "\"\",\"\",\"Smp\xc3\",\"Smp\""},
              {"\"2024-03-01 00:15:00\",1,1,\"\xe2\x82\""})},
    };
    ScratchDir dir("nc_opens_tables");
    std::vector<std::string> made;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string stem = "t" + std::to_string(i);
        write_file(dir / (stem + ".dat"), cases[i].file);
        RunResult r = run_flysplit(dir, {"-q", "--format", "netcdf", "-o", "out", stem + ".dat"});
        EXPECT_EQ(r.exit_status, 0) << cases[i].what << ": " << r.err;
        made.push_back("out/" + stem + ".nc");
    }
    RunResult o = opens(dir, made);
    EXPECT_EQ(o.exit_status, 0) << o.err;
}
