#include "flysplit/read/table/table_lines.hpp"

#include <vector>

#include "flysplit/read/input_kind.hpp"

namespace flysplit {

namespace {

bool same_fields(const std::vector<Field>& got, const std::vector<std::string>& want) {
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].text != want[i]) return false;
    }
    return true;
}

}  // namespace

// Line `no` (0 to 3) of a header again against the table's: the station and table name of
// the environment line (as one table's files are grouped), the names, units and processing.
bool TableLines::same_line(std::size_t no, std::string_view line) {
    if (!splitter_.split(line)) return false;
    const std::vector<Field>& fs = splitter_.fields();
    switch (no) {
        case 0:
            return fs.size() > 1 && fs[1].text == h_.station() &&
                   (fs.size() > 7 ? fs[7].text : std::string_view()) == h_.table();
        case 1:
            return same_fields(fs, h_.names);
        case 2:
            return same_fields(fs, h_.units);
        default:
            return same_fields(fs, h_.processing);
    }
}

TableLines::Line TableLines::next(std::string_view line) {
    if (left_ == 0 && starts_table_file(line)) {
        left_ = kTableHeaderLines;
        foreign_ = false;
    }
    if (left_ == 0) return foreign_ ? Line::foreign_data : Line::data;
    const std::size_t no = kTableHeaderLines - left_--;
    if (foreign_) return Line::header;
    if (no == 0) line = line.substr(line.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    if (same_line(no, line)) return Line::header;
    foreign_ = true;
    return Line::header_differs;
}

}  // namespace flysplit
