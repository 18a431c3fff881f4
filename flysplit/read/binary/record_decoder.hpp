// One record of a binary table file to the cells and texts of its table's columns, in the
// order that the table file decoder gives for the same header (columns_of the array):
// values calibrated where the layout calibrates, a layout's sentinels as empty cells (which
// one in sentinel(); a record number is never one), text
// fields as text, time fields as seconds since 1970 with their ISO 8601 text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/columns.hpp"
#include "flysplit/read/binary/binary_header.hpp"

namespace flysplit {

class RecordDecoder {
  public:
    RecordDecoder(const BinaryHeader& h, const ArrayLayout& a, std::int64_t offset_seconds);

    // Decodes the record at `p`; `record` is its number where the frames give it (TOB3).
    // The texts stay valid until the next call and while the record's bytes do.
    void decode(const std::uint8_t* p, std::int64_t record);

    std::span<const double> cells() const { return cells_; }
    std::span<const std::string_view> texts() const { return texts_; }
    // Per cell: 0, or k when the value was the layout's k-th sentinel.
    std::span<const std::uint8_t> sentinel() const { return sentinel_; }

  private:
    struct Plan {
        FieldType type;
        std::uint32_t at = 0;       // in the record
        bool frame_record = false;  // the frames' record number, no field of the record
        bool record = false;        // the table's record number: never a sentinel
        bool as_written = true;     // no factor applies
        double factor = 1.0;
    };
    void number(std::size_t i, double v);
    void time_cell(std::size_t i, const std::uint8_t* p);

    std::vector<Plan> plans_;
    std::vector<double> sentinels_;
    std::int64_t offset_;
    std::vector<double> cells_;
    std::vector<std::string_view> texts_;
    std::vector<std::uint8_t> sentinel_;
    std::vector<char> room_;  // per column: its text, when written
};

}  // namespace flysplit
