/*
 * Reads a list of inputs as one stream of lines. The constructor checks each path up front.
 * open_next_file then opens each source in turn, read_block appends to a buffer, fill compacts
 * that buffer, and next cuts lines out of [begin_, end_). Once copy_read_once is set, each input
 * that can be read only once is also written to a scratch copy as its bytes arrive. After the
 * stream has been read to its end, again passes those copies to a new stream, which rewinds and
 * reads them in place of the originals.
 */
#include "flysplit/read/input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "flysplit/failure.hpp"
#include "recio/channel/line_ends.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/channel/write_fully.hpp"

namespace flysplit {

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;
// The buffer must hold the start of a file that the line-end check reads at once.
static_assert(kBlockBytes >= recio::kLineEndLookAhead);

constexpr const char* kStdin = "-";

// Opens `path` for reading, refusing what is no file of lines (a directory).
int open_input(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of child processes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail_on_file(path, std::strerror(errno));
    struct stat st {};
    // A directory can be opened read-only, so fstat is what catches it; the descriptor is closed
    // before failing.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail_on_file(path, "is a directory, not a file");
    }
    return fd;
}

// What can be read only once is checked without opening it: opening a FIFO waits for its
// writer, and the data would be gone by the time it is opened again.
void check_input(const std::string& path) {
    struct stat st {};
    // For "-", only checks that standard input is open and is no directory, reading nothing.
    if (path == kStdin) {
        if (::fstat(STDIN_FILENO, &st) != 0) fail_on_file(input_name(path), "is closed");
        if (S_ISDIR(st.st_mode)) fail_on_file(input_name(path), "is a directory, not a file");
        return;
    }
    if (::stat(path.c_str(), &st) != 0) fail_on_file(path, std::strerror(errno));
    if (S_ISDIR(st.st_mode)) fail_on_file(path, "is a directory, not a file");
    // A regular file is opened and closed at once, so errors surface now. Other kinds are checked
    // with access only, since opening a FIFO would wait for its writer.
    if (S_ISREG(st.st_mode)) {
        ::close(open_input(path));
    } else if (::access(path.c_str(), R_OK) != 0) {
        fail_on_file(path, std::strerror(errno));
    }
}

bool read_once(const std::string& path) {
    struct stat st {};
    // A path that stat cannot read counts as a regular file here.
    return path == kStdin || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode));
}

}  // namespace

std::string input_name(const std::string& path) {
    return path == kStdin ? "standard input" : path;
}

InputStream::InputStream(std::vector<std::string> paths)
    : paths_(std::move(paths)), buf_(kBlockBytes + kMaxLineBytes) {
    bool stdin_named = false;
    for (const std::string& p : paths_) {
        // std::exchange returns the old flag, so only a second "-" throws.
        if (p == kStdin && std::exchange(stdin_named, true)) {
            throw Failure(kUsageFailure, "standard input (-) is named twice");
        }
        check_input(p);
        sources_.push_back(Source{p});
    }
}

InputStream::InputStream(std::vector<Source> sources, std::vector<std::string> paths)
    : paths_(std::move(paths)), sources_(std::move(sources)), buf_(kBlockBytes + kMaxLineBytes) {}

// Standard input is never closed, since owns_fd_ is false for it. Copies not yet handed on are
// closed here.
InputStream::~InputStream() {
    if (fd_ >= 0 && owns_fd_) ::close(fd_);
    for (const Source& s : sources_) {
        if (s.given_fd >= 0) ::close(s.given_fd);
        if (s.copy_fd >= 0) ::close(s.copy_fd);
    }
}

bool InputStream::has_read_once_input() const {
    for (const std::string& p : paths_) {
        if (read_once(p)) return true;
    }
    return false;
}

void InputStream::copy_read_once(std::function<int(const std::string&)> make_copy,
                                 std::string where) {
    make_copy_ = std::move(make_copy);
    copy_place_ = std::move(where);
}

// Each copy moves to the new stream's given_fd and is set to -1 here, so only one stream closes
// it. Line-end warnings are not repeated for the new stream.
std::unique_ptr<InputStream> InputStream::again() {
    std::vector<Source> sources;
    for (Source& s : sources_) {
        Source n{s.path};
        if (s.copy_fd >= 0) {
            n.given_fd = std::exchange(s.copy_fd, -1);
        } else if (read_once(s.path)) {
            fail_on_file(input_name(s.path), "can be read only once");
        }
        sources.push_back(std::move(n));
    }
    std::unique_ptr<InputStream> fresh(new InputStream(std::move(sources), paths_));
    fresh->warn_ = false;
    return fresh;
}

