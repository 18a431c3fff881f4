#include "flysplit/read/input_kind.hpp"

#include "flysplit/failure.hpp"
#include "flysplit/read/input.hpp"

namespace flysplit {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view without_mark(std::string_view line) {
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        line.remove_prefix(kByteOrderMark.size());
    }
    return line;
}

InputFile detect(const std::string& path) {
    InputFile f;
    f.path = path;
    InputStream in({path});
    std::string_view line;
    bool too_long = false;
    if (!in.next(line, too_long) || too_long || !starts_table_file(line)) return f;
    f.table = true;
    std::array<std::string, kTableHeaderLines> lines;
    lines[0] = std::string(without_mark(line));
    for (int i = 1; i < kTableHeaderLines; ++i) {
        if (!in.next(line, too_long)) {
            fail_on_file(path, "a table file whose header ends after " + std::to_string(i) +
                                   " of its 4 lines");
        }
        if (too_long) {
            fail_on_file(path, "header line " + std::to_string(i + 1) + " is longer than " +
                                   std::to_string(kMaxLineBytes) + " bytes");
        }
        lines[static_cast<std::size_t>(i)] = std::string(line);
    }
    f.header = parse_table_header(lines, path);
    return f;
}

}  // namespace

bool starts_table_file(std::string_view first_line) {
    std::string_view s = without_mark(first_line);
    return s.substr(0, 7) == "\"TOA5\"," || s == "\"TOA5\"" || s.substr(0, 5) == "TOA5," ||
           s == "TOA5";
}

std::vector<InputFile> detect_inputs(const std::vector<std::string>& paths) {
    std::vector<InputFile> out;
    out.reserve(paths.size());
    for (const std::string& p : paths) out.push_back(detect(p));
    return out;
}

}  // namespace flysplit
