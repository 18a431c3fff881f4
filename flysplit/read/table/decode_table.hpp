// Decoding of the data lines of one table (the files of one header, in order): each line
// becomes a row of the table's array or is rejected with a log kind. Faults of real
// tables are found here:
//   a gap in the record numbers          records_missing (a warning: the row is kept)
//   the same record and time again       repeated_record (rejected: no second row; among
//                                        the latest kRecentRecords rows, a reset between)
//   the record number falling back       clock_reset     (a warning: the row is kept)
//   the time going back, records going on time_backwards (a warning: the row is kept; with
//                                        a gap, both warnings)
//   a record number that is empty, NAN,  bad_data        (rejected: the record checks go
//     not whole or below 0                               on from the row before)
//   a field count other than the header's wrong_field_count (rejected)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/columns.hpp"
#include "flysplit/read/log_kind.hpp"
#include "flysplit/read/table/quoted_fields.hpp"
#include "flysplit/read/table/table_header.hpp"
#include "flysplit/text/calendar.hpp"
#include "flysplit/read/record_checks.hpp"

namespace flysplit {

struct TableDecoded {
    bool is_row = false;
    LogKind kind = LogKind::bad_data;  // a rejected line's
    std::string detail;                // of the rejection
    // A row's warnings, in this order: a gap, then the time going back.
    std::array<TableWarning, 2> warning_room;
    std::size_t warnings = 0;
    const Instant* time = nullptr;  // a row's time; null when the table has no TIMESTAMP
    std::span<const double> cells;  // as columns_of() names them; NaN: empty
    // One per cell: text cells' text, time cells' ISO 8601 text, numbers' canonical text
    // (the shortest text of the double, when the decoder has it); empty: none.
    std::span<const std::string_view> texts;
    // One per cell: 0, or which of the array's sentinels (from 1) the value was (the cell
    // is then empty).
    std::span<const std::uint8_t> sentinel;
};

class TableDecoder {
  public:
    TableDecoder(const TableHeader& h, const ArrayLayout& a, std::int64_t offset_seconds);

    // Decodes one data line (without its line end); the views stay valid until the next call.
    const TableDecoded& decode(std::string_view line);

  private:
    bool fill_cells();
    bool time_cell(std::size_t i, std::string_view text);
    bool number_cell(std::size_t i, std::string_view text);
    bool read_time(std::string_view field);
    bool read_record(std::string_view field);
    bool check_sequence();
    void reject(LogKind k, std::string detail);
    void warn(LogKind k, std::string detail);

    std::size_t field_count_;
    std::optional<std::size_t> time_field_, record_field_;
    RecordChecks checks_;
    std::vector<Column> columns_;
    std::vector<std::size_t> field_of_;  // per column of columns_: its field
    std::vector<ColumnMeta::Kind> kind_of_;
    std::vector<std::string> names_;
    std::vector<double> sentinels_;
    std::int64_t offset_;
    FieldSplitter splitter_;
    std::vector<double> cells_;
    std::vector<std::string_view> texts_;
    std::vector<std::uint8_t> sentinel_;
    std::vector<std::string> iso_;  // storage of time cells' texts
    std::vector<char> text_room_;   // storage of numbers' canonical texts, per cell
    Instant time_;
    std::int64_t record_ = -1;
    TableDecoded out_;
};

}  // namespace flysplit
