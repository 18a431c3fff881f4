// flysplit --format netcdf on a binary table file: each field type's variable of the type
// that fits, a fill value no value of the field takes, and values read back (netCDF4 and
// xarray) equal to the CSV table of the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/tob_writer.hpp"

using namespace testsupport;

namespace {

RunResult flysplit(const ScratchDir& dir, std::vector<std::string> args) {
    return run_program(built_program("flysplit/flysplit"), dir.path(), "", {}, args);
}

RunResult read_back(const ScratchDir& dir) {
    return run_program(
        "/usr/bin/python3", dir.path(), "", {},
        {std::string(FT_SOURCE_DIR) + "/tests/netcdf/read_back.py", ".", "in", "checks.json"});
}

const std::vector<TobField> kFields = {
    {"SECONDS", "ULONG"}, {"NANOSECONDS", "ULONG"}, {"RECORD", "ULONG"},
    {"f4", "IEEE4"},      {"f8", "IEEE8"},          {"fp", "FP2"},
    {"ub", "BYTE"},       {"sb", "INT1"},           {"us", "USHORT"},
    {"ss", "SHORT"},      {"u2", "UINT2"},          {"i2", "INT2"},
    {"ul", "ULONG"},      {"sl", "LONG"},           {"u4", "UINT4"},
    {"i4", "INT4"},       {"b1", "BOOL"},           {"b2", "BOOL2"},
    {"b4", "BOOL4"},
};

// One record: the time (seconds since 1990), its number, then each field's bits.
struct Bits {
    std::uint32_t f4;
    std::uint64_t f8;
    std::uint16_t fp;
    std::uint8_t ub, sb;
    std::uint16_t us, ss, u2, i2;
    std::uint32_t ul, sl, u4, i4;
    std::uint8_t b1;
    std::uint16_t b2;
    std::uint32_t b4;
};

std::string record(std::uint32_t n, const Bits& b) {
    std::string out;
    put_le(out, 1100000000 + n, 4);
    put_le(out, 0, 4);
    put_le(out, n, 4);
    put_le(out, b.f4, 4);
    put_le(out, b.f8, 8);
    put_be(out, b.fp, 2);
    put_le(out, b.ub, 1);
    put_le(out, b.sb, 1);
    put_le(out, b.us, 2);
    put_le(out, b.ss, 2);
    put_be(out, b.u2, 2);
    put_be(out, b.i2, 2);
    put_le(out, b.ul, 4);
    put_le(out, b.sl, 4);
    put_be(out, b.u4, 4);
    put_be(out, b.i4, 4);
    put_le(out, b.b1, 1);
    put_le(out, b.b2, 2);
    put_le(out, b.b4, 4);
    return out;
}

// The ends of every integer type, among them the values readers take for a type's default
// fill (-127, -32767, 65535, -2147483647, 4294967295); -6999 and 6999 in the third.
std::string input() {
    return tob1_header(kFields) +
           record(1, {0x3EDBC1E6, 0x3FB999999999999A, 0x601F, 255, 0x81, 65535, 0x8001, 65535,
                      0x8001, 4294967295, 0x80000001, 4294967295, 0x80000001, 0xFF, 0x0100, 0}) +
           record(2, {0x7FC00000, 0xC05EDD2F1A9FBE77, 0x9FFE, 0, 127, 0, 32767, 0, 32767, 0,
                      0x7FFFFFFF, 0, 0x7FFFFFFF, 0, 0, 0x00800000}) +
           record(3, {0xC5DAB800, 0, 0, 1, 1, 1, 1, 1, static_cast<std::uint16_t>(-6999), 6999, 1,
                      1, 1, 0xFF, 1, 1});
}

}  // namespace

TEST(FlysplitNetcdfTypes, EachFieldTypeKeepsItsTypeWithAFillNoValueTakes) {
    ScratchDir dir("nc_types");
    write_file(dir / "in.dat", input());
    write_file(dir / "checks.json", R"({
  "arrays": ["tb"],
  "types": {"tb_record": "i8", "tb_f4": "f4", "tb_f8": "f8", "tb_fp": "f4",
            "tb_ub": "i2", "tb_sb": "i2", "tb_us": "i4", "tb_ss": "i4", "tb_u2": "i4",
            "tb_i2": "i4", "tb_ul": "i8", "tb_sl": "i8", "tb_u4": "i8", "tb_i4": "i8",
            "tb_b1": "i1", "tb_b2": "i1", "tb_b4": "i1"},
  "unmasked": ["tb_record", "tb_ub", "tb_sb", "tb_us", "tb_ss", "tb_u2", "tb_i2", "tb_ul",
               "tb_sl", "tb_u4", "tb_i4", "tb_b1", "tb_b2", "tb_b4"],
  "raw": {"tb_i2": [-32767, 32767, -6999], "tb_u4": [4294967295, 0, 1],
          "tb_b2": [-1, 0, -1]},
  "decoded": {"tb_fp": [0.03099999949336052, null, 0.0]},
  "attributes": {"tb_i4": {"_FillValue": -9223372036854775806}, "tb_ss": {"_FillValue": -2147483647},
                 "tb_b1": {"_FillValue": -127}, "tb_ul": {"_FillValue": -9223372036854775806}}
})");
    RunResult r = flysplit(dir, {"--format", "csv,netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    RunResult back = read_back(dir);
    EXPECT_EQ(back.exit_status, 0) << back.err << back.out;
}

// The first sentinel is the fill where the field's own type holds it; a value equal to any
// sentinel is the fill.
TEST(FlysplitNetcdfTypes, TheFirstSentinelIsTheFillWhereTheTypeHoldsIt) {
    ScratchDir dir("nc_types_sentinels");
    write_file(dir / "in.dat", input());
    write_file(dir / "layout.toml", "[tb]\nsentinels = [-6999, 6999]\n");
    write_file(dir / "checks.json", R"({
  "arrays": ["tb"],
  "types": {"tb_record": "i8", "tb_f4": "f4", "tb_ub": "i2", "tb_sb": "i2", "tb_us": "i4",
            "tb_ss": "i2", "tb_u2": "i4", "tb_i2": "i2", "tb_ul": "i8", "tb_sl": "i4",
            "tb_u4": "i8", "tb_i4": "i4", "tb_b1": "i1"},
  "raw": {"tb_i2": [-32767, 32767, -6999], "tb_ul": [4294967295, 0, -6999]},
  "decoded": {"tb_i2": [-32767, 32767, null], "tb_ul": [4294967295, 0, null],
              "tb_f4": [0.42921370267868042, null, null]},
  "attributes": {"tb_f4": {"_FillValue": -6999}, "tb_i2": {"_FillValue": -6999},
                 "tb_u2": {"_FillValue": -6999}, "tb_b1": {"_FillValue": -127}}
})");
    RunResult r = flysplit(dir, {"--layout", "layout.toml", "--format", "csv,netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    RunResult back = read_back(dir);
    EXPECT_EQ(back.exit_status, 0) << back.err << back.out;
}
