// Binary table files (TOB1, TOB2, TOB3) as an input kind: known by the first header field,
// their header given as a table file's (binary_header.hpp), and the reader of a logger
// table's files: its header lines are header units, each record a unit that becomes a row
// (after the record checks every table kind shares), each fault of the file a unit that is
// logged with its byte offset and reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/read/table/table_header.hpp"
#include "flysplit/read/table_reader.hpp"

namespace flysplit {

bool starts_binary_file(std::string_view first_line);

// The header of the binary table file `path`, as a table file's.
TableHeader binary_table_header(const std::string& path, std::string_view start);

// What the header tells of the cells (the types of its fields) and the record interval.
TableShape binary_shape(const std::vector<std::string>& files, const TableHeader& h,
                        std::int64_t offset_seconds);

std::unique_ptr<TableReader> binary_reader(const TableHeader& h, const ArrayLayout& a,
                                           std::int64_t offset_seconds);

}  // namespace flysplit
