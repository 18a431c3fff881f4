// Binary table files written byte by byte: each field type to its cell and text, the
// header's faults, and each frame fault (a stamp of another file, the complement stamp,
// an empty frame, minor frames, a last frame cut short, a ring that wrapped, stale frames)
// to the rows and faults that come out, in order.
#include "flysplit/read/binary/binary_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "flysplit/failure.hpp"
#include "flysplit/layout/columns.hpp"
#include "flysplit/read/binary/field_value.hpp"
#include "flysplit/text/float32_text.hpp"
#include "support/run_program.hpp"
#include "support/tob_writer.hpp"

using namespace flysplit;
using namespace testsupport;

namespace {

// 2026-02-19 09:46:09 in seconds since 1990.
constexpr std::uint32_t kT0 = 1140342369;

// Builds a byte string from the listed values in order, one char each; a value above 127 keeps
// only its low eight bits, so byte tables can be written as unsigned bytes.
std::string bytes_of(std::initializer_list<int> bs) {
    std::string out;
    for (int b : bs) out += static_cast<char>(b);
    return out;
}

// Collects what one file's read produced: one event per row or fault, in the order the reader gave
// them. Cells and texts are overwritten by each row, so only the last row's remain.
struct Read {
    std::vector<std::string> events;  // "R<record> <time>" or "<fault kind> <offset>"
    std::vector<double> cells;        // the last row's
    std::vector<std::string> texts;
};

// Writes the bytes to a scratch file and reads its header. It builds a layout with table_array and
// drains BinaryTableReader until next() returns null, turning each result into an event string.
Read read_bytes(const std::string& bytes) {
    ScratchDir dir("fs_tob");
    const std::string path = (dir / "t.dat").string();
    write_file(path, bytes);
    const BinaryHeader h = read_binary_header(path);
    const ArrayLayout a = table_array(h.table, h.shape(), "t", {});
    BinaryTableReader reader(path, h, a, 0);
    Read r;
    // A fault result carries a kind and a byte offset but no row, so it becomes one event and the
    // loop moves on.
    while (const BinaryDecoded* d = reader.next()) {
        if (!d->is_row) {
            r.events.push_back(std::string(log_kind_name(d->kind)) + " " +
                               std::to_string(d->offset));
            continue;
        }
        // A row without a record number is written as "R-", which the TOB2 test relies on.
        std::string e = "R" + (d->record ? std::to_string(*d->record) : std::string("-"));
        if (d->time != nullptr) {
            char buf[kIsoMax];
            // Dropping the first 11 characters of the ISO text removes the date and its T
            // separator. What remains is the time of day with its sub-seconds and the Z, so
            // expected events need no date.
            e += " " + std::string(buf, format_iso(*d->time, buf)).substr(11);
        }
        r.events.push_back(e);
        // Copied into vectors owned by Read, so the values outlive the reader and this row's
        // result.
        r.cells.assign(d->cells.begin(), d->cells.end());
        r.texts.assign(d->texts.begin(), d->texts.end());
    }
    return r;
}

// A TOB1 record of SECONDS, NANOSECONDS, RECORD and one field.
std::string tob1_with(const std::string& type, const std::string& value_bytes) {
    // The record holds SECONDS kT0, NANOSECONDS 5000000 and RECORD 1780, followed by the field
    // under test. The 5000000 ns are 0.005 s, which is why every case expects the event "R1780
    // 09:46:09.005Z".
    std::string out = tob1_header({{"SECONDS", "ULONG", "SECONDS", ""},
                                   {"NANOSECONDS", "ULONG", "NANOSECONDS", ""},
                                   {"RECORD", "ULONG", "RN", ""},
                                   {"v", type}});
    put_le(out, kT0, 4);
    put_le(out, 5000000, 4);
    put_le(out, 1780, 4);
    // The value's bytes follow the three 4-byte fields, so each case's record is 12 bytes plus the
    // size of its type.
    return out + value_bytes;
}

}  // namespace

