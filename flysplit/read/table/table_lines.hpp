// The lines of a table file after its own header, told apart as they come: a header again
// inside the file (files joined with `cat day1.dat day2.dat`) is four header lines, not
// data; after a header unlike the table's (another station, table or fields) the data
// lines are not the table's until its own header comes again. The first pass and the
// reading share this rule, so a header's quoted "RECORD" never makes a column text.
#pragma once

#include <cstddef>
#include <string_view>

#include "flysplit/read/table/quoted_fields.hpp"
#include "flysplit/read/table/table_header.hpp"

namespace flysplit {

class TableLines {
  public:
    enum class Line {
        data,            // a data line of the table
        header,          // a line of a header again, like the table's so far
        header_differs,  // the first line where a header again differs from the table's
        foreign_data,    // a data line after a header unlike the table's
    };

    // For one file of the table, from the line after its own header.
    explicit TableLines(const TableHeader& h) : h_(h) {}

    Line next(std::string_view line);

  private:
    bool same_line(std::size_t no, std::string_view line);

    const TableHeader& h_;
    FieldSplitter splitter_;
    std::size_t left_ = 0;  // header lines still to come
    bool foreign_ = false;  // the latest header again is unlike the table's
};

}  // namespace flysplit
