// The table files of a run: grouped into tables (files of the same station, table name and
// fields, in the order given), each table an array of the run's layout, and read file by
// file into rows and log entries for the same writers as the mixed-array files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/progress.hpp"
#include "flysplit/read/table/decode_table.hpp"
#include "flysplit/read/input_kind.hpp"
#include "flysplit/read/table/table_lines.hpp"
#include "flysplit/summary.hpp"
#include "flysplit/write/table_sink.hpp"

namespace flysplit {

// A log entry: line, kind, detail, the line's text, the latest row time known.
using LogEntryFn =
    std::function<void(std::uint64_t, LogKind, std::string_view, std::string_view, const Instant*)>;

class TableRun {
  public:
    // Groups the table files of `inputs` into tables and appends each table's array to
    // `layout` (after the arrays there), named by the layout's entry for the table or by
    // the table, made unique (a changed header: <table>_2). `entries` are the layout's
    // table entries ([sapflow]); `offset_seconds` is the UTC offset.
    TableRun(const std::vector<InputFile>& inputs, Layout& layout,
             const std::vector<ArrayLayout>& entries, std::int64_t offset_seconds);
    ~TableRun();
    TableRun(const TableRun&) = delete;
    TableRun& operator=(const TableRun&) = delete;

    // Reads one table file of the inputs: its header lines, and those of a header again
    // inside it, are counted; each data line becomes a row or a log entry.
    void read(const InputFile& f, TableSink& sink, Tally& tally, const LogEntryFn& log,
              Progress& progress);

    // Summary lines: each table's station and logger, header changes, units not mapped.
    std::vector<std::string> notes(const Layout& layout) const;

  private:
    struct Stream;
    Stream* stream_of(const std::string& path);
    static bool passed_over(TableLines::Line kind, std::uint64_t at, std::string_view line,
                            Tally& tally, const LogEntryFn& log, const Instant* known);
    void add_environment_attributes(Layout& layout) const;

    std::vector<std::unique_ptr<Stream>> streams_;
    std::vector<std::string> entry_notes_;
};

}  // namespace flysplit