// Every word is compared with EXPECT_EQ, so the decimal must come out as exactly the double its
// literal gives, not merely near it.
TEST(FlysplitBinary, Fp2WordsAreTheirDecimalsAndTheSpecialWordsComeFirst) {
    struct Case {
        std::uint16_t word;
        double value;
    };
    const std::vector<Case> cases = {
        {0x601F, 0.031}, {0x616A, 0.362}, {0xE117, -0.279}, {0x1F3F, 7999.0},    {0x4005, 0.05},
        {0x8000, 0.0},   {0x2001, 0.1},   {0x0000, 0.0},    {0x9FFF, -INFINITY}, {0x1FFF, INFINITY},
    };
    for (const Case& c : cases) EXPECT_EQ(fp2_value(c.word), c.value) << std::hex << c.word;
    EXPECT_FALSE(std::signbit(fp2_value(0x8000))) << "a sign with magnitude 0 is 0, not -0";
    EXPECT_TRUE(std::isnan(fp2_value(0x9FFE))) << "9F FE is NaN, not -8190";
}

// Each case is read through tob1_with as a one-record TOB1 file. An empty expected text means the
// reader gives no text, and a NaN expected cell means an empty cell.
TEST(FlysplitBinary, EachFieldTypeGivesItsCellAndText) {
    struct Case {
        std::string type;
        std::string bytes;
        std::string text;  // empty: none
        double cell;       // NaN: empty
    };
    // NaN never compares equal, so the cases that expect an empty cell are checked with isnan
    // further down.
    const double nan = NAN;
    const std::vector<Case> cases = {
        {"IEEE4", bytes_of({0xE6, 0xC1, 0xDB, 0x3E}), "0.4292137", 0.4292137},
        {"IEEE4L", bytes_of({0xFF, 0xFF, 0xFF, 0x7F}), "", nan},
        {"IEEE4B", bytes_of({0xBC, 0xFE, 0xA9, 0xBF}), "-0.0310868", -0.0310868},
        // The converter prints this float as -0.0310868, which reads back to another one.
        {"IEEE4B", bytes_of({0xBC, 0xFE, 0xA9, 0xBC}), "-0.031086795", -0.031086795},
        {"IEEE4", bytes_of({0xAC, 0xC5, 0x27, 0x37}), "1e-05", 1e-05},
        {"IEEE4", bytes_of({0x00, 0x00, 0x80, 0x7F}), "", INFINITY},
        {"IEEE4B", bytes_of({0x7F, 0xFF, 0xFF, 0xFF}), "", nan},
        {"IEEE8", bytes_of({0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}), "0.1", 0.1},
        {"IEEE8L", bytes_of({0, 0, 0, 0, 0, 0, 0xF0, 0xFF}), "", -INFINITY},
        {"IEEE8B", bytes_of({0x7F, 0xFF, 0xFF, 0xFF, 0xC0, 0, 0, 0}), "", nan},
        {"IEEE8B", bytes_of({0xC0, 0x5E, 0xDD, 0x2F, 0x1A, 0x9F, 0xBE, 0x77}), "-123.456",
         -123.456},
        {"FP2", bytes_of({0x60, 0x1F}), "0.031", 0.031},
        {"FP2", bytes_of({0xE1, 0x17}), "-0.279", -0.279},
        {"FP2", bytes_of({0x40, 0x32}), "0.5", 0.5},
        {"FP2", bytes_of({0x1F, 0x3F}), "7999", 7999},
        {"FP2", bytes_of({0x80, 0x00}), "0", 0},
        {"FP2", bytes_of({0x9F, 0xFE}), "", nan},
        {"FP2", bytes_of({0x9F, 0xFF}), "", -INFINITY},
        {"FP2", bytes_of({0x1F, 0xFF}), "", INFINITY},
        {"BYTE", bytes_of({0xFF}), "255", 255},
        {"INT1", bytes_of({0xFF}), "-1", -1},
        {"USHORT", bytes_of({0x5B, 0xE4}), "58459", 58459},
        {"SHORT", bytes_of({0xFF, 0xFF}), "-1", -1},
        {"UINT2", bytes_of({0x5B, 0xE4}), "23524", 23524},
        {"INT2", bytes_of({0x80, 0x00}), "-32768", -32768},
        {"ULONG", bytes_of({0x40, 0x4B, 0x4C, 0x00}), "5000000", 5000000},
        {"LONG", bytes_of({0xFE, 0xFF, 0xFF, 0xFF}), "-2", -2},
        {"UINT4", bytes_of({0x00, 0x87, 0xE5, 0x10}), "8906000", 8906000},
        {"INT4", bytes_of({0xFF, 0xFF, 0xFF, 0xFE}), "-2", -2},
        {"UINT4", bytes_of({0xFF, 0xFF, 0xFF, 0xFF}), "4294967295", 4294967295.0},
        {"BOOL", bytes_of({0xFF}), "-1", -1},
        {"BOOL", bytes_of({0x00}), "0", 0},
        {"BOOL2", bytes_of({0x00, 0x01}), "-1", -1},
        {"BOOL4", bytes_of({0, 0, 0, 0}), "0", 0},
        {"BOOL4", bytes_of({0, 0, 0x80, 0}), "-1", -1},
        {"BOOL8", bytes_of({0x16}), "01101000", nan},
        {"BOOL8", bytes_of({0xFF}), "11111111", nan},
        {"ASCII(8)", std::string("ab\0cdefg", 8), "ab", nan},
        {"ASCII(4)", "abcd", "abcd", nan},
        {"ASCII(3)", std::string(3, '\0'), "", nan},
        {"SecNano", bytes_of({0x57, 0x3E, 0xF8, 0x43, 0xC0, 0xC6, 0x2D, 0x00}),
         "2026-02-19T09:45:59.003Z", 1771494359.003},
        {"NSec", bytes_of({0x43, 0xF8, 0x3E, 0x57, 0x00, 0x2D, 0xC6, 0xC0}),
         "2026-02-19T09:45:59.003Z", 1771494359.003},
        // Nanoseconds past a second hold no time.
        {"SecNano", bytes_of({0x57, 0x3E, 0xF8, 0x43, 0x00, 0xCA, 0x9A, 0x3B}), "", nan},
    };
    // A new scratch file is written and read for every case, so one case's bytes cannot reach
    // another's.
    for (const Case& c : cases) {
        const Read r = read_bytes(tob1_with(c.type, c.bytes));
        const std::string what = c.type + " case " + c.text;
        // ASSERT_EQ returns from the whole test, so the first case whose event differs ends the
        // run and later cases are not checked.
        ASSERT_EQ(r.events, std::vector<std::string>{"R1780 09:46:09.005Z"}) << what;
        // SECONDS and NANOSECONDS make up the row's time rather than cells, which leaves two
        // cells: RECORD and v.
        ASSERT_EQ(r.cells.size(), 2u) << what;  // RECORD, v
        EXPECT_EQ(r.texts[0], "1780") << what;
        EXPECT_EQ(r.texts[1], c.text) << what;
        // EXPECT_EQ on two NaNs always fails, so an expected empty cell takes its own branch.
        if (std::isnan(c.cell)) {
            EXPECT_TRUE(std::isnan(r.cells[1])) << what << ": " << r.cells[1];
        } else {
            EXPECT_EQ(r.cells[1], c.cell) << what;
        }
    }
}

