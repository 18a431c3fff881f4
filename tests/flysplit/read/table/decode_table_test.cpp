// The table decoder on the data lines of one table, handed to it directly: cells and their
// texts, the row time, and the record checks, each line's outcome against a table.
#include "flysplit/read/table/decode_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flysplit/read/table/table_header.hpp"

using namespace flysplit;

namespace {

std::string outcome(const TableDecoded& d) {
    if (!d.is_row) return std::string(log_kind_name(d.kind));
    std::string s;
    if (d.time != nullptr) {
        char iso[kIsoMax];
        s += std::string(iso, format_iso(*d.time, iso));
    }
    for (std::size_t i = 0; i < d.cells.size(); ++i) {
        s += ";";
        s += std::isnan(d.cells[i]) ? "nan" : std::to_string(d.cells[i]).substr(0, 4);
        if (!d.texts.empty()) s += "|" + std::string(d.texts[i]);
    }
    for (std::size_t w = 0; w < d.warnings; ++w) {
        s += " +" + std::string(log_kind_name(d.warning_room[w].kind));
    }
    return s;
}

}  // namespace

TEST(TableDecoder, LinesOfOneTable) {
    const TableHeader h = parse_table_header(
        {"\"TOA5\",\"S\",\"M\",\"1\",\"OS\",\"p\",\"1\",\"tab\"", "\"TIMESTAMP\",\"RECORD\",\"a\"",
         "\"TS\",\"RN\",\"\"", "\"\",\"\",\"Smp\""},
        "t.dat");
    TableShape shape;
    shape.kinds = {ColumnMeta::Kind::timestamp, ColumnMeta::Kind::number, ColumnMeta::Kind::number};
    const ArrayLayout a = table_array(h, shape, "tab", Layout{}.unit_spellings);
    TableDecoder decoder(h, a, 0);
    const std::pair<const char*, const char*> cases[] = {
        {"\"2024-01-01 00:00:00\",1,2.5", "2024-01-01T00:00:00Z;1.00|1;2.50|2.5"},
        {"\"2024-01-01 00:01:00\",2,\"NAN\"", "2024-01-01T00:01:00Z;2.00|2;nan|"},
        // The same record and time again: collected twice, kept once.
        {"\"2024-01-01 00:01:00\",2,7", "repeated_record"},
        // A gap in the record numbers: the row is kept with a warning.
        {"\"2024-01-01 00:05:00\",5,3", "2024-01-01T00:05:00Z;5.00|5;3.00|3 +records_missing"},
        // The record number falling back: the logger restarted.
        {"\"2024-01-01 00:06:00\",1,3", "2024-01-01T00:06:00Z;1.00|1;3.00|3 +clock_reset"},
        {"\"2024-01-01 00:07:00\",2", "wrong_field_count"},
        {"\"2024-01-01 00:07:00\",1.5,4", "bad_data"},
    };
    for (const auto& [line, want] : cases) {
        EXPECT_EQ(outcome(decoder.decode(line)), want) << line;
    }
}
