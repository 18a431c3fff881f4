// The kinds of log entry, each with its name in the log and the summary, and whether it
// rejects its line (a rejected line is no row) or only warns about a row.
#pragma once

#include <array>
#include <string_view>

namespace flysplit {

enum class LogKind {
    unreadable,
    bad_data,
    unknown_id,
    short_line,
    no_year,
    time_backwards,
    extra_values,
    // Table files:
    wrong_field_count,
    repeated_record,
    records_missing,
    clock_reset,
    header_changed,
    // Binary table files:
    bad_frame,
    stale_frames,
    cut_short,
};

struct LogKindInfo {
    LogKind kind;
    std::string_view name;
    bool rejects;
};

// Every kind once, in the order of the enumeration (and of the summary).
inline constexpr std::array kLogKindTable{
    LogKindInfo{LogKind::unreadable, "unreadable", true},
    LogKindInfo{LogKind::bad_data, "bad_data", true},
    LogKindInfo{LogKind::unknown_id, "unknown_id", true},
    LogKindInfo{LogKind::short_line, "short_line", true},
    LogKindInfo{LogKind::no_year, "no_year", true},
    LogKindInfo{LogKind::time_backwards, "time_backwards", false},
    LogKindInfo{LogKind::extra_values, "extra_values", false},
    // A line of a table file with more or fewer fields than its header names.
    LogKindInfo{LogKind::wrong_field_count, "wrong_field_count", true},
    // A record read before (same record number and time): collected twice, kept once.
    LogKindInfo{LogKind::repeated_record, "repeated_record", true},
    // A gap in the record numbers; the row after it is kept.
    LogKindInfo{LogKind::records_missing, "records_missing", false},
    // The record number falling back (the logger restarted); the row is kept.
    LogKindInfo{LogKind::clock_reset, "clock_reset", false},
    // A file of a table whose header differs from the earlier files': a table of its own.
    LogKindInfo{LogKind::header_changed, "header_changed", false},
    // Frames of a binary table file that fail validation (a stamp of another file) amid
    // valid ones, or minor frames that do not fill their frame: no values from them.
    LogKindInfo{LogKind::bad_frame, "bad_frame", true},
    // The frames after a binary table file's last valid one: an older file's bytes, never
    // written by this file (a card taken out early).
    LogKindInfo{LogKind::stale_frames, "stale_frames", true},
    // A file that ends within a frame or record: what comes before it is read.
    LogKindInfo{LogKind::cut_short, "cut_short", true},
};
inline constexpr int kLogKinds = static_cast<int>(kLogKindTable.size());

constexpr const LogKindInfo& log_kind_info(LogKind k) {
    return kLogKindTable[static_cast<std::size_t>(k)];
}
// The kinds that only table files give (a summary of mixed-array files leaves them out).
constexpr bool table_file_kind(LogKind k) {
    return k >= LogKind::wrong_field_count;
}
// The kinds that only binary table files give (a summary of text files leaves them out).
constexpr bool binary_file_kind(LogKind k) {
    return k >= LogKind::bad_frame;
}
constexpr std::string_view log_kind_name(LogKind k) {
    return log_kind_info(k).name;
}

}  // namespace flysplit
