// The one contract of every input kind: a source of units (a line of a text file, a record
// of a binary file), each of which became a row, a header line, or nothing, and may bring
// log entries. The run reads every source through the same loop (run.cpp), which numbers
// the units through all inputs and hands rows and log entries to the writers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "flysplit/read/log_kind.hpp"
#include "flysplit/text/calendar.hpp"
#include "flysplit/write/row_sink.hpp"

namespace flysplit {

// A log entry of a unit: the rejection of a unit that is no row, or a warning about a row.
struct LogNote {
    LogKind kind = LogKind::bad_data;
    std::optional<std::int32_t> id;  // the array's ID, when a mixed-array line gave it
    std::string_view detail;
    const Instant* latest = nullptr;  // the latest row time known at the unit, if any
};

// What one unit of input became. The views stay valid until the source's next call.
struct Unit {
    std::string_view text;           // the unit as it stands, for the log
    bool header = false;             // a header line: counted apart, neither row nor rejected
    const Row* row = nullptr;        // the row (its `line` is set by the run), or null
    std::span<const LogNote> notes;  // the rejection of a unit that is no row and no header,
                                     // or the warnings of a row, in the order logged
};

class RowSource {
  public:
    virtual ~RowSource() = default;
    // The next unit; false at the end of the input.
    virtual bool next(Unit& u) = 0;
    // Bytes of input read so far.
    virtual std::uint64_t bytes_read() const = 0;
};

}  // namespace flysplit