// Unlike a malformed header, which gives kRunFailure, an unknown type is reported with
// kUsageFailure. FAIL() is reached only if read_binary_header returns without throwing.
TEST(FlysplitBinary, AnUnknownTypeIsAUsageFailureNamingTheFileTheFieldAndTheType) {
    ScratchDir dir("fs_tob_type");
    const std::string path = (dir / "t.dat").string();
    write_file(path, tob1_header({{"a", "IEEE4"}, {"b", "FLOAT16"}}));
    try {
        read_binary_header(path);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.status, kUsageFailure);
        EXPECT_EQ(std::string(f.what()),
                  path + ": field 'b' has the type 'FLOAT16', which is not known");
    }
}

// Only the start of each message is compared: the path, ": " and the condition. Any detail the
// reader adds after the condition is left free.
TEST(FlysplitBinary, AMalformedHeaderFailsNamingTheLineAndTheCondition) {
    const std::vector<TobField> one = {{"x", "IEEE4"}};
    // A frame of 19 bytes is too small to hold the 4-byte record, as the expected condition names.
    // The next two shapes each carry an interval or resolution that the header parser rejects.
    FrameShape small{.frame_size = 19};
    FrameShape interval{.frame_size = 28, .interval = "5 WEEKS"};
    FrameShape resolution{.frame_size = 28, .resolution = "Sec100Years"};
    struct Case {
        std::string bytes;
        std::string condition;
    };
    const std::vector<Case> cases = {
        {"\"TOA5\",\"a\"\r\n", "header line 1: no binary table file mark"},
        {tob1_header(one).substr(0, tob1_header(one).find("\r\n") + 5),
         "header line 2: the header ends before its CR LF"},
        {quoted_line({"TOB1", "s"}) + quoted_line({"a", "b"}) + quoted_line({"", ""}) +
             quoted_line({"", ""}) + quoted_line({"IEEE4"}),
         "header line 5: 1 types for 2 field names"},
        {quoted_line({"TOB1", "s"}) + quoted_line({"a", "b"}) + quoted_line({""}) +
             quoted_line({"", ""}) + quoted_line({"IEEE4", "IEEE4"}),
         "header line 3: 1 units for 2 field names"},
        {framed_header(small, one), "header line 2: a frame of 19 bytes holds no record of 4"},
        {framed_header(interval, one), "header line 2: the record interval '5 WEEKS'"},
        {framed_header(resolution, one), "header line 2: the frame time resolution"},
    };
    // One folder serves every case because each case overwrites the same t.dat before reading it.
    ScratchDir dir("fs_tob_header");
    for (const Case& c : cases) {
        const std::string path = (dir / "t.dat").string();
        write_file(path, c.bytes);
        try {
            read_binary_header(path);
            // ADD_FAILURE rather than FAIL keeps the loop going, so every malformed header is
            // still tried.
            ADD_FAILURE() << "no failure for " << c.condition;
        } catch (const Failure& f) {
            EXPECT_EQ(f.status, kRunFailure) << c.condition;
            EXPECT_EQ(std::string(f.what()).substr(0, path.size() + 2 + c.condition.size()),
                      path + ": " + c.condition);
        }
    }
}

