// The first pass over a table's files, before any row is written: what each field holds
// and the table's median time step. A field is text when any of its values is a quoted
// text that is no number, no time and not "NAN"/"INF"/"-INF"; it is a time (the TMx and
// TMn fields) when its quoted values are times, or when it has no value but its processing
// gives times; otherwise it is a number. Memory does not grow with the input.
#pragma once

#include <string>
#include <vector>

#include "flysplit/read/table/table_header.hpp"

namespace flysplit {

TableShape scan_table(const std::vector<std::string>& files, const TableHeader& h,
                      std::int64_t offset_seconds);

}  // namespace flysplit
