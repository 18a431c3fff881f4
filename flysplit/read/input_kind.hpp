// What each input is, decided here and nowhere else: a file whose first field is "TOA5" is
// a table file (its four header lines are read here too); any other is a mixed-array file,
// and so is an input that can be read only once (standard input, a pipe): a table file is
// given as a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "flysplit/read/table/table_header.hpp"

namespace flysplit {

struct InputFile {
    std::string path;
    bool table = false;
    TableHeader header;  // a table file's
};

// True for the first line of a table file: its first field is TOA5, quoted or not (a UTF-8
// byte order mark before it is passed over).
bool starts_table_file(std::string_view first_line);

// Every input, in the order given. A table file whose header is cut short or malformed
// throws Failure naming the file; so does a file that cannot be read.
std::vector<InputFile> detect_inputs(const std::vector<std::string>& paths);

}  // namespace flysplit
