#include "recio/channel.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "recio/stop.hpp"
#include "recio/text_field.hpp"

namespace recio {

namespace {

constexpr int kMaxUnit = 999;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr char kDataEnd = 0x1A;  // marks the end of a text file's data

std::string system_text(int err) {
    if (err == ENOSPC) return "disk full";
    return std::strerror(err);
}

// Buffered reader of text lines from a file descriptor.
class LineReader {
  public:
    // Returns the next line, cut at `record_length`, without its LF (and a CR before it).
    ReadStatus next(int fd, std::size_t record_length, std::string_view& line) {
        if (ended_) return ReadStatus::end;
        if (buf_.size() < record_length + 2 || buf_.size() < kReadChunk) {
            buf_.resize(std::max(kReadChunk, record_length + 2) * 2);
        }
        std::size_t scan = beg_;
        for (;;) {
            const char* base = buf_.data();
            const char* p = find_terminator(base + scan, base + end_);
            if (p != nullptr) {
                std::size_t len = static_cast<std::size_t>(p - (base + beg_));
                std::string_view text(base + beg_, len);
                bool data_end = *p == kDataEnd;
                if (!data_end && !text.empty() && text.back() == '\r') text.remove_suffix(1);
                if (text.size() > record_length) text = text.substr(0, record_length);
                consumed_ += len + 1;
                beg_ += len + 1;
                if (data_end) {
                    ended_ = true;
                    if (len == 0) return ReadStatus::end;
                }
                line = text;
                return ReadStatus::done;
            }
            std::size_t pending = end_ - beg_;
            if (pending > record_length + 1) return skip_long_line(fd, record_length, line);
            if (eof_) {
                if (pending == 0) {
                    ended_ = true;
                    return ReadStatus::end;
                }
                line = std::string_view(base + beg_, pending).substr(0, record_length);
                consumed_ += pending;
                beg_ = end_;
                return ReadStatus::done;
            }
            compact();
            scan = end_;
            if (!fill(fd)) return ReadStatus::error;
        }
    }

    std::size_t consumed() const { return consumed_; }

  private:
    static const char* find_terminator(const char* from, const char* to) {
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', to - from));
        const char* stop = lf != nullptr ? lf : to;
        const char* sub = static_cast<const char*>(std::memchr(from, kDataEnd, stop - from));
        return sub != nullptr ? sub : lf;
    }

    void compact() {
        if (beg_ > 0) {
            std::memmove(buf_.data(), buf_.data() + beg_, end_ - beg_);
            end_ -= beg_;
            beg_ = 0;
        }
    }