// Only x and t are declared, yet the names start with TIMESTAMP and RECORD. The frame's time and
// record number become table fields, as in a table file.
TEST(FlysplitBinary, TheHeaderIsItsTableFileTwin) {
    FrameShape s{.frame_size = 28};
    const BinaryHeader h3 = parse_binary_header(
        framed_header(s, {{"x", "IEEE4", "degC", "Avg"}, {"t", "ASCII(4)"}}), "t.dat");
    EXPECT_EQ(h3.header_size, 512u);
    EXPECT_EQ(h3.table.table(), "tf");
    EXPECT_EQ(h3.created, "2026-01-01 00:00:00");
    EXPECT_EQ(h3.table.names, (std::vector<std::string>{"TIMESTAMP", "RECORD", "x", "t"}));
    EXPECT_EQ(h3.table.units, (std::vector<std::string>{"TS", "RN", "degC", ""}));
    EXPECT_EQ(h3.table.processing, (std::vector<std::string>{"", "", "Avg", "Smp"}));
    EXPECT_EQ(h3.interval_ns, 5000000);
    EXPECT_EQ(h3.resolution_ns, 100000);
    EXPECT_EQ(h3.records_per_frame(), 1u);  // (28 - 12 - 4) / 8
    // table_field_type returns an empty optional for TIMESTAMP, since no bytes of the file hold
    // it.
    EXPECT_FALSE(h3.table_field_type(0)) << "the time has no binary type";
    EXPECT_EQ(h3.table_field_type(1)->encoding, Encoding::integer) << "RECORD";
    EXPECT_EQ(h3.table_field_type(3)->size, 4u) << "ASCII(4)";
    EXPECT_EQ(h3.shape().kinds,
              (std::vector<ColumnMeta::Kind>{ColumnMeta::Kind::timestamp, ColumnMeta::Kind::number,
                                             ColumnMeta::Kind::number, ColumnMeta::Kind::text}));
    // Only the kind changes, so any difference from h3 comes from TOB2 alone.
    s.kind = "TOB2";
    const BinaryHeader h2 = parse_binary_header(framed_header(s, {{"x", "IEEE4"}}), "t.dat");
    EXPECT_EQ(h2.table.names, (std::vector<std::string>{"TIMESTAMP", "x"}))
        << "a TOB2 row's record number has no source in the file";
    // A TOB1 without SECONDS has no time; its fields are the table's as they are.
    const BinaryHeader h1 = parse_binary_header(tob1_header({{"RECORD", "ULONG"}}), "t.dat");
    EXPECT_EQ(h1.table.names, (std::vector<std::string>{"RECORD"}));
    // With no SECONDS field there is no source for a row time. Rows of such a file then have a
    // null time, as the calibration test checks.
    EXPECT_FALSE(h1.seconds_field);
}

