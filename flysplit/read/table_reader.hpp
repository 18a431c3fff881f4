// The inputs that describe themselves (table files: a header names their fields) are read
// as logger tables: the files of one header, in the order given, one array of the run. A
// kind of such input gives, through its operations (input_kind.hpp), a TableReader per
// logger table, whose state (the record checks, the latest time) runs on from file to file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "flysplit/read/input_kind.hpp"
#include "flysplit/read/row_source.hpp"
#include "flysplit/read/table/table_header.hpp"

namespace flysplit {

class TableReader;

// One logger table of the run.
struct LoggerTable {
    InputKind kind = InputKind::table_text;
    TableHeader header;
    std::vector<std::string> files;  // in the order given, each once
    std::size_t array = 0;           // the layout's index of its array
    std::string name;                // the array's
    std::string changed_from;        // the last file of the same table before its header changed
    std::unique_ptr<TableReader> reader;
};

class TableReader {
  public:
    virtual ~TableReader() = default;
    // The units of `path`, one of the files of `table`, in order.
    virtual std::unique_ptr<RowSource> open(const LoggerTable& table, const std::string& path) = 0;
};

}  // namespace flysplit
