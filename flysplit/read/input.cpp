#include "flysplit/read/input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "flysplit/failure.hpp"

namespace flysplit {

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// Opens `path` for reading, refusing what is no file of lines (a directory).
int open_input(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail_on_file(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail_on_file(path, "is a directory, not a file");
    }
    return fd;
}

}  // namespace

InputStream::InputStream(std::vector<std::string> paths)
    : paths_(std::move(paths)), buf_(kBlockBytes + kMaxLineBytes) {
    for (const std::string& p : paths_) ::close(open_input(p));
}

InputStream::~InputStream() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputStream::open_next_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (next_file_ == paths_.size()) return false;
    fd_ = open_input(paths_[next_file_++]);
    eof_ = false;
    skipping_ = false;
    begin_ = end_ = 0;
    return true;
}

bool InputStream::fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            bytes_ += static_cast<std::uint64_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) fail_on_file(paths_[next_file_ - 1], std::strerror(errno));
    }
}

// The line [start, start + len) of the buffer, a CR at its end dropped, cut at
// kMaxLineBytes.
void InputStream::hand_out(std::size_t start, std::size_t len, std::string_view& line,
                           bool& too_long) const {
    const char* base = buf_.data();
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
            if (std::exchange(skipping_, false)) continue;
            hand_out(start, at - start, line, too_long);
            return true;
        }
        const std::size_t held = end_ - begin_;
        if (held > kMaxLineBytes) {
            // Hand out the start of a line too long to hold, then pass over the rest of it.
            begin_ = end_;
            if (std::exchange(skipping_, true)) continue;
            hand_out(start, held, line, too_long);
            return true;
        }
        if (fill()) continue;
        if (held > 0) {
            // The file's last line, without a line end (fill() may have moved it).
            const std::size_t last = begin_;
            begin_ = end_;
            if (std::exchange(skipping_, false)) continue;
            hand_out(last, held, line, too_long);
            return true;
        }
        if (!open_next_file()) return false;
    }
}

}  // namespace flysplit
