// The binary table files of a real logger (a TOB1, a TOB3, and a TOB3 card taken out early
// with stale frames of older files) in the shared folder beside the repository, each read
// and compared with the vendor converter's TOA5 of the same file, every cell: the header
// (names, units, processing) as the TOA5's, times to the sub-second, record numbers,
// IEEE4 to the converter's 7 significant digits, IEEE8 to its 15, FP2, integers, booleans,
// flags and texts exactly. Under CI the files must be there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flysplit/layout/columns.hpp"
#include "flysplit/read/binary/binary_reader.hpp"
#include "flysplit/read/table/quoted_fields.hpp"
#include "flysplit/read/table/table_time.hpp"
#include "support/real_data.hpp"

using namespace flysplit;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const fs::path kTob = kRealData / "tob";

std::vector<std::vector<std::string>> csv_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::vector<std::string>> out;
    FieldSplitter s;
    for (const std::string& line : lines_of(ss.str())) {
        EXPECT_TRUE(s.split(line)) << p << ": " << line;
        std::vector<std::string> fields;
        for (const Field& f : s.fields()) fields.emplace_back(f.text);
        out.push_back(std::move(fields));
    }
    return out;
}

std::string iso_of_table_time(const std::string& text) {
    Instant t;
    if (!parse_table_time(text, 0, t)) return "no time: " + text;
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

std::string iso_of(const Instant& t) {
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

// Whether `v` is the value whose text the converter rounded to `digits` significant digits
// (half a unit of the last digit, and a few of the double's own units for the reading of
// the text: a value near a tie may round either way).
bool within_digits(double v, const std::string& text, int digits) {
    const double ref = std::strtod(text.c_str(), nullptr);
    if (v == ref) return true;
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(ref))) - (digits - 1));
    const double ulp = std::nextafter(std::fabs(ref), INFINITY) - std::fabs(ref);
    return std::fabs(v - ref) <= 0.5 * unit + 4 * ulp;
}

struct Expected {
    const char* tob;
    const char* toa5;
    std::uint64_t rows;
    std::vector<LogKind> faults;
};

// One converter cell against one decoded cell, by the field's type.
void expect_cell(const FieldType& t, const std::string& want, double cell, std::string_view text,
                 const std::string& where) {
    if (want == "NAN") {
        EXPECT_TRUE(std::isnan(cell)) << where;
        EXPECT_EQ(text, "") << where;
        return;
    }
    switch (t.encoding) {
        case Encoding::float32:
            EXPECT_TRUE(within_digits(cell, want, 7)) << where << ": " << cell;
            EXPECT_EQ(std::strtod(std::string(text).c_str(), nullptr), cell)
                << where << ": the cell is not the value of its text " << text;
            break;
        case Encoding::float64:
            EXPECT_TRUE(within_digits(cell, want, 15)) << where << ": " << cell;
            EXPECT_EQ(std::strtod(std::string(text).c_str(), nullptr), cell) << where;
            break;
        case Encoding::sec_nano:
            EXPECT_EQ(text, iso_of_table_time(want)) << where;
            break;
        default:  // FP2, integers, booleans, flags, texts: as the converter prints them
            EXPECT_EQ(text, want) << where;
    }
}