TEST(FlysplitBinary, EachFrameFaultGivesItsRowsAndFaultsInOrder) {
    // One IEEE4 field: 3 records in a frame of 28 bytes; frames from byte 512.
    constexpr std::uint32_t kFrame = 28;
    // 64535 is 65535 minus 1000, the 16-bit complement of kStamp.
    constexpr std::uint16_t kStamp = 1000, kOther = 1001, kComplement = 64535;
    const std::string rec(4, '\0');
    const std::vector<std::string> three(3, rec);
    // Makes one frame at time kT0 with sub-second 0, holding three zero records numbered from
    // first. The stamp and flags go into its footer.
    const auto plain = [&](std::uint32_t first, std::uint16_t stamp, std::uint32_t flags = 0) {
        return frame(kFrame, {kT0, 0, first, three}, footer(stamp, flags));
    };
    const std::string head =
        framed_header({.frame_size = kFrame, .stamp = kStamp}, {{"x", "IEEE4"}});
    // Records in a frame are 5 ms apart from the frame time. Record 4 starts again at :09 because
    // the second frame carries the same kT0.
    const std::vector<std::string> first_six = {"R1 09:46:09Z",     "R2 09:46:09.005Z",
                                                "R3 09:46:09.01Z",  "R4 09:46:09Z",
                                                "R5 09:46:09.005Z", "R6 09:46:09.01Z"};
    // Takes a by value and appends b, leaving the caller's vector unchanged.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> events;
    };
    // The offsets in these cases count from 512 in 28-byte frames. 540 is the second frame and 568
    // the third. The empty frame's records 9 to 11 give neither rows nor a fault. In the
    // minor-frame case the second part's sub-second 250, at the 0.1 ms resolution h3 reports by
    // default, is 25 ms. In the last case the 4 bytes from offset 16 are zeroed, which lie just
    // past the 12-byte frame header and the one 4-byte record.
    const std::vector<Case> cases = {
        {"valid frames", head + plain(1, kStamp) + plain(4, kStamp), first_six},
        {"a frame of the neighbouring file's stamp amid valid ones",
         head + plain(1, kStamp) + plain(20, kOther) + plain(4, kStamp),
         {"R1 09:46:09Z", "R2 09:46:09.005Z", "R3 09:46:09.01Z", "bad_frame 540", "R4 09:46:09Z",
          "R5 09:46:09.005Z", "R6 09:46:09.01Z"}},
        {"frames of the complement stamp (another pass of a ring)",
         head + plain(1, kComplement) + plain(4, kComplement), first_six},
        {"an empty frame", head + plain(1, kStamp) + plain(9, kStamp, kEmpty) + plain(4, kStamp),
         first_six},
        {"card removed and file mark keep the records (bits 13 and 12, not empty)",
         head + plain(1, kStamp, 0x2000) + plain(4, kStamp, 0x1000), first_six},
        {"minor frames, each with its own time and record",
         framed_header({.frame_size = 56, .stamp = kStamp}, {{"x", "IEEE4"}}) +
             minor_frames(56, {{kT0, 0, 1, {rec}}, {kT0, 250, 4, {rec, rec}}}, kStamp),
         {"R1 09:46:09Z", "R4 09:46:09.025Z", "R5 09:46:09.03Z"}},
        {"a last frame cut short",
         head + plain(1, kStamp) + plain(4, kStamp) + plain(7, kStamp).substr(0, 10),
         with(first_six, {"cut_short 568"})},
        {"a ring that wrapped: the newer pass first in the file",
         head + plain(7, kComplement) + plain(1, kStamp) + plain(4, kStamp),
         {"R1 09:46:09Z", "R2 09:46:09.005Z", "R3 09:46:09.01Z", "R4 09:46:09Z", "R5 09:46:09.005Z",
          "R6 09:46:09.01Z", "R7 09:46:09Z", "R8 09:46:09.005Z", "R9 09:46:09.01Z"}},
        {"stale frames of an older file after the last valid one",
         head + plain(1, kStamp) + plain(4, kStamp) + plain(90, 999) + plain(93, 999),
         with(first_six, {"stale_frames 568"})},
        {"a minor frame footer without its flag: the frame's bytes not read",
         head + minor_frames(kFrame, {{kT0, 0, 1, {rec}}}, kStamp)
                    .replace(16, 4, std::string(4, '\0')),
         {"bad_frame 512"}},
    };
    // Only the event lists are compared; cells and texts of these zero records are not checked.
    for (const Case& c : cases) EXPECT_EQ(read_bytes(c.bytes).events, c.events) << c.name;
}

