// What each input is, decided here and nowhere else, by the first line of the file: each
// kind of input claims the files it knows (a table file's first field is "TOA5"); a file
// that no kind claims is a mixed-array file, and so is an input that can be read only once
// (standard input, a pipe): a table file is given as a file. A binary table file's first
// field is "TOB1", "TOB2" or "TOB3". After that the kind's
// operations (InputKindOps) serve it, and nothing downstream asks which kind it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/read/table/table_header.hpp"

namespace flysplit {

enum class InputKind {
    mixed_array,   // lines of values by array ID; a layout says what they hold
    table_text,    // TOA5: four header lines name the fields; one record a line
    table_binary,  // TOB1, TOB2, TOB3: a text header, then records (in frames) in binary
};

struct InputFile {
    std::string path;
    InputKind kind = InputKind::mixed_array;
    TableHeader header;  // a table file's
};

class TableReader;

// One kind's operations. A kind that describes itself has all of them; the mixed-array
// kind none (its lines are read by the layout, read/mixed/).
struct InputKindOps {
    InputKind kind;
    std::string_view name;
    // Whether a file whose first line is `first_line` is of this kind.
    bool (*claims)(std::string_view first_line);
    // The header of a file of this kind from the start of the file (`start`: its first
    // lines); throws Failure naming the file when it is cut short or malformed.
    TableHeader (*read_header)(const std::string& path, std::string_view start);
    // What the cells of a logger table's files hold, read ahead of the split.
    TableShape (*shape)(const std::vector<std::string>& files, const TableHeader& h,
                        std::int64_t offset_seconds);
    // The reader of a logger table, whose array is `a`.
    std::unique_ptr<TableReader> (*reader)(const TableHeader& h, const ArrayLayout& a,
                                           std::int64_t offset_seconds);
};

// The operations of `kind`.
const InputKindOps& kind_ops(InputKind kind);

// Every input, in the order given. A table file whose header is cut short or malformed
// throws Failure naming the file; so does a file that cannot be read.
std::vector<InputFile> detect_inputs(const std::vector<std::string>& paths);

}  // namespace flysplit