    // Reads more bytes after end_. False on a system failure, after which the reader
    // reports the end of file: an error that makes no progress cannot repeat forever.
    bool fill(int fd) {
        for (;;) {
            ssize_t n = ::read(fd, buf_.data() + end_, buf_.size() - end_);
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

    // The line is longer than the record: keep its first record_length characters and
    // skip the rest of it.
    ReadStatus skip_long_line(int fd, std::size_t record_length, std::string_view& line) {
        long_line_.assign(buf_.data() + beg_, record_length);
        std::size_t scan = beg_ + record_length;
        for (;;) {
            const char* base = buf_.data();
            const char* p = find_terminator(base + scan, base + end_);
            if (p != nullptr) {
                std::size_t len = static_cast<std::size_t>(p - (base + beg_));
                consumed_ += len + 1;
                beg_ += len + 1;
                if (*p == kDataEnd) ended_ = true;
                break;
            }
            consumed_ += end_ - beg_;
            beg_ = end_ = 0;
            scan = 0;
            if (eof_) break;
            if (!fill(fd)) return ReadStatus::error;
        }
        line = long_line_;
        return ReadStatus::done;
    }

    std::vector<char> buf_;
    std::size_t beg_ = 0, end_ = 0;
    std::size_t consumed_ = 0;
    bool eof_ = false;
    bool ended_ = false;
    std::string long_line_;
};

struct Channel {
    int unit = 0;
    std::string name;
    int fd = -1;
    bool read_only = false;
    bool unformatted = false;
    bool regular_file = false;
    bool written = false;  // the first record written replaces the former content
    dev_t dev = 0;         // identity of the file, for regular files
    ino_t ino = 0;
    std::size_t record_length = kDefaultRecordLength;
    LineReader reader;
    std::string out;  // the record being written, with its CR LF
};

struct Console {
    bool hold = false;
    std::string held;
    LineReader reader;
};

struct Table {
    std::array<std::unique_ptr<Channel>, kMaxUnit + 1> units;
    std::vector<int> open_order;  // oldest first
    Console console;
    bool console_ready = false;
};

Table& table() {
    static Table t;
    if (!t.console_ready) {
        t.console.hold = !isatty(STDOUT_FILENO);
        t.console_ready = true;
    }
    return t;
}

std::string lower_trimmed(std::string_view v) {
    std::string s(trim_blanks(v));
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Validates a keyword value; returns it lower-cased, or stops with IO-28.
std::string keyword(std::string_view keyword_name, std::string_view value,
                    std::initializer_list<std::string_view> words, int unit) {
    std::string v = lower_trimmed(value);
    for (std::string_view w : words) {
        if (v == w) return v;
    }
    // Shown as compared, without surrounding blanks: the report keeps single blanks.
    ERROR_STOP("IO-28", "invalid " + std::string(keyword_name) + " value '" +
                            std::string(trim_blanks(value)) + "' for channel " +
                            std::to_string(unit));
}

void check_unit(int unit) {
    if (unit < 0 || unit > kMaxUnit) {
        ERROR_STOP("IO-24", "channel number " + std::to_string(unit) + " is outside 0 to 999");
    }
}

// Writes all `size` bytes; returns 0, or the error number of the write that failed.
// `done` receives the number of bytes written.
int write_fully(int fd, const char* data, std::size_t size, std::size_t& done) {
    done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n == 0 ? ENOSPC : errno;
    }
    return 0;
}

void write_console(const char* data, std::size_t size) {
    std::size_t done = 0;
    int err = write_fully(STDOUT_FILENO, data, size, done);
    if (err != 0) ERROR_STOP("IO-09", system_text(err) + " writing standard output");
}

// A write that stored only the first `done` bytes of `data` (whole records, each ending in
// CR LF) leaves the file cut back to the end of the last whole record it holds.
void cut_back_to_whole_record(const Channel& ch, std::string_view data, std::size_t done) {
    std::size_t keep = data.substr(0, done).rfind("\r\n");
    keep = keep == std::string_view::npos ? 0 : keep + 2;
    off_t at = ::lseek(ch.fd, 0, SEEK_CUR);
    if (at < 0) return;
    off_t whole = at - static_cast<off_t>(done - keep);
    if (::ftruncate(ch.fd, whole) == 0) ::lseek(ch.fd, whole, SEEK_SET);
}

// Writes whole records to the channel's file. When the system stores only part of them
// (a full disk, a file size limit), the file keeps only whole records and the run ends.
void write_records(const Channel& ch, std::string_view data) {
    std::size_t done = 0;
    int err = write_fully(ch.fd, data.data(), data.size(), done);
    if (err == 0) return;
    if (ch.regular_file && done > 0) cut_back_to_whole_record(ch, data, done);
    ERROR_STOP("IO-09", system_text(err) + " writing file " + ch.name + " on channel " +
                            std::to_string(ch.unit));
}

// The first write to a channel replaces its file's content. When the same file is open on
// another channel too (the run's own input named as one of its outputs, say), nothing is
// written and the run ends.
void refuse_shared_file(const Channel& ch) {
    if (!ch.regular_file) return;
    const Table& t = table();
    for (int other : t.open_order) {
        const Channel& o = *t.units[other];
        if (other == ch.unit || !o.regular_file || o.dev != ch.dev || o.ino != ch.ino) continue;
        ERROR_STOP("IO-09", "file " + ch.name + " on channel " + std::to_string(ch.unit) +
                                " is also open on channel " + std::to_string(other) + " as " +
                                o.name + "; it is left unwritten");
    }
}

// Raises the file size limit's signal no more: a write past the limit then fails with
// EFBIG like any other failed write, and the file is left with whole records.
void ignore_file_size_signal() {
    static const bool done = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

Channel& connect_implicitly(int unit) {
    std::string unit_name = std::to_string(unit);
    const char* named = std::getenv(unit_name.c_str());
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "FOR%03d", unit);
    OPEN_CHANNEL(unit, named != nullptr ? std::string_view(named) : std::string_view(fallback));
    return *table().units[unit];
}

Channel& channel_for_use(int unit) {
    check_unit(unit);
    Channel* ch = table().units[unit].get();
    return ch != nullptr ? *ch : connect_implicitly(unit);
}

}  // namespace

void OPEN_CHANNEL(int unit, std::string_view name, const OpenSpec& attrs) {
    check_unit(unit);
    ignore_file_size_signal();
    std::string status = attrs.status.empty()
                             ? "unknown"
                             : keyword("status", attrs.status, {"old", "unknown"}, unit);
    if (!attrs.access.empty()) keyword("access", attrs.access, {"sequential"}, unit);
    std::string form = attrs.form.empty()
                           ? "formatted"
                           : keyword("form", attrs.form, {"formatted", "unformatted"}, unit);
    std::string action = attrs.action.empty() ? ""
                                              : keyword("action", attrs.action,
                                                        {"read", "write", "readwrite"}, unit);
    if (attrs.record_length < 0) {
        ERROR_STOP("IO-28", "invalid record length " + std::to_string(attrs.record_length) +
                                " for channel " + std::to_string(unit));
    }

    std::string path(trim_blanks(name));
    if (!path.empty() && path.find('\0') == std::string::npos) {
        if (const char* replaced = std::getenv(path.c_str())) path = trim_blanks(replaced);
    }
    if (table().units[unit]) CLOSE_CHANNEL(unit);

    if (path.empty()) {
        ERROR_STOP("IO-21", "no file name given for channel " + std::to_string(unit));
    }
    if (path.find('\0') != std::string::npos) {
        // The system would see only the name's part before the NUL: another file.
        ERROR_STOP(status == "old" ? "IO-21" : "IO-09",
                   "file name " + path + " for channel " + std::to_string(unit) +
                       " holds a NUL character, which no file name can hold");
    }
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        ERROR_STOP("IO-09", system_text(errno) + " opening file " + path + " on channel " +
                                std::to_string(unit));
    }
    if (!exists && status == "old") {
        ERROR_STOP("IO-21",
                   "file does not exist: " + path + " (channel " + std::to_string(unit) + ")");
    }
    if (exists && S_ISDIR(st.st_mode)) {
        ERROR_STOP("IO-09", system_text(EISDIR) + " opening file " + path + " on channel " +
                                std::to_string(unit));
    }
    bool read_only = action == "read";
    if (action.empty() && exists) {
        // A file without write permission opens for reading only, also for the superuser.
        // So does an existing pipe or device opened as input ("old"): holding a write end
        // of its own pipe, a reader would never see the pipe end.
        read_only = ::access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0 ||
                    (status == "old" && !S_ISREG(st.st_mode));
    }
    int flags = (read_only ? O_RDONLY : (action == "write" ? O_WRONLY : O_RDWR)) | O_CLOEXEC;
    if (!exists) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        ERROR_STOP("IO-09", system_text(errno) + " opening file " + path + " on channel " +
                                std::to_string(unit));
    }
    auto ch = std::make_unique<Channel>();
    ch->unit = unit;
    ch->name = path;
    ch->fd = fd;
    ch->read_only = read_only;
    ch->unformatted = form == "unformatted";
    struct stat opened {};
    ch->regular_file = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    ch->dev = opened.st_dev;
    ch->ino = opened.st_ino;
    ch->record_length = attrs.record_length > 0 ? static_cast<std::size_t>(attrs.record_length)
                                                : kDefaultRecordLength;
    table().units[unit] = std::move(ch);
    table().open_order.push_back(unit);
}

void EMPTY_CHANNEL(int unit) {
    Channel& ch = channel_for_use(unit);
    if (ch.read_only || !ch.regular_file) return;
    refuse_shared_file(ch);
    ch.written = true;
    if (::lseek(ch.fd, 0, SEEK_SET) < 0 || ::ftruncate(ch.fd, 0) != 0) {
        ERROR_STOP("IO-09", system_text(errno) + " emptying file " + ch.name + " on channel " +
                                std::to_string(unit));
    }
}

void CLOSE_CHANNEL(int unit) {
    if (unit < 0 || unit > kMaxUnit) return;
    Table& t = table();
    std::unique_ptr<Channel> ch = std::move(t.units[unit]);
    if (!ch) return;
    std::erase(t.open_order, unit);
    if (::close(ch->fd) != 0) {
        ERROR_STOP("IO-09", system_text(errno) + " closing file " + ch->name + " on channel " +
                                std::to_string(unit));
    }
}

void close_all_channels() {
    Table& t = table();
    while (!t.open_order.empty()) CLOSE_CHANNEL(t.open_order.back());
}

bool channel_is_open(int unit) {
    return unit >= 0 && unit <= kMaxUnit && table().units[unit] != nullptr;
}

ReadStatus read_record(int unit, std::string_view& record) {
    if (unit == kConsole) {
        flush_console();  // a reader at a terminal sees what came before
        return table().console.reader.next(STDIN_FILENO, kDefaultRecordLength, record);
    }
    Channel& ch = channel_for_use(unit);
    return ch.reader.next(ch.fd, ch.record_length, record);
}

void write_record(int unit, std::string_view record) {
    if (unit == kConsole) {
        Console& con = table().console;
        con.held.append(record);
        con.held.append("\r\n");
        if (!con.hold || con.held.size() >= kReadChunk) flush_console();
        return;
    }
    Channel& ch = channel_for_use(unit);
    if (ch.read_only) {
        ERROR_STOP("IO-30", "write to file " + ch.name + " on channel " + std::to_string(unit) +
                                ", which is open for reading only");
    }
    if (!ch.written) {
        refuse_shared_file(ch);
        ch.written = true;
        if (ch.regular_file) {
            // The first record replaces whatever the file held after the current position.
            off_t at = static_cast<off_t>(ch.reader.consumed());
            if (::lseek(ch.fd, at, SEEK_SET) < 0 || ::ftruncate(ch.fd, at) != 0) {
                ERROR_STOP("IO-09", system_text(errno) + " writing file " + ch.name +
                                        " on channel " + std::to_string(unit));
            }
        }
    }
    ch.out.assign(record);
    ch.out.append("\r\n");
    write_records(ch, ch.out);
}

int record_length(int unit) {
    if (unit == kConsole) return kDefaultRecordLength;
    return static_cast<int>(channel_for_use(unit).record_length);
}

std::string describe_unit(int unit) {
    if (unit == kConsole) return "the console";
    if (channel_is_open(unit)) {
        return "file " + table().units[unit]->name + " on channel " + std::to_string(unit);
    }
    return "channel " + std::to_string(unit);
}

int read_raw(int unit, void* destination, std::size_t bytes, std::size_t& got) {
    Channel& ch = channel_for_use(unit);
    got = 0;
    char* dst = static_cast<char*>(destination);
    while (got < bytes) {
        ssize_t n = ::read(ch.fd, dst + got, bytes - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return -1;
        } else if (errno != EINTR) {
            return 9;
        }
    }
    return 0;
}

bool cr_line_ends_only(int unit) {
    const Channel& ch = channel_for_use(unit);
    if (!ch.regular_file) return false;  // a pipe cannot be looked into without reading it
    std::vector<char> start(kReadChunk);
    ssize_t n = ::pread(ch.fd, start.data(), start.size(), 0);
    if (n <= 0) return false;
    std::string_view seen(start.data(), static_cast<std::size_t>(n));
    return seen.find('\r') != std::string_view::npos && seen.find('\n') == std::string_view::npos;
}

void flush_console() {
    Console& con = table().console;
    if (con.held.empty()) return;
    std::string out;
    out.swap(con.held);
    write_console(out.data(), out.size());
}

}  // namespace recio
