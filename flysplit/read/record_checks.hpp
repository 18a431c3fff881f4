// The record checks of a logger table's rows, in reading order, for every kind of table
// file (text and binary):
//   the same record and time again       repeated_record (rejected: no second row; among
//                                        the latest kRecentRecords rows, a reset between)
//   the record number falling back       clock_reset     (a warning: the row is kept)
//   a gap in the record numbers          records_missing (a warning: the row is kept)
//   the time going back, records going on time_backwards (a warning: the row is kept; with
//                                        a gap, both warnings)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "flysplit/read/log_kind.hpp"
#include "flysplit/read/recent_records.hpp"
#include "flysplit/text/calendar.hpp"

namespace flysplit {

struct TableWarning {
    LogKind kind = LogKind::records_missing;
    std::string detail;
};

// What the checks found of one row.
struct SequenceVerdict {
    bool repeated = false;  // rejected as repeated_record, `detail` saying why
    std::string detail;
    std::array<TableWarning, 2> warnings;  // a gap, then the time going back; or a reset
    std::size_t count = 0;
};

class RecordChecks {
  public:
    // `records`: the rows carry record numbers; `times`: they carry times.
    RecordChecks(bool records, bool times) : records_(records), times_(times) {}

    // The row of `record` (ignored without records) at `time` (ignored without times).
    // Valid until the next call.
    const SequenceVerdict& check(std::int64_t record, const Instant& time);

  private:
    struct Seen {
        std::int64_t record = -1;
        Instant time;
    };
    void warn(LogKind k, std::string detail);

    bool records_, times_;
    // The latest row's record and time; the recent rows' records and times, to know a
    // repeated record from a clock reset.
    std::optional<Seen> last_;
    RecentRecords recent_;
    SequenceVerdict out_;
};

}  // namespace flysplit