TEST(FlysplitBinary, RecordTimesKeepTheSubSecondsAtTheFrameResolution) {
    const std::string rec(4, '\0');
    // Sec10Usec: 12345 x 10 us = 0.12345 s; records 1 ms apart.
    const std::string bytes =
        framed_header({.frame_size = 28, .interval = "1 MSEC", .resolution = "Sec10Usec"},
                      {{"x", "IEEE4"}}) +
        frame(28, {kT0, 12345, 8, {rec, rec, rec}}, footer(1000));
    // Each record's time is the frame's sub-second plus its place times the 1 ms interval. Here
    // 0.12345 s, then 0.12445 and 0.12545, kept to the 10 us of the resolution.
    EXPECT_EQ(read_bytes(bytes).events,
              (std::vector<std::string>{"R8 09:46:09.12345Z", "R9 09:46:09.12445Z",
                                        "R10 09:46:09.12545Z"}));
}

// 16 bytes hold the 8-byte frame header, one 4-byte record and the 4-byte footer, so each frame
// gives one row.
TEST(FlysplitBinary, Tob2FramesHaveAnEightByteHeaderAndNoRecordNumbers) {
    const std::string rec = bytes_of({0x00, 0x00, 0xC0, 0x3F});  // 1.5
    const std::string bytes = framed_header({.kind = "TOB2", .frame_size = 16}, {{"x", "IEEE4"}}) +
                              frame(16, {kT0, 500, 0, {rec}}, footer(1000), false) +
                              frame(16, {kT0 + 1, 0, 0, {rec}}, footer(1000), false);
    const Read r = read_bytes(bytes);
    // The first frame's sub-second 500, at the default 0.1 ms resolution, is 50 ms. The second
    // frame is one whole second later. Texts hold only the last row's.
    EXPECT_EQ(r.events, (std::vector<std::string>{"R- 09:46:09.05Z", "R- 09:46:10Z"}));
    EXPECT_EQ(r.texts, (std::vector<std::string>{"1.5"}));
}

// The second record gets only 4 of its 14 bytes (12 fixed plus a 2-byte FP2). cut_short is
// therefore reported at one.size(), where that partial record begins.
TEST(FlysplitBinary, ATob1CutWithinARecordGivesTheRecordsBefore) {
    const std::string one = tob1_with("FP2", bytes_of({0x60, 0x1F}));
    std::string bytes = one;
    put_le(bytes, kT0, 4);  // a second record's first bytes
    EXPECT_EQ(read_bytes(bytes).events,
              (std::vector<std::string>{"R1780 09:46:09.005Z",
                                        "cut_short " + std::to_string(one.size())}));
}

