#include "recio/channel/line_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace recio::detail {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr char kDataEnd = 0x1A;  // marks the end of a text file's data

// The first LF or data-end mark in [from, to), or nullptr.
const char* find_terminator(const char* from, const char* to) {
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', to - from));
    const char* stop = lf != nullptr ? lf : to;
    const char* sub = static_cast<const char*>(std::memchr(from, kDataEnd, stop - from));
    return sub != nullptr ? sub : lf;
}

}  // namespace

Outcome LineReader::next(int fd, std::size_t record_length, std::string_view& line) {
    if (ended_) return Outcome::end;
    if (buf_.size() < record_length + 2 || buf_.size() < kReadChunk) {
        buf_.resize(std::max(kReadChunk, record_length + 2) * 2);
    }
    std::size_t scan = beg_;
    for (;;) {
        const char* p = find_terminator(buf_.data() + scan, buf_.data() + end_);
        if (p != nullptr) {
            const bool data_end = *p == kDataEnd;
            std::string_view text = end_line(p);
            if (data_end && text.empty()) return Outcome::end;
            if (!data_end && !text.empty() && text.back() == '\r') text.remove_suffix(1);
            line = text.substr(0, record_length);
            return Outcome::done;
        }
        const std::size_t pending = end_ - beg_;
        if (pending > record_length + 1) return skip_long_line(fd, record_length, line);
        if (eof_) return last_line(record_length, line);
        compact();
        scan = end_;
        if (!fill(fd)) return Outcome::error;
    }
}

// Moves past the line that ends at `terminator` (LF or data-end mark) and returns its
// text without the terminator. A data-end mark ends the file's data as well.
std::string_view LineReader::end_line(const char* terminator) {
    const char* begin = buf_.data() + beg_;
    const std::size_t len = static_cast<std::size_t>(terminator - begin);
    consumed_ += len + 1;
    beg_ += len + 1;
    if (*terminator == kDataEnd) ended_ = true;
    return {begin, len};
}

// At the end of the file: what is left is a last line without LF, or nothing.
Outcome LineReader::last_line(std::size_t record_length, std::string_view& line) {
    const std::size_t pending = end_ - beg_;
    if (pending == 0) {
        ended_ = true;
        return Outcome::end;
    }
    line = std::string_view(buf_.data() + beg_, pending).substr(0, record_length);
    consumed_ += pending;
    beg_ = end_;
    return Outcome::done;
}

void LineReader::compact() {
    if (beg_ > 0) {
        std::memmove(buf_.data(), buf_.data() + beg_, end_ - beg_);
        end_ -= beg_;
        beg_ = 0;
    }
}

// Reads more bytes after end_. False on a system failure, after which the reader reports
// the end of file: an error that makes no progress cannot repeat forever.
bool LineReader::fill(int fd) {
    for (;;) {
        const ssize_t n = ::read(fd, buf_.data() + end_, buf_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return true;
        }
        if (errno == EINTR) continue;
        ended_ = true;
        return false;
    }
}

// The line is longer than the record: keep its first record_length characters and skip
// the rest of it.
Outcome LineReader::skip_long_line(int fd, std::size_t record_length, std::string_view& line) {
    long_line_.assign(buf_.data() + beg_, record_length);
    std::size_t scan = beg_ + record_length;
    for (;;) {
        const char* p = find_terminator(buf_.data() + scan, buf_.data() + end_);
        if (p != nullptr) {
            end_line(p);
            break;
        }
        consumed_ += end_ - beg_;
        beg_ = end_ = 0;
        scan = 0;
        if (eof_) break;
        if (!fill(fd)) return Outcome::error;
    }
    line = long_line_;
    return Outcome::done;
}

}  // namespace recio::detail