bool InputStream::open_next_file() {
    if (fd_ >= 0 && owns_fd_) ::close(fd_);
    fd_ = -1;
    if (next_file_ == sources_.size()) return false;
    Source& s = sources_[next_file_++];
    owns_fd_ = true;
    if (s.given_fd >= 0) {
        fd_ = std::exchange(s.given_fd, -1);
        // The copy's offset sits at its end after writing, so it is rewound to its start.
        if (::lseek(fd_, 0, SEEK_SET) != 0) {
            fail_on_file(input_name(s.path),
                         std::string("cannot read its copy again: ") + std::strerror(errno));
        }
    } else if (s.path == kStdin) {
        fd_ = STDIN_FILENO;
        owns_fd_ = false;
    } else {
        fd_ = open_input(s.path);
    }
    if (make_copy_ && read_once(s.path)) s.copy_fd = make_copy_(input_name(s.path));
    eof_ = false;
    skipping_ = false;
    file_bytes_ = 0;
    // Resetting the buffer here keeps lines from running from one file into the next.
    begin_ = end_ = 0;
    return true;
}

// One read into the free end of the buffer, copied where copies are kept; false at the
// end of the file.
bool InputStream::read_block() {
    for (;;) {
        ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (n > 0) {
            const Source& s = sources_[next_file_ - 1];
            std::string_view got(buf_.data() + end_, static_cast<std::size_t>(n));
            // Bytes are copied before any line is cut from them, so the copy holds every byte
            // read.
            if (s.copy_fd >= 0) {
                recio::Written w = recio::write_fully(s.copy_fd, got);
                if (!w.ok()) {
                    fail_on_file(copy_place_, "cannot copy " + input_name(s.path) +
                                                  " there: " + std::strerror(w.error));
                }
            }
            end_ += got.size();
            file_bytes_ += got.size();
            bytes_ += got.size();
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) fail_on_file(input_name(current()), std::strerror(errno));
    }
}

bool warn_cr_line_ends(std::string_view start, const std::string& path) {
    if (!recio::cr_line_ends_alone(start)) return false;
    std::cerr << "flysplit: warning: " << recio::shown_escaped(input_name(path))
              << " seems to use carriage returns alone as line ends: it is read as one long "
                 "line\n";
    return true;
}

// Warns when the file's start shows carriage returns alone as line ends.
void InputStream::check_line_ends() {
    if (warn_) warn_cr_line_ends(std::string_view(buf_.data(), end_), current());
}

bool InputStream::fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        // Moves the unconsumed bytes to the front: begin_ 900 and end_ 1000 leave 100 bytes at 0.
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const bool file_start = file_bytes_ == 0;
    if (!read_block()) return false;
    if (file_start) {
        // The start of a file is read as far as its line ends are judged from.
        while (file_bytes_ < recio::kLineEndLookAhead && read_block()) {
        }
        check_line_ends();
    }
    return true;
}

// The line [start, start + len) of the buffer, a CR at its end dropped, cut at
// kMaxLineBytes.
void InputStream::hand_out(std::size_t start, std::size_t len, std::string_view& line,
                           bool& too_long) const {
    const char* base = buf_.data();
    // A CR is dropped from the last line of a file even without an LF after it.
    if (len > 0 && base[start + len - 1] == '\r') --len;
    too_long = len > kMaxLineBytes;
    line = std::string_view(base + start, too_long ? kMaxLineBytes : len);
}

bool InputStream::next(std::string_view& line, bool& too_long) {
    for (;;) {
        const char* base = buf_.data();
        const void* nl = std::memchr(base + begin_, '\n', end_ - begin_);
        const std::size_t start = begin_;
        if (nl != nullptr) {
            std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            begin_ = at + 1;
            // A newline while skipping ends the tail of a line that was too long; that tail is not
            // handed out.
            if (std::exchange(skipping_, false)) continue;
            hand_out(start, at - start, line, too_long);
            return true;
        }
        const std::size_t held = end_ - begin_;
        if (held > kMaxLineBytes) {
            // Hand out the start of a line too long to hold, then pass over the rest of it.
            begin_ = end_;
            // The first pass hands out the line's start and sets skipping_. Later passes only
            // discard bytes until the next newline.
            if (std::exchange(skipping_, true)) continue;
            hand_out(start, held, line, too_long);
            return true;
        }
        // eof_ starts true, so the first call falls through to open_next_file.
        if (fill()) continue;
        if (held > 0) {
            // The file's last line, without a line end (fill() may have moved it).
            const std::size_t last = begin_;
            begin_ = end_;
            if (std::exchange(skipping_, false)) continue;
            hand_out(last, held, line, too_long);
            return true;
        }
        // False once every source has been opened and read.
        if (!open_next_file()) return false;
    }
}

}  // namespace flysplit