void expect_file_matches(const Expected& e) {
    const fs::path tob = kTob / e.tob;
    const BinaryHeader h = read_binary_header(tob.string());
    const std::vector<std::vector<std::string>> toa5 = csv_of(kTob / e.toa5);
    ASSERT_GE(toa5.size(), 4u) << e.toa5;
    // The TOA5 header: the same environment but the mark, names, units, processing.
    ASSERT_EQ(h.table.environment.size(), toa5[0].size()) << e.tob;
    for (std::size_t i = 1; i < toa5[0].size(); ++i) {
        EXPECT_EQ(h.table.environment[i], toa5[0][i]) << e.tob << " environment field " << i;
    }
    EXPECT_EQ(h.table.names, toa5[1]) << e.tob;
    EXPECT_EQ(h.table.units, toa5[2]) << e.tob;
    EXPECT_EQ(h.table.processing, toa5[3]) << e.tob;

    const ArrayLayout a = table_array(h.table, h.shape(), "t", {});
    ASSERT_EQ(columns_of(a).size(), h.table.names.size() - 1) << e.tob;
    BinaryTableReader reader(tob.string(), h, a, 0);
    std::size_t row = 4;
    std::vector<LogKind> faults;
    while (const BinaryDecoded* d = reader.next()) {
        if (!d->is_row) {
            faults.push_back(d->kind);
            continue;
        }
        ASSERT_LT(row, toa5.size()) << e.tob << ": more rows than the converter's";
        const std::vector<std::string>& want = toa5[row];
        const std::string where = std::string(e.tob) + " row " + std::to_string(row - 3);
        ASSERT_EQ(d->cells.size(), want.size() - 1) << where;
        ASSERT_NE(d->time, nullptr) << where;
        EXPECT_EQ(iso_of(*d->time), iso_of_table_time(want[0])) << where;
        ASSERT_TRUE(d->record.has_value()) << where;
        EXPECT_EQ(std::to_string(*d->record), want[1]) << where;
        for (std::size_t k = 1; k < want.size(); ++k) {
            const FieldType t = h.table_field_type(k).value();
            expect_cell(t, want[k], d->cells[k - 1], d->texts[k - 1],
                        where + " field " + h.table.names[k]);
        }
        ++row;
    }
    EXPECT_EQ(row - 4, e.rows) << e.tob;
    EXPECT_EQ(row, toa5.size()) << e.tob << ": fewer rows than the converter's";
    EXPECT_EQ(faults, e.faults) << e.tob;
    EXPECT_EQ(reader.counts().records, e.rows) << e.tob;
}

}  // namespace

TEST(FlysplitBinaryRealData, EachFileAsTheConverterReadsIt) {
    if (real_data_missing()) GTEST_SKIP() << "no real data at " << kTob;
    const std::vector<Expected> cases = {
        {"TOB1_full9.dat", "TOA5_TOB1_full9_2026_02_19_0945.dat", 192, {}},
        // Frames 23-26 are stale bytes of another file.
        {"TOB3_long19.dat", "TOA5_TOB3_long19_2026_02_19_0946.dat", 199, {LogKind::stale_frames}},
        // 22 of 278 frames are older files' (one with a genuine-looking frame header).
        {"TOB3_partial3.dat",
         "TOA5_TOB3_partial3_2026_02_20_1307.dat",
         2024,
         {LogKind::stale_frames}},
    };
    for (const Expected& e : cases) expect_file_matches(e);
}

TEST(FlysplitBinaryRealData, StaleFramesAreNamedWithTheirBytes) {
    if (real_data_missing()) GTEST_SKIP() << "no real data at " << kTob;
    const fs::path tob = kTob / "TOB3_partial3.dat";
    const BinaryHeader h = read_binary_header(tob.string());
    const ArrayLayout a = table_array(h.table, h.shape(), "t", {});
    BinaryTableReader reader(tob.string(), h, a, 0);
    std::vector<std::string> faults;
    while (const BinaryDecoded* d = reader.next()) {
        if (!d->is_row) faults.push_back(std::to_string(d->offset) + " " + d->detail);
    }
    ASSERT_EQ(faults.size(), 1u);
    // 512 + 256 x 1008 = 258560, the first stale frame; its stamp is another file's.
    EXPECT_EQ(faults[0].substr(0, 58),
              "258560 22 of 278 frames not written by this file (bytes 25");
    EXPECT_EQ(reader.counts().frames, 278u);
    EXPECT_EQ(reader.counts().valid_frames, 256u);
    EXPECT_FALSE(reader.counts().wrapped);
}
