// Table files (TOA5) as an input kind: how one is known (its first field is "TOA5"), its
// header read from the start of the file, and the reader of a logger table's files, which
// turns each data line into a row or a log entry (decode_table.hpp) and counts the header
// lines, those of the file's own header and of a header again inside it (table_lines.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "flysplit/layout/layout.hpp"
#include "flysplit/read/table/table_header.hpp"
#include "flysplit/read/table_reader.hpp"

namespace flysplit {

// True for the first line of a table file: its first field is TOA5, quoted or not (a UTF-8
// byte order mark before it is passed over).
bool starts_table_file(std::string_view first_line);

// The header from the start of the file `path` (`start`: at least its first four lines, or
// all of it); throws Failure naming the file when its lines end in carriage returns alone,
// or it is cut short, malformed or has a line over kMaxLineBytes.
TableHeader read_toa5_header(const std::string& path, std::string_view start);

std::unique_ptr<TableReader> toa5_reader(const TableHeader& h, const ArrayLayout& a,
                                         std::int64_t offset_seconds);

}  // namespace flysplit