TEST(FlysplitBinary, ALayoutsCalibrationAndSentinelsApplyAsForTableFiles) {
    ScratchDir dir("fs_tob_cal");
    const std::string path = (dir / "t.dat").string();
    std::string bytes = tob1_header({{"a", "IEEE4"}, {"b", "LONG"}});
    put_le(bytes, 0x40200000, 4);  // 2.5
    // The cast writes the two's complement bits of -6999, so the LONG field reads back as -6999.
    put_le(bytes, static_cast<std::uint32_t>(-6999), 4);
    write_file(path, bytes);
    const BinaryHeader h = read_binary_header(path);
    // The factors and sentinels are set on the layout after table_array and before the reader is
    // built, so the reader applies them to each row.
    ArrayLayout a = table_array(h.table, h.shape(), "t", {});
    a.factors = {2.0, 1.0};
    a.sentinels = {-6999.0};
    BinaryTableReader reader(path, h, a, 0);
    const BinaryDecoded* d = reader.next();
    // ASSERT rather than EXPECT, since the lines below dereference d.
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->is_row);
    EXPECT_EQ(d->time, nullptr);
    // The file holds 2.5 and the factor is 2.0, giving 5.0.
    EXPECT_EQ(d->cells[0], 5.0);
    EXPECT_EQ(d->texts[0], "") << "a calibrated value has no text of its own";
    EXPECT_TRUE(std::isnan(d->cells[1])) << "a sentinel is an empty cell";
    EXPECT_EQ(d->texts[1], "");
    // sentinel holds 0 for no match. In this test and the next, matching the first listed value
    // gives 1 and the second gives 2.
    EXPECT_EQ(d->sentinel[0], 0);
    EXPECT_EQ(d->sentinel[1], 1) << "which sentinel it was stays known";
    // The file holds one record, so the second call returns null.
    EXPECT_EQ(reader.next(), nullptr);
}

// Both fields hold 6999, which is the second listed sentinel, yet only field b is emptied.
TEST(FlysplitBinary, ARecordNumberIsNeverASentinel) {
    ScratchDir dir("fs_tob_record");
    const std::string path = (dir / "t.dat").string();
    std::string bytes = tob1_header({{"RECORD", "ULONG"}, {"b", "LONG"}});
    put_le(bytes, 6999, 4);
    put_le(bytes, 6999, 4);
    write_file(path, bytes);
    const BinaryHeader h = read_binary_header(path);
    ArrayLayout a = table_array(h.table, h.shape(), "t", {});
    a.sentinels = {-6999.0, 6999.0};
    BinaryTableReader reader(path, h, a, 0);
    const BinaryDecoded* d = reader.next();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cells[0], 6999.0);
    EXPECT_EQ(d->texts[0], "6999");
    EXPECT_EQ(d->sentinel[0], 0);
    EXPECT_TRUE(std::isnan(d->cells[1]));
    EXPECT_EQ(d->sentinel[1], 2) << "over range";
}

// The seed is fixed, so the same 600000-odd values are tested on every run.
TEST(FlysplitBinary, Float32TextsAreTheShortestThatReadBack) {
    // Against std::to_chars(float): random bit patterns of every range, and the short
    // decimals that loggers write, with their neighbours; the value given is the text's.
    std::uint64_t state = 42;
    // Each call moves state by a fixed step and mixes it with shifts and multiplies, giving one
    // 64-bit value.
    auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    std::vector<float> values = {0.4292137f,  -0.031086795f, 1e-05f, 170.0f,         8388608.0f,
                                 16777215.0f, 0.5f,          1.0f,   7.6293945e-06f, 25.390625f};
    // Raw bit patterns can land on any float, NaN, infinities and subnormals included.
    for (int i = 0; i < 300000; ++i)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(next())));
    for (int i = 0; i < 300000; ++i) {
        // The scale runs from 10^0 to 10^6, so f has up to six decimals and lies between -1000 and
        // 1000.
        const double scale = std::pow(10.0, static_cast<int>(next() % 7));
        const float f = static_cast<float>(static_cast<double>(next() % 2000000) / scale - 1000.0);
        values.push_back(f);
        // The float just above each short decimal has no short text of its own, which tests the
        // longer output.
        values.push_back(std::nextafter(f, INFINITY));
    }
    for (float f : values) {
        char ours[48], want[48];
        double v = 0;
        const std::string_view a(
            ours, static_cast<std::size_t>(write_float32_shortest(f, ours, v) - ours));
        const std::string_view b(
            want, static_cast<std::size_t>(std::to_chars(want, want + 32, f).ptr - want));
        // ASSERT stops the test at the first mismatch, whose bits are printed in hex.
        ASSERT_EQ(a, b) << "bits " << std::hex << std::bit_cast<std::uint32_t>(f);
        if (std::isfinite(f)) {
            // v must equal the text read back as a double, not the float widened. Only finite
            // values are checked, since NaN never compares equal.
            ASSERT_EQ(v, std::strtod(std::string(a).c_str(), nullptr)) << a << " has another value";
        }
    }
}
