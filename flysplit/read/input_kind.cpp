#include "flysplit/read/input_kind.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The start of a regular file: up to its first kTableHeaderLines lines (a header line is
// at most kMaxLineBytes long). Empty for inputs that can be read only once (standard
// input, pipes, devices): they are not opened here, and are read as mixed-array files.
std::string file_start(const std::string& path) {
    // A FIFO is not even opened: opening it would wait for its writer, and closing it
    // could leave the writer's data unread.
    struct stat st {};
    if (path == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail_on_file(path, std::strerror(errno));
    std::string out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::size_t most = kTableHeaderLines * (kMaxLineBytes + 2);
        char buf[1 << 16];
        while (out.size() < most && std::count(out.begin(), out.end(), '\n') < kTableHeaderLines) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int e = errno;
                ::close(fd);
                fail_on_file(path, std::strerror(e));
            }
            if (n == 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

// The next line of `text` from `at` (a CR before its LF dropped); false at the end.
bool next_line(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at >= text.size()) return false;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    return true;
}

InputFile detect(const std::string& path) {
    InputFile f;
    f.path = path;
    const std::string start = file_start(path);
    std::size_t at = 0;
    std::string_view line;
    if (!next_line(start, at, line) || !starts_table_file(line)) return f;
    f.table = true;
    if (warn_cr_line_ends(start, path)) {
        fail_on_file(path,
                     "a table file whose lines end in carriage returns alone: its header "
                     "reads as one line (line ends LF or CR LF are read)");
    }
    if (line.size() > kMaxLineBytes) {
        fail_on_file(path,
                     "header line 1 is longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
    std::array<std::string, kTableHeaderLines> lines;
    lines[0] = std::string(without_mark(line));
    for (int i = 1; i < kTableHeaderLines; ++i) {
        if (!next_line(start, at, line)) {
            fail_on_file(path, "a table file whose header ends after " + std::to_string(i) +
                                   " of its 4 lines");
        }
        if (line.size() > kMaxLineBytes) {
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
