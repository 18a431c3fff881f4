// The text header of a binary table file (TOB1, TOB2, TOB3): CSV lines with quoted fields,
// each ending in CR LF, then the binary data.
//   TOB1 (5 lines)                                 TOB2/TOB3 (6 lines)
//   "TOB1",station,...,signature,table name        "TOB3",station,...,signature,created
//   field names                                    table name,"5 MSEC","988","216",
//   units                                            "13533","Sec100Usec",ring,removed,n
//   processing                                     field names, units, processing
//   data types ("IEEE4","FP2","ASCII(12)",...)     data types (space-padded to 512 bytes)
// It is given as the header of a table file (TOA5) of the same table, as the vendor's
// converter writes one: the environment line ends with the table name, the fields start
// with TIMESTAMP (frames' times, or a TOB1's SECONDS and NANOSECONDS) and RECORD (TOB3
// frames' record numbers, or a TOB1's RECORD), units "TS", "RN" and no processing for them.
// So a binary table's columns, names, units and processing are those of its TOA5 twin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/read/binary/field_type.hpp"
#include "flysplit/read/table/table_header.hpp"

namespace flysplit {

enum class BinaryKind { tob1, tob2, tob3 };

// Bytes a header may take before its data: far more than any logger's.
inline constexpr std::size_t kMaxBinaryHeader = 1 << 20;
// The largest frame accepted (a reader holds a few frames in memory).
inline constexpr std::uint32_t kMaxFrameSize = 1 << 24;
// Seconds from 1970-01-01 to 1990-01-01, the loggers' epoch.
inline constexpr std::int64_t kLoggerEpoch = 631152000;

struct BinaryHeader {
    BinaryKind kind = BinaryKind::tob1;
    TableHeader table;    // as the table file's header of the same table
    std::string created;  // TOB2/TOB3: the file's creation time, as written

    // The fields of a record, in order: their types and byte offsets.
    std::vector<FieldType> types;
    std::vector<std::uint32_t> offsets;
    std::uint32_t record_size = 0;
    std::size_t header_size = 0;  // bytes before the data

    // Where each field of `table` comes from: a field of the record (its index), or
    // kFrameTime / kFrameRecord (the frames' time and record number, or a TOB1's folded
    // SECONDS and NANOSECONDS).
    static constexpr int kFrameTime = -1;
    static constexpr int kFrameRecord = -2;
    std::vector<int> source;
    // TOB1: the record fields of the time and the record number, when there are such.
    std::optional<std::size_t> seconds_field, nanoseconds_field, record_field;

    // TOB2/TOB3: the table line.
    std::int64_t interval_ns = 0;  // the record interval
    std::uint32_t frame_size = 0;
    std::int64_t table_size = 0;     // records the logger meant the file to hold
    std::uint16_t stamp = 0;         // the validation stamp of this file's frames
    std::int64_t resolution_ns = 0;  // of a frame's sub-second count
    std::int64_t card_removed = 0;   // seconds since 1990; 0: the card was not removed

    bool framed() const { return kind != BinaryKind::tob1; }
    std::uint32_t frame_header_size() const { return kind == BinaryKind::tob3 ? 12 : 8; }
    // Records of a full frame: (frame size - header - footer) / record size.
    std::uint32_t records_per_frame() const {
        return (frame_size - frame_header_size() - 4) / record_size;
    }
    // What the header tells of the data: each field's kind, and the record interval.
    TableShape shape() const;
    // The binary type of field i of `table` (for an output that keeps types): a TOB3
    // frame's record number is a ULONG; none for the time.
    std::optional<FieldType> table_field_type(std::size_t i) const {
        if (i >= source.size() || source[i] == kFrameTime) return std::nullopt;
        if (source[i] == kFrameRecord) return FieldType{Encoding::integer, 4, false, false};
        return types[static_cast<std::size_t>(source[i])];
    }
};

// The kind of file whose first bytes these are: "TOB1", "TOB2" or "TOB3" as the first
// header field (quoted); none for any other file.
std::optional<BinaryKind> binary_kind_of(std::string_view first_bytes);

// The header from the file's first bytes (the header whole, or more). Throws Failure
// naming `file`, the line and the condition: the status kUsageFailure for a field type that
// is not known (naming the field and the type), kRunFailure for a header that is malformed
// or cut short.
BinaryHeader parse_binary_header(std::string_view bytes, const std::string& file);

// The header of the file at `path` (reads at most kMaxBinaryHeader bytes of it).
BinaryHeader read_binary_header(const std::string& path);

}  // namespace flysplit
