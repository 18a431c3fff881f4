// The table files of a run (every kind that describes itself) as logger tables: the files
// of the same station, table name and fields, in the order given, each logger table an
// array of the run's layout, its files read by its kind's reader (table_reader.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/read/input_kind.hpp"
#include "flysplit/read/row_source.hpp"
#include "flysplit/read/table_reader.hpp"

namespace flysplit {

class LoggerTables {
  public:
    // Groups the table files of `inputs` into logger tables and appends each one's array to
    // `layout` (after the arrays there), named by the layout's entry for the table or by
    // the table, made unique (a changed header: <table>_2). `entries` are the layout's
    // table entries ([sapflow]); `offset_seconds` is the UTC offset.
    LoggerTables(const std::vector<InputFile>& inputs, Layout& layout,
                 const std::vector<ArrayLayout>& entries, std::int64_t offset_seconds);
    ~LoggerTables();
    LoggerTables(const LoggerTables&) = delete;
    LoggerTables& operator=(const LoggerTables&) = delete;

    // The units of `f`, a table file of the inputs.
    std::unique_ptr<RowSource> open(const InputFile& f);

    // Summary lines: each table's station and logger, header changes, units not mapped.
    std::vector<std::string> notes(const Layout& layout) const;

  private:
    LoggerTable* table_of(const std::string& path);
    void add_environment_attributes(Layout& layout) const;

    std::vector<std::unique_ptr<LoggerTable>> tables_;
    std::vector<std::string> entry_notes_;
};

}  // namespace flysplit
