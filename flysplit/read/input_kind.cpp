#include "flysplit/read/input_kind.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "flysplit/failure.hpp"
#include "flysplit/read/binary/binary_file.hpp"
#include "flysplit/read/input.hpp"
#include "flysplit/read/table/table_scan.hpp"
#include "flysplit/read/table/toa5_file.hpp"

namespace flysplit {

namespace {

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

// The first line of `start` (a CR before its LF dropped).
std::string_view first_line(std::string_view start) {
    std::string_view line = start.substr(0, start.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Every kind of input that describes itself, once: adding a kind is one line here.
constexpr InputKindOps kKinds[] = {
    {InputKind::table_text, "table file", starts_table_file, read_toa5_header, scan_table,
     toa5_reader},
    {InputKind::table_binary, "binary table file", starts_binary_file, binary_table_header,
     binary_shape, binary_reader},
};

constexpr InputKindOps kMixedArray{
    InputKind::mixed_array, "mixed-array file", nullptr, nullptr, nullptr, nullptr};

InputFile detect(const std::string& path) {
    InputFile f;
    f.path = path;
    const std::string start = file_start(path);
    if (start.empty()) return f;
    const std::string_view line = first_line(start);
    for (const InputKindOps& k : kKinds) {
        if (!k.claims(line)) continue;
        f.kind = k.kind;
        f.header = k.read_header(path, start);
        break;
    }
    return f;
}

}  // namespace

const InputKindOps& kind_ops(InputKind kind) {
    for (const InputKindOps& k : kKinds) {
        if (k.kind == kind) return k;
    }
    return kMixedArray;
}

std::vector<InputFile> detect_inputs(const std::vector<std::string>& paths) {
    std::vector<InputFile> out;
    out.reserve(paths.size());
    for (const std::string& p : paths) out.push_back(detect(p));
    return out;
}

}  // namespace flysplit
