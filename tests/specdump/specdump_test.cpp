// End-to-end runs of specdump in scratch folders: small spb files, the dialogue on
// standard input, ./len copied in (or replaced), and the console, the dump file and the
// point-count file compared byte for byte with texts worked out by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const fs::path kSpecdump = built_program("specdump/specdump");
const fs::path kLen = built_program("tools/len");

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The spb file: the values as little-endian 8-byte reals, then `tail` extra bytes.
std::string spb(const std::vector<double>& values, const std::string& tail = "") {
    // Each double's bit pattern is laid out least significant byte first by shifting. The file is
    // then little-endian whatever the host byte order.
    std::string bytes(values.size() * 8, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    return bytes + tail;
}

// `text` right-justified in `width` columns (the digits themselves are written by hand).
std::string r(const std::string& text, std::size_t width) {
    // A text wider than the field is returned whole, not cut, so an overlong value still shows in
    // a mismatch.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
// Free-field items: an integer in 12 columns, a real in 25.
std::string I(const std::string& digits) {
    return r(digits, 12);
}
std::string R(const std::string& text) {
    return r(text, 25);
}

const std::string kBlank16(16, ' ');
const std::string kBlank8(8, ' ');

std::string echo(const std::string& name) {
    // The name is padded with blanks to 80 columns. For "abc042.spb" that is 15 + 10 + 70 = 95
    // characters, or 97 with CR LF.
    return "specdump: file=" + name + std::string(80 - name.size(), ' ');
}
std::string bytes_line(const std::string& count) {
    return "Number of bytes in spb file=" + I(count);
}
// (2X,I5,F15.3) lines of the four header values.
std::vector<std::string> header(const std::string& x1, const std::string& x2, const std::string& x3,
                                const std::string& x4) {
    // Each line is 2 blanks, the index 1 to 4 in 5 columns, and the value in 15.
    return {"  " + r("1", 5) + r(x1, 15), "  " + r("2", 5) + r(x2, 15),
            "  " + r("3", 5) + r(x3, 15), "  " + r("4", 5) + r(x4, 15)};
}
std::string layout(const std::string& nparam, const std::string& npoints) {
    return " Nparam, Npoints: " + I(nparam) + I(npoints);
}
// The three console lines of one spectrum.
std::vector<std::string> spectrum(const std::string& k, const std::string& stamp,
                                  const std::string& p2, const std::string& p3,
                                  const std::string& p4) {
    // The console shows the time stamp and parameters 2 to 4, then a line of 8 blanks. The stamp
    // is parameter 1 divided by 1000: 1500.0 shows as 1.5.
    return {" Time Stamp: " + I(k) + R(stamp), " Test: " + R(p2) + R(p3) + R(p4), kBlank8};
}
// (1X,I5,1X,F20.5,6F9.3): the parameter line of a dumped spectrum; p holds parameters
// 2 to 7 as F9.3 texts.
std::string param_line(const std::string& l, const std::string& stamp,
                       const std::vector<std::string>& p) {
    // 1 + 5 + 1 + 20 + 6 × 9 = 81 columns. Parameters past Nparam are passed as "0.000".
    std::string s = " " + r(l, 5) + " " + r(stamp, 20);
    for (const auto& v : p) s += r(v, 9);
    return s;
}
// (2X,5F15.3): one point line.
std::string points_line(const std::vector<std::string>& v) {
    // 2 blanks and 15 columns per point, with at most five points to a line in the dumps built
    // here.
    std::string s = "  ";
    for (const auto& t : v) s += r(t, 15);
    return s;
}
// The six F9.3 texts of a spectrum whose only parameter is its time stamp.
const std::vector<std::string> kZeros6(6, "0.000");

std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// How ./len is provided in the scratch folder.
enum class Len { built, script, missing, not_executable };

// One end-to-end run. Designated initializers must follow this member order, and the defaults
// describe a plain run with the built len and a good file.
struct Case {
    const char* name;
    std::string spb;                         // content of the spb file
    std::string spb_name = "abc042.spb";     // its name on disk
    std::string name_file = "abc042.spb\n";  // content of the name file
    Len len = Len::built;
    std::string len_script = {};  // body of ./len when len == Len::script
    bool stale_files = false;     // leave an earlier run's files behind first
    std::vector<std::string> console;
    std::optional<std::string> dump = std::nullopt;  // nullopt: the file is not created
    std::optional<std::string> points = std::nullopt;
    int exit_status = 0;
    // The output files are zor_<tag>.data and NP<tag>.data. The test does not derive the tag;
    // every case here sets it to the three characters before ".spb".
    std::string tag = "042";
};

// gtest prints a failing parameter with this, instead of the bytes of every member.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Two CR LF lines, longer than some expected outputs. A run that only overwrote in place would
// leave their tail behind.
const std::string kStale = "an earlier run's line\r\nand another\r\n";

// Nparam 4, Npoints 6, two whole spectra: 32 + 8 * 2 * 10 = 192 bytes, S = (188/10)/8 = 2.
const std::vector<double> kTwoSpectra = {
    11.5,   22.25, 4,     6,                                            // header
    1500.0, 2.5,   -3.25, 4.0,  1.0,   2.0,   3.0,  4.0,  5.0,  6.5,    // spectrum 1
    2000.0, 7.75,  8.0,   -9.5, 10.25, -11.0, 12.0, 13.0, 14.0, 15.0};  // spectrum 2

// The console after the three dialogue lines. Spectrum 1's fourth parameter, 1.0, is not shown,
// since only parameters 2 to 4 are listed.
const std::vector<std::string> kTwoSpectraConsole =
    cat({header("11.500", "22.250", "4.000", "6.000"),
         {layout("4", "6"), kBlank16},
         spectrum("1", "1.5", "2.5", "-3.25", "4"),
         spectrum("2", "2", "7.75", "8", "-9.5"),
         {kBlank8, "error code=" + I("0")}});

// Each spectrum's six points go out as a line of five and a line of one. Parameters 5 to 7 lie
// past Nparam 4 and are written as 0.000.
const std::string kTwoSpectraDump = crlf(
    {param_line("1", "1.50000", {"2.500", "-3.250", "4.000", "0.000", "0.000", "0.000"}),
     points_line({"1.000", "2.000", "3.000", "4.000", "5.000"}), points_line({"6.500"}),
     param_line("2", "2.00000", {"7.750", "8.000", "-9.500", "0.000", "0.000", "0.000"}),
     points_line({"10.250", "-11.000", "12.000", "13.000", "14.000"}), points_line({"15.000"})});

// Nparam 2, Npoints 3, the second time stamp zero: 152 bytes, S = (148/5)/8 = 3.
std::vector<double> zero_stamp(double zero) {
    // 19 values, or 152 bytes. Spectrum 2's time stamp is `zero`, so spectrum 3 (stamp 3000.0) is
    // never listed, though S counts it.
    return {0.5, -1.0, 2, 3, 1000.0, 1.0, 1, 2, 3, zero, 5, 6, 7, 8, 3000.0, 9, 10, 11, 12};
}
// Only spectrum 1 is listed, although S = 3.
const std::vector<std::string> kZeroStampConsole =
    cat({{echo("abc042.spb"), bytes_line("152"), I("0")},
         header("0.500", "-1.000", "2.000", "3.000"),
         {layout("2", "3"), kBlank16},
         spectrum("1", "1", "1", "0", "0"),
         {kBlank8, "error code=" + I("0")}});
const std::string kZeroStampDump =
    crlf({param_line("1", "1.00000", {"1.000", "0.000", "0.000", "0.000", "0.000", "0.000"}),
          points_line({"1.000", "2.000", "3.000"})});

// Nparam 2, Npoints 10: two whole spectra and `extra` values of a third.
std::vector<double> twelve_block(int extra) {
    // Spectrum k (k = 1 to 3) has stamp 1000k, parameter 2 of k - 0.5 and points 10(k-1)+1 to 10k.
    // The third block is cut to `extra` values, so the file holds 8 × (28 + extra) bytes: 296 for
    // 9 and 288 for 8.
    std::vector<double> v = {0, 0, 2, 10};
    for (int k = 1; k <= 3; ++k) {
        std::vector<double> block = {1000.0 * k, k - 0.5};
        for (int i = 1; i <= 10; ++i) block.push_back(10 * (k - 1) + i);
        block.resize(k < 3 ? 12 : static_cast<std::size_t>(extra));
        v.insert(v.end(), block.begin(), block.end());
    }
    return v;
}

std::vector<Case> cases() {
    // Cases are listed in run order. Each sets only the members that differ from the Case
    // defaults.
    std::vector<Case> all;

    // All S spectra listed and dumped; only the first value of the name file counts;
    // an earlier run's longer files are replaced.
    all.push_back(
        {.name = "two_whole_spectra",
         .spb = spb(kTwoSpectra),
         .name_file = "abc042.spb other.spb\nthird.spb\n",
         .stale_files = true,
         .console = cat({{echo("abc042.spb"), bytes_line("192"), I("0")}, kTwoSpectraConsole}),
         .dump = kTwoSpectraDump,
         .points = crlf({"    6    8"})});

    // Bytes after the last whole value are never read: 195 bytes read as 192, S = 2.
    all.push_back(
        {.name = "trailing_bytes",
         .spb = spb(kTwoSpectra, "xyz"),
         .console = cat({{echo("abc042.spb"), bytes_line("195"), I("0")}, kTwoSpectraConsole}),
         .dump = kTwoSpectraDump,
         .points = crlf({"    6    8"})});

    // The stale files check that a run ending early still replaces longer earlier files.
    all.push_back({.name = "zero_time_stamp_ends_spectra",
                   .spb = spb(zero_stamp(0.0)),
                   .stale_files = true,
                   .console = kZeroStampConsole,
                   .dump = kZeroStampDump,
                   .points = crlf({"    3    8"})});
    // -0.0 compares equal to 0.0, so a negative zero time stamp ends the spectra just as +0.0
    // does.
    all.push_back({.name = "negative_zero_time_stamp_ends_spectra",
                   .spb = spb(zero_stamp(-0.0)),
                   .console = kZeroStampConsole,
                   .dump = kZeroStampDump,
                   .points = crlf({"    3    8"})});

    // A NaN time stamp does not end the spectra. Nparam 2, Npoints 2: 96 bytes, S = 2.
    all.push_back(
        {.name = "nan_time_stamp_is_listed",
         .spb = spb({0, 0, 2, 2, kNaN, 1, 2, 3, 4000.0, 5, 6, 7}),
         .console = cat({{echo("abc042.spb"), bytes_line("96"), I("0")},
                         header("0.000", "0.000", "2.000", "2.000"),
                         {layout("2", "2"), kBlank16},
                         spectrum("1", "nan", "1", "0", "0"),
                         spectrum("2", "4", "5", "0", "0"),
                         {kBlank8, "error code=" + I("0")}}),
         .dump = crlf(
             {param_line("1", "NaN", {"1.000", "0.000", "0.000", "0.000", "0.000", "0.000"}),
              points_line({"2.000", "3.000"}),
              param_line("2", "4.00000", {"5.000", "0.000", "0.000", "0.000", "0.000", "0.000"}),
              points_line({"6.000", "7.000"})}),
         .points = crlf({"    2    8"})});

    // Nparam 1, Npoints 2, three spectra (104 bytes): S = ((104-4)/3)/8 = 4; the fourth
    // reads x(14), past the 13 values, as a zero time stamp.
    all.push_back(
        {.name = "short_file_counts_one_surplus_spectrum",
         .spb = spb({1, 2, 1, 2, 1000.0, 1, 2, 2000.0, 3, 4, 3000.0, 5, 6}),
         .console = cat({{echo("abc042.spb"), bytes_line("104"), I("0")},
                         header("1.000", "2.000", "1.000", "2.000"),
                         {layout("1", "2"), kBlank16},
                         spectrum("1", "1", "0", "0", "0"),
                         spectrum("2", "2", "0", "0", "0"),
                         spectrum("3", "3", "0", "0", "0"),
                         {kBlank8, "error code=" + I("0")}}),
         .dump = crlf({param_line("1", "1.00000", kZeros6), points_line({"1.000", "2.000"}),
                       param_line("2", "2.00000", kZeros6), points_line({"3.000", "4.000"}),
                       param_line("3", "3.00000", kZeros6), points_line({"5.000", "6.000"})}),
         .points = crlf({"    2    8"})});

    // Nparam 2, Npoints 10, 9 values of a third spectrum (296 bytes): S = (292/12)/8 = 3,
    // the third spectrum's last three points read as 0.0.
    const std::vector<std::string> first_two = cat({header("0.000", "0.000", "2.000", "10.000"),
                                                    {layout("2", "10"), kBlank16},
                                                    spectrum("1", "1", "0.5", "0", "0"),
                                                    spectrum("2", "2", "1.5", "0", "0")});
    // Ten points make two full lines of five per spectrum.
    const std::vector<std::string> first_two_dump = {
        param_line("1", "1.00000", {"0.500", "0.000", "0.000", "0.000", "0.000", "0.000"}),
        points_line({"1.000", "2.000", "3.000", "4.000", "5.000"}),
        points_line({"6.000", "7.000", "8.000", "9.000", "10.000"}),
        param_line("2", "2.00000", {"1.500", "0.000", "0.000", "0.000", "0.000", "0.000"}),
        points_line({"11.000", "12.000", "13.000", "14.000", "15.000"}),
        points_line({"16.000", "17.000", "18.000", "19.000", "20.000"})};
    // The third spectrum has its stamp, parameter and points 21 to 27. Its three missing points
    // are written as 0.000.
    all.push_back(
        {.name = "short_last_spectrum_counted",
         .spb = spb(twelve_block(9)),
         .console = cat({{echo("abc042.spb"), bytes_line("296"), I("0")},
                         first_two,
                         spectrum("3", "3", "2.5", "0", "0"),
                         {kBlank8, "error code=" + I("0")}}),
         .dump = crlf(cat(
             {first_two_dump,
              {param_line("3", "3.00000", {"2.500", "0.000", "0.000", "0.000", "0.000", "0.000"}),
               points_line({"21.000", "22.000", "23.000", "24.000", "25.000"}),
               points_line({"26.000", "27.000", "0.000", "0.000", "0.000"})}})),
         .points = crlf({"   10    8"})});
    // With 8 values of the third (288 bytes): S = (284/12)/8 = 2.
    all.push_back({.name = "short_last_spectrum_not_counted",
                   .spb = spb(twelve_block(8)),
                   .console = cat({{echo("abc042.spb"), bytes_line("288"), I("0")},
                                   first_two,
                                   {kBlank8, "error code=" + I("0")}}),
                   .dump = crlf(first_two_dump),
                   .points = crlf({"   10    8"})});

    // Nparam 0: every spectrum listed with time stamp 0.0, the dump file stays empty
    // (emptied, though an earlier run left it full). 112 bytes, S = (108/5)/8 = 2.
    all.push_back({.name = "no_parameters",
                   .spb = spb({0, 0, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                   .stale_files = true,
                   .console = cat({{echo("abc042.spb"), bytes_line("112"), I("0")},
                                   header("0.000", "0.000", "0.000", "5.000"),
                                   {layout("0", "5"), kBlank16},
                                   spectrum("1", "0", "0", "0", "0"),
                                   spectrum("2", "0", "0", "0", "0"),
                                   {kBlank8, "error code=" + I("0")}}),
                   .dump = "",
                   .points = crlf({"    5    8"})});

    // Nparam 3: the Test line shows parameters 2, 3 and 0.0. 72 bytes, S = (68/5)/8 = 1.
    all.push_back({.name = "three_parameters",
                   .spb = spb({0, 0, 3, 2, 5000.0, 6, 7, 8, 9}),
                   .console = cat({{echo("abc042.spb"), bytes_line("72"), I("0")},
                                   header("0.000", "0.000", "3.000", "2.000"),
                                   {layout("3", "2"), kBlank16},
                                   spectrum("1", "5", "6", "7", "0"),
                                   {kBlank8, "error code=" + I("0")}}),
                   .dump = crlf({param_line("1", "5.00000",
                                            {"6.000", "7.000", "0.000", "0.000", "0.000", "0.000"}),
                                 points_line({"8.000", "9.000"})}),
                   .points = crlf({"    2    8"})});

    // Nparam exactly 2147483647, the largest 4-byte integer, is a layout: a block larger
    // than the file leaves no spectrum (S = (188/2147483653)/8 = 0).
    all.push_back({.name = "largest_header_count",
                   .spb = spb({11.5, 22.25, 2147483647.0, 6,  1,  2,  3,  4,  5,  6,  7,  8,
                               9,    10,    11,           12, 13, 14, 15, 16, 17, 18, 19, 20}),
                   .console = cat({{echo("abc042.spb"), bytes_line("192"), I("0")},
                                   header("11.500", "22.250", "2147483647.000", "6.000"),
                                   {layout("2147483647", "6"), kBlank16},
                                   {kBlank8, "error code=" + I("0")}}),
                   .dump = "",
                   .points = crlf({"    6    8"})});

    // Npoints 0: a parameter line and one empty line per spectrum. 96 bytes, S = 2.
    all.push_back(
        {.name = "no_points",
         .spb = spb({0, 0, 4, 0, 1000.0, 1, 2, 3, 2000.0, 4, 5, 6}),
         .console = cat({{echo("abc042.spb"), bytes_line("96"), I("0")},
                         header("0.000", "0.000", "4.000", "0.000"),
                         {layout("4", "0"), kBlank16},
                         spectrum("1", "1", "1", "2", "3"),
                         spectrum("2", "2", "4", "5", "6"),
                         {kBlank8, "error code=" + I("0")}}),
         .dump = crlf(
             {param_line("1", "1.00000", {"1.000", "2.000", "3.000", "0.000", "0.000", "0.000"}),
              "",
              param_line("2", "2.00000", {"4.000", "5.000", "6.000", "0.000", "0.000", "0.000"}),
              ""}),
         .points = crlf({"    0    8"})});

    // Npoints 12: lines of 5, 5 and 2 points. 136 bytes, S = (132/13)/8 = 1.
    all.push_back({.name = "twelve_points",
                   .spb = spb({0, 0, 1, 12, 1000.0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                   .console = cat({{echo("abc042.spb"), bytes_line("136"), I("0")},
                                   header("0.000", "0.000", "1.000", "12.000"),
                                   {layout("1", "12"), kBlank16},
                                   spectrum("1", "1", "0", "0", "0"),
                                   {kBlank8, "error code=" + I("0")}}),
                   .dump = crlf({param_line("1", "1.00000", kZeros6),
                                 points_line({"1.000", "2.000", "3.000", "4.000", "5.000"}),
                                 points_line({"6.000", "7.000", "8.000", "9.000", "10.000"}),
                                 points_line({"11.000", "12.000"})}),
                   .points = crlf({"   12    8"})});

    // A spb file shorter than the byte count: n = 10 values asked, 7 there; the read
    // ends with status -1 and x(8) on reads as 0.0. S = (76/3)/8 = 3, but spectrum 2
    // reads a zero time stamp.
    all.push_back(
        {.name = "failed_read",
         .spb = spb({1, 2, 1, 2, 1000.0, 1, 2}),
         .len = Len::script,
         .len_script = "echo 80 > len.file\n",
         .console = cat({{echo("abc042.spb"), bytes_line("80"), I("-1")},
                         header("1.000", "2.000", "1.000", "2.000"),
                         {layout("1", "2"), kBlank16},
                         spectrum("1", "1", "0", "0", "0"),
                         {kBlank8, "error code=" + I("-1"), "FAILED"}}),
         .dump = crlf({param_line("1", "1.00000", kZeros6), points_line({"1.000", "2.000"})}),
         .points = crlf({"    2    8"})});

    // A name with blanks, quoted in the name file: ./len gets it as three arguments and
    // joins them again. The tag is taken from the trimmed name.
    all.push_back({.name = "name_with_blanks",
                   .spb = spb(kTwoSpectra),
                   .spb_name = "my spectra 042.spb",
                   .name_file = "'my spectra 042.spb   '\n",
                   .console = cat({{echo("my spectra 042.spb"), bytes_line("192"), I("0")},
                                   kTwoSpectraConsole}),
                   .dump = kTwoSpectraDump,
                   .points = crlf({"    6    8"})});

    // Without ./len, and without a len beside specdump, the run ends naming both places;
    // a len.file of an earlier run is not read.
    all.push_back({.name = "len_missing",
                   .spb = spb(kTwoSpectra),
                   .len = Len::missing,
                   .console = {echo("abc042.spb"),
                               "*ERR* IO-09 no sizing program: neither ./len in the working "
                               "folder nor " +
                                   (fs::canonical(kSpecdump).parent_path() / "len").string() +
                                   " beside specdump exists"},
                   .exit_status = 1});
    // The built len is copied, but without any execute bit. Starting it fails, and the report
    // quotes the system's reason.
    all.push_back({.name = "len_not_executable",
                   .spb = spb(kTwoSpectra),
                   .len = Len::not_executable,
                   .console = {echo("abc042.spb"),
                               "*ERR* IO-09 Permission denied starting the sizing program ./len"},
                   .exit_status = 1});
    // len cannot size a missing spb file: the run ends with len's reason, naming the spb file.
    all.push_back({.name = "spb_missing",
                   .spb = {},
                   .spb_name = "",
                   .console = {echo("abc042.spb"),
                               "*ERR* IO-21 cannot size the spb file abc042.spb: len: cannot size "
                               "abc042.spb: No such file or directory"},
                   .exit_status = 1});

    // Refusals.
    all.push_back({.name = "name_too_short",
                   .spb = spb(kTwoSpectra),
                   .spb_name = "ab.spb",
                   .name_file = "ab.spb\n",
                   .console = {echo("ab.spb"),
                               "*ERR* SP-01 spb file name of 6 characters is shorter than the 7 "
                               "needed for the file tag of the output files"},
                   .exit_status = 1});
    // A quoted name of blanks trims to nothing. The echo line shows 80 blanks, and the refusal
    // counts 0 characters. No spb file is written.
    all.push_back({.name = "name_all_blanks",
                   .spb = {},
                   .spb_name = "",
                   .name_file = "'        '\n",
                   .console = {echo(""),
                               "*ERR* SP-01 spb file name of 0 characters is shorter than the 7 "
                               "needed for the file tag of the output files"},
                   .exit_status = 1});
    // Three values, 24 bytes. The refusal follows the bytes line before any header is printed, and
    // neither output file may be created.
    all.push_back({.name = "byte_count_below_header",
                   .spb = spb({1, 2, 3}),
                   .console = {echo("abc042.spb"), bytes_line("24"),
                               "*ERR* SP-02 byte count 24 of the spb file is below the 32 bytes "
                               "of its header"},
                   .exit_status = 1});
    // x3 and x4 are the F15.3 texts that the header listing shows for the bad values. report is
    // the last console line.
    struct BadHeader {
        const char* name;
        double nparam, npoints;
        std::string x3, x4, report;
    };
    // Each bad value is written over kTwoSpectra's header values 3 and 4. The header is still
    // listed before the refusal, and both output files exist but are emptied of their stale lines.
    // NaN and Inf appear as "NaN" and "Inf" in F15.3 but as "nan" and "inf" in the report. Npoints
    // -0.5 is not refused as negative, as -2.5 is. With Nparam 0 it meets the both-zero refusal
    // instead.
    for (const BadHeader& b : std::vector<BadHeader>{
             {"nparam_negative", -1.0, 6, "-1.000", "6.000",
              "*ERR* SP-03 Nparam (header value 3) is negative: -1"},
             {"nparam_nan", kNaN, 6, "NaN", "6.000",
              "*ERR* SP-03 Nparam (header value 3) is not a finite number: nan"},
             {"nparam_too_large", 3e9, 6, "3000000000.000", "6.000",
              "*ERR* SP-03 Nparam (header value 3) is outside the 4-byte integer range: 3e+09"},
             {"npoints_one_past_the_range", 4, 2147483648.0, "4.000", "2147483648.000",
              "*ERR* SP-04 Npoints (header value 4) is outside the 4-byte integer range: "
              "2147483648"},
             {"npoints_infinite", 4, kInf, "4.000", "Inf",
              "*ERR* SP-04 Npoints (header value 4) is not a finite number: inf"},
             {"npoints_negative", 4, -2.5, "4.000", "-2.500",
              "*ERR* SP-04 Npoints (header value 4) is negative: -2.5"},
             {"empty_block", 0, -0.5, "0.000", "-0.500",
              "*ERR* SP-05 Nparam and Npoints of the spb header are both 0: a spectrum holds "
              "no values"}}) {
        std::vector<double> v = kTwoSpectra;
        v[2] = b.nparam;
        v[3] = b.npoints;
        all.push_back({.name = b.name,
                       .spb = spb(v),
                       .stale_files = true,
                       .console = cat({{echo("abc042.spb"), bytes_line("192"), I("0")},
                                       header("11.500", "22.250", b.x3, b.x4),
                                       {b.report}}),
                       .dump = "",
                       .points = "",
                       .exit_status = 1});
    }
    // The vector is built once, when the suite is instantiated.
    return all;
}

class SpecdumpRun : public ::testing::TestWithParam<Case> {};

TEST_P(SpecdumpRun, ConsoleAndFiles) {
    const Case& c = GetParam();
    ScratchDir dir("specdump");
    // An empty spb_name means no spb file is put in the folder.
    if (!c.spb_name.empty()) write_file(dir / c.spb_name, c.spb);
    write_file(dir / "names.txt", c.name_file);
    switch (c.len) {
        case Len::built:
            fs::copy_file(kLen, dir / "len");
            break;
        case Len::script:
            write_file(dir / "len", "#!/bin/sh\n" + c.len_script);
            fs::permissions(dir / "len", fs::perms::owner_all);
            break;
        case Len::missing:
            // The len_missing report must not come from reading this count.
            write_file(dir / "len.file", "192\n");  // left by an earlier run
            break;
        case Len::not_executable:
            fs::copy_file(kLen, dir / "len");
            // Readable and writable but not executable, so the start of ./len fails.
            fs::permissions(dir / "len", fs::perms::owner_read | fs::perms::owner_write);
            break;
    }
    // The file names come from c.tag, not from the spb name.
    const std::string dump_name = "zor_" + c.tag + ".data";
    const std::string points_name = "NP" + c.tag + ".data";
    if (c.stale_files) {
        write_file(dir / dump_name, kStale);
        write_file(dir / points_name, kStale);
    }

    // The one line of standard input answers the dialogue with the name file's name.
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");

    // crlf joins the expected lines with CR LF after each one, so the console must end every line,
    // the last one too, with CR LF.
    EXPECT_EQ(run.out, crlf(c.console));
    EXPECT_EQ(run.exit_status, c.exit_status);
    // A nullopt dump means the file must not exist at all, not merely be empty.
    if (c.dump) {
        ASSERT_TRUE(file_exists(dir / dump_name));
        EXPECT_EQ(read_file(dir / dump_name), *c.dump);
    } else {
        EXPECT_FALSE(file_exists(dir / dump_name));
    }
    if (c.points) {
        ASSERT_TRUE(file_exists(dir / points_name));
        EXPECT_EQ(read_file(dir / points_name), *c.points);
    } else {
        EXPECT_FALSE(file_exists(dir / points_name));
    }
    if (!c.spb_name.empty()) {
        // The spb file is compared after the run, so specdump must only read it.
        EXPECT_EQ(read_file(dir / c.spb_name), c.spb);  // never changed
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecdumpRun, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Case names become test names, so each must be unique and made of
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A ./len that records its arguments, then reports the size of the file of TwoSpectra.
const char* kRecordingLen = "#!/bin/sh\nprintf '[%s]' \"$@\" > args.txt\necho 192 > len.file\n";

struct Recorded {
    RunResult run;
    std::string args;
};

// The recording len writes each argument in brackets to args.txt. This makes the number of
// arguments and their borders visible. It then reports the 192 bytes of kTwoSpectra.
Recorded run_with_recording_len(ScratchDir& dir, const std::string& name_file) {
    write_file(dir / "names.txt", name_file);
    write_file(dir / "len", kRecordingLen);
    fs::permissions(dir / "len", fs::perms::owner_all);
    Recorded r{run_program(kSpecdump, dir.path(), "names.txt\n"), ""};
    // args stays empty if ./len never ran.
    if (file_exists(dir / "args.txt")) r.args = read_file(dir / "args.txt");
    return r;
}

// The trimmed name, split at runs of blanks, is len's argument list.
TEST(SpecdumpLen, NameSplitAtRunsOfBlanks) {
    ScratchDir dir("specdump_args");
    write_file(dir / "a  b   042.spb", spb(kTwoSpectra));
    Recorded r = run_with_recording_len(dir, "'a  b   042.spb    '\n");
    // The runs of two and three blanks each make one split, and the trailing blanks vanish, giving
    // three arguments.
    EXPECT_EQ(r.args, "[a][b][042.spb]");
    EXPECT_EQ(r.run.exit_status, 0);
    EXPECT_EQ(read_file(dir / "zor_042.data"), kTwoSpectraDump);
}

// No character of the name is interpreted by a shell.
TEST(SpecdumpLen, NameIsNeverRunThroughAShell) {
    ScratchDir dir("specdump_shell");
    // Blanks, $(), backticks, a pipe, > and & in one name. The name is split only at its blanks.
    const std::string name = "$(touch pwned);`touch pwned2`|x>y&042.spb";
    write_file(dir / name, spb(kTwoSpectra));
    Recorded r = run_with_recording_len(dir, "'" + name + "'\n");
    EXPECT_EQ(r.args, "[$(touch][pwned);`touch][pwned2`|x>y&042.spb]");
    EXPECT_FALSE(file_exists(dir / "pwned"));
    EXPECT_FALSE(file_exists(dir / "pwned2"));
    // This file would appear had > been taken as a redirection.
    EXPECT_FALSE(file_exists(dir / "y&042.spb"));
    EXPECT_EQ(r.run.exit_status, 0);
    EXPECT_EQ(read_file(dir / "zor_042.data"), kTwoSpectraDump);
}

// A len that fails ends the run with its reason, naming the spb file; a count left by an
// earlier run is never read.
struct LenFailure {
    const char* name;
    // Body of ./len, always run as a script by this suite.
    std::string len_script;  // body of ./len; empty: the built len
    std::string report;
};

class SpecdumpLenFails : public ::testing::TestWithParam<LenFailure> {};

TEST_P(SpecdumpLenFails, StopsNamingTheSpbFile) {
    const LenFailure& c = GetParam();
    ScratchDir dir("specdump_len_fails");
    write_file(dir / "abc042.spb", spb(kTwoSpectra));
    write_file(dir / "names.txt", "abc042.spb\n");
    // A count left by an earlier run. Every case must ignore it.
    write_file(dir / "len.file", "192\n");  // left by an earlier run
    write_file(dir / "len", "#!/bin/sh\n" + c.len_script);
    fs::permissions(dir / "len", fs::perms::owner_all);
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, crlf({echo("abc042.spb"), c.report}));
    // The run ends before the dump file is made.
    EXPECT_FALSE(file_exists(dir / "zor_042.data"));
}

// ExitStatus writes a valid count yet exits 3, so the status alone must fail the run.
// StandardError's two lines are joined with "; ". Signal kills the script itself. NoCountLeft
// exits 0 but writes no count.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecdumpLenFails,
    ::testing::Values(
        LenFailure{"ExitStatus", "echo 192 > len.file\nexit 3\n",
                   "*ERR* SP-06 cannot size the spb file abc042.spb: len ended with exit status 3"},
        LenFailure{
            "StandardError", "echo 'len: disk on fire' >&2\necho second line >&2\nexit 1\n",
            "*ERR* SP-06 cannot size the spb file abc042.spb: len: disk on fire; second line"},
        LenFailure{"Signal", "kill -9 $$\n",
                   "*ERR* SP-06 cannot size the spb file abc042.spb: len was ended by signal 9"},
        LenFailure{"NoCountLeft", "exit 0\n",
                   "*ERR* SP-06 cannot size the spb file abc042.spb: len left no len.file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files the built len cannot size, and a len.file that cannot be removed: the report names
// the spb file (a carriage return in the name shown as \r), never len.file's content.
TEST(SpecdumpLen, UnsizableSpbFiles) {
    struct Unsizable {
        std::string name;
        void (*make)(const fs::path&);
        std::string reason;
    };
    // A folder, a FIFO, a sparse file of 2^31 bytes (one past the int32 maximum) and a name ending
    // in CR. The name file line ends in CR LF, so that one CR is taken as the line end. The second
    // CR of the last name stays in the name.
    const std::vector<Unsizable> cases = {
        {"dir042.spb", [](const fs::path& p) { fs::create_directory(p); },
         "len: cannot size dir042.spb: not a regular file"},
        {"fifo042.spb", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "len: cannot size fifo042.spb: not a regular file"},
        {"huge042.spb",
         [](const fs::path& p) { write_file(p, ""), fs::resize_file(p, 1ULL << 31); },
         "len: cannot size huge042.spb: 2147483648 bytes, more than 2147483647"},
        {"cr042.spb\r", [](const fs::path&) {},
         "len: cannot size cr042.spb\\r: No such file or directory"},
    };
    for (const Unsizable& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("specdump_unsizable");
        c.make(dir / c.name);
        // A cr042.spb file exists in every case. The IO-21 for "cr042.spb\r" then shows the CR was
        // kept in the name, not dropped.
        write_file(dir / "cr042.spb", spb(kTwoSpectra));
        write_file(dir / "names.txt", c.name + "\r\n");
        write_file(dir / "len.file", "192\n");
        fs::copy_file(kLen, dir / "len");
        RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
        EXPECT_EQ(run.exit_status, 1);
        std::string shown =
            c.name.back() == '\r' ? c.name.substr(0, c.name.size() - 1) + "\\r" : c.name;
        // Only the name with CR gets IO-21. The other three get SP-06 with the built len's reason.
        const char* code = c.name.back() == '\r' ? "IO-21" : "SP-06";
        EXPECT_EQ(run.out.substr(run.out.find("*ERR*")),
                  crlf({"*ERR* " + std::string(code) + " cannot size the spb file " + shown + ": " +
                        c.reason}));
    }
    ScratchDir dir("specdump_stuck_count");
    write_file(dir / "abc042.spb", spb(kTwoSpectra));
    write_file(dir / "names.txt", "abc042.spb\n");
    // A non-empty folder named len.file cannot be removed. The run must stop on that, before ./len
    // is trusted to write a fresh count.
    fs::create_directory(dir / "len.file");
    write_file(dir / "len.file" / "keep", "");
    fs::copy_file(kLen, dir / "len");
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.out.find("*ERR* SP-06 cannot size the spb file abc042.spb: Is a directory "
                           "removing the len.file of an earlier run"),
              std::string::npos)
        << run.out;
}

// The dialogue: end of standard input before a name, and a missing name file.
TEST(SpecdumpDialogue, EmptyStandardInput) {
    ScratchDir dir("specdump_stdin");
    RunResult run = run_program(kSpecdump, dir.path(), "");
    // Standard input ends before any name is read.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out.rfind("*ERR* IO-09 ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("end of file"), std::string::npos) << run.out;
}

TEST(SpecdumpDialogue, MissingNameFile) {
    ScratchDir dir("specdump_names");
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 1);
    // The name file is read on channel 1. The report names it and the channel, and nothing comes
    // before it.
    EXPECT_EQ(run.out, crlf({"*ERR* IO-21 file does not exist: names.txt (channel 1)"}));
}

TEST(SpecdumpDialogue, EmptyNameFile) {
    ScratchDir dir("specdump_empty_names");
    // An empty line and a blank line give no name, so reading one ends at end of file.
    write_file(dir / "names.txt", "\n   \n");
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out.rfind("*ERR* IO-09 ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("end of file"), std::string::npos) << run.out;
}

// A byte count that is no integer.
TEST(SpecdumpDialogue, ByteCountNotAnInteger) {
    ScratchDir dir("specdump_count");
    write_file(dir / "abc042.spb", spb(kTwoSpectra));
    write_file(dir / "names.txt", "abc042.spb\n");
    write_file(dir / "len", "#!/bin/sh\necho 192.0 > len.file\n");
    fs::permissions(dir / "len", fs::perms::owner_all);
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 1);
    // 95 characters of the echo line and CR LF. No bytes line follows, since the count could not
    // be read.
    EXPECT_EQ(run.out.substr(0, 97), crlf({echo("abc042.spb")}));
    // IO-07 for "192.0", an integer field holding a point.
    EXPECT_EQ(run.out.substr(97, 12), "*ERR* IO-07 ") << run.out;
}

// The 256-point layout of the point-count file.
TEST(SpecdumpFiles, PointCountOf256Points) {
    ScratchDir dir("specdump_256");
    std::vector<double> v = {0, 0, 1, 256, 1000.0};
    for (int i = 1; i <= 256; ++i) v.push_back(i);
    write_file(dir / "x_s777.spb", spb(v));
    write_file(dir / "names.txt", "x_s777.spb\n");
    fs::copy_file(kLen, dir / "len");
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 0);
    // The name x_s777.spb gives the tag 777.
    EXPECT_EQ(read_file(dir / "NP777.data"), crlf({"  256    8"}));
    // 256 points: 51 lines of 5 and one of 1, after the parameter line.
    std::string dump = read_file(dir / "zor_777.data");
    // 256 points are 51 full lines and one of one, so 52 point lines plus the parameter line make
    // 53 CR LF ends.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 1 + 52);
    EXPECT_NE(dump.find(crlf({points_line({"256.000"})})), std::string::npos);
}

}  // namespace

// Beyond the fixed tables of old: more than 30 parameters, 300 points, 3600 spectra and
// 909,940 values all work, from tables sized by the file.
TEST(SpecdumpLimits, MoreThan30ParametersAnd300Points) {
    ScratchDir dir("specdump_wide");
    std::vector<double> v = {0, 0, 31, 301, 1000.0};
    for (int i = 2; i <= 31; ++i) v.push_back(i);
    for (int i = 1; i <= 301; ++i) v.push_back(i);
    write_file(dir / "abc042.spb", spb(v));
    write_file(dir / "names.txt", "abc042.spb\n");
    fs::copy_file(kLen, dir / "len");
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 0);
    std::string dump = read_file(dir / "zor_042.data");
    // Parameters 2 to 7 only; 301 points: 60 lines of 5 and one of 1.
    EXPECT_EQ(
        dump.substr(0, 83),
        crlf({param_line("1", "1.00000", {"2.000", "3.000", "4.000", "5.000", "6.000", "7.000"})}));
    // 301 points: 60 full lines and one of one.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 1 + 61);
    EXPECT_TRUE(dump.ends_with(crlf({points_line({"301.000"})})));
    // The console still shows parameters 2 to 4 only.
    EXPECT_NE(run.out.find(" Test: " + R("2") + R("3") + R("4") + "\r\n"), std::string::npos);
}

TEST(SpecdumpLimits, MoreThan3600Spectra) {
    ScratchDir dir("specdump_many");
    // Nparam 1 and Npoints 1. Each spectrum is a stamp of 1000k and one point k, so 8 × (4 + 2 ×
    // 3601) = 57,648 bytes.
    std::vector<double> v = {0, 0, 1, 1};
    for (int k = 1; k <= 3601; ++k) {
        v.push_back(1000.0 * k);
        v.push_back(k);
    }
    write_file(dir / "abc042.spb", spb(v));
    write_file(dir / "names.txt", "abc042.spb\n");
    fs::copy_file(kLen, dir / "len");
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 0);
    // 57,648 bytes: S = (57644/2)/8 = 3602; the 3602nd reads a zero time stamp.
    std::string last = " Time Stamp: " + I("3601") + R("3601") + "\r\n";
    EXPECT_NE(run.out.find(last), std::string::npos);
    EXPECT_EQ(run.out.find(" Time Stamp: " + I("3602")), std::string::npos);
    std::string dump = read_file(dir / "zor_042.data");
    // A parameter line and a point line for each of the 3601 spectra, none for the zero-stamped
    // 3602nd.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 2 * 3601);
    EXPECT_TRUE(dump.ends_with(
        crlf({param_line("3601", "3601.00000", kZeros6), points_line({"3601.000"})})));
}

TEST(SpecdumpLimits, MoreThan909940Values) {
    ScratchDir dir("specdump_long");
    // 909,941 values (7,279,528 bytes): one spectrum of 909,936 points, S = 1.
    std::vector<double> v = {0, 0, 1, 909936, 1000.0};
    // Points cycle through 0 to 999. The last one is set to 4321, so the file's final line
    // identifies the last point.
    for (int i = 1; i <= 909936; ++i) v.push_back(i % 1000);
    v.back() = 4321.0;
    write_file(dir / "abc042.spb", spb(v));
    write_file(dir / "names.txt", "abc042.spb\n");
    fs::copy_file(kLen, dir / "len");
    RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.out.find(bytes_line("7279528")), std::string::npos);
    std::string dump = read_file(dir / "zor_042.data");
    // 909,936 points are 181,987 lines of five and one of one: 181,988 point lines plus the
    // parameter line.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 1 + 181988);
    EXPECT_TRUE(dump.ends_with(crlf({points_line({"4321.000"})})));
}

// Whatever the file holds, a run ends in order: with the status report, or with one of
// the refusals. Deterministic pseudo-random headers, lengths and byte counts.
TEST(SpecdumpRobustness, AnyContentEndsInOrder) {
    // A fixed seed gives the same 24 files on every run. SCOPED_TRACE names the failing round.
    std::mt19937_64 rng(20240613);
    // Zeros of both signs, NaN, infinities, huge and subnormal values, int32 max and max + 1, and
    // fractions. Placed in the header, these hit each of the SP-03 to SP-05 refusals.
    const double specials[] = {0.0,   -0.0,   kNaN,   -kNaN,        kInf,         -kInf,
                               1e300, -1e300, 5e-324, 2147483647.0, 2147483648.0, -1.0,
                               0.5,   3.0,    40.0,   400.0};
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        ScratchDir dir("specdump_random");
        // Up to 399 values, so some files are shorter than the four header values.
        const std::size_t values = rng() % 400;
        std::vector<double> v(values);
        for (double& d : v) {
            d = rng() % 4 == 0 ? specials[rng() % std::size(specials)]
                               : static_cast<double>(static_cast<std::int64_t>(rng() % 2000) - 200);
        }
        // A small Nparam, and often a small Npoints, keep the block short enough that spectra fit
        // the file and get listed.
        if (values > 3) v[2] = static_cast<double>(rng() % 40);
        if (values > 4 && rng() % 2) v[3] = static_cast<double>(rng() % 40);
        // 0 to 7 bytes after the last value, fewer than one value, which are never read.
        std::string bytes = spb(v, std::string(rng() % 8, '\x7f'));
        write_file(dir / "abc042.spb", bytes);
        write_file(dir / "names.txt", "abc042.spb\n");
        // Mostly the true size; sometimes more than the file holds.
        std::size_t count = bytes.size() + (rng() % 3 == 0 ? rng() % 5000 : 0);
        write_file(dir / "len", "#!/bin/sh\necho " + std::to_string(count) + " > len.file\n");
        fs::permissions(dir / "len", fs::perms::owner_all);

        RunResult run = run_program(kSpecdump, dir.path(), "names.txt\n");
        const bool reported = run.out.find("\r\nerror code=") != std::string::npos;
        const bool refused = run.out.find("\r\n*ERR* SP-0") != std::string::npos;
        // Each run must end either with the status report and status 0 or with an SP refusal and
        // status 1. Any other ending, such as an IO error, fails the round.
        EXPECT_TRUE((reported && run.exit_status == 0) || (refused && run.exit_status == 1))
            << run.out.substr(0, 2000);
        EXPECT_TRUE(run.out.ends_with("\r\n"));
        // The spb file must be unchanged whatever it held.
        EXPECT_EQ(read_file(dir / "abc042.spb"), bytes);
    }
}
