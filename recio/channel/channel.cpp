#include "recio/channel/channel.hpp"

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

#include "recio/channel/line_ends.hpp"
#include "recio/channel/line_reader.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/channel/write_fully.hpp"
#include "recio/run/failure_codes.hpp"
#include "recio/run/stop.hpp"

namespace recio {

namespace {

constexpr int kMaxUnit = 999;
// Console output held back is written out when it reaches this size.
constexpr std::size_t kConsoleHoldLimit = 64 * 1024;

std::string system_text(int err) {
    if (err == ENOSPC) return "disk full";
    return std::strerror(err);
}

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
    detail::LineReader reader;
    std::string out;                       // the records being written, each with its CR LF
    std::vector<std::size_t> record_ends;  // where each record of `out` ends
};

struct Console {
    bool hold = false;
    std::string held;
    detail::LineReader reader;
};

struct Table {
    Table() { console.hold = !isatty(STDOUT_FILENO); }
    std::array<std::unique_ptr<Channel>, kMaxUnit + 1> units;
    std::vector<int> open_order;  // oldest first
    Console console;
    Channel* statement = nullptr;  // the file channel whose records a statement holds
};

inline Table& table() {
    static Table t;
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
    ERROR_STOP(kBadOpenAttribute, "invalid " + std::string(keyword_name) + " value '" +
                                      std::string(trim_blanks(value)) + "' for channel " +
                                      std::to_string(unit));
}

void check_unit(int unit) {
    if (unit < 0 || unit > kMaxUnit) {
        ERROR_STOP(kBadUnit, "channel number " + std::to_string(unit) + " is outside 0 to 999");
    }
}

void write_console(std::string_view text) {
    const Written w = write_fully(STDOUT_FILENO, text);
    if (!w.ok()) ERROR_STOP(kSystemFailure, system_text(w.error) + " writing standard output");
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
        ERROR_STOP(kSystemFailure, "file " + ch.name + " on channel " + std::to_string(ch.unit) +
                                       " is also open on channel " + std::to_string(other) +
                                       " as " + o.name + "; it is left unwritten");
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

// After a write of records that failed part way (`w`), cuts the file back to the end of
// the last record written whole; `ends` are where the records end in the bytes written.
template <class Ends>
void cut_to_whole_records(const Channel& ch, const Written& w, const Ends& ends) {
    // Where the records began is asked only after a failure: a seek per write costs time.
    const off_t at = ch.regular_file ? ::lseek(ch.fd, 0, SEEK_CUR) : -1;
    if (at < 0) return;
    const off_t start = at - static_cast<off_t>(w.bytes);
    std::size_t whole = 0;
    for (std::size_t end : ends) {
        if (end <= w.bytes) whole = end;
    }
    const off_t cut = start + static_cast<off_t>(whole);
    if (::ftruncate(ch.fd, cut) == 0) ::lseek(ch.fd, cut, SEEK_SET);
}

// Writes the records held in ch.out with one write. Returns 0, or the error of a write
// that failed; the file then ends with the last record written whole.
int write_out_records(Channel& ch) {
    if (ch.out.empty()) return 0;
    const Written w = write_fully(ch.fd, ch.out);
    if (!w.ok()) cut_to_whole_records(ch, w, ch.record_ends);
    ch.out.clear();
    ch.record_ends.clear();
    return w.error;
}

[[noreturn]] void write_failed(const Channel& ch, int err) {
    ERROR_STOP(kSystemFailure, system_text(err) + " writing file " + ch.name + " on channel " +
                                   std::to_string(ch.unit));
}

// Writes the records `ch` holds; a failure ends the run.
void flush_records(Channel& ch) {
    const int err = write_out_records(ch);
    if (err != 0) write_failed(ch, err);
}

// The open attributes as keywords, checked and lower-cased; stops with IO-28.
struct Keywords {
    std::string status;
    std::string form;
    std::string action;  // empty: not given
};

Keywords checked_keywords(int unit, const OpenAttrs& attrs) {
    Keywords k;
    k.status = attrs.status.empty() ? "unknown"
                                    : keyword("status", attrs.status, {"old", "unknown"}, unit);
    if (!attrs.access.empty()) keyword("access", attrs.access, {"sequential"}, unit);
    k.form = attrs.form.empty() ? "formatted"
                                : keyword("form", attrs.form, {"formatted", "unformatted"}, unit);
    if (!attrs.action.empty()) {
        k.action = keyword("action", attrs.action, {"read", "write", "readwrite"}, unit);
    }
    if (attrs.record_length < 0) {
        ERROR_STOP(kBadOpenAttribute, "invalid record length " +
                                          std::to_string(attrs.record_length) + " for channel " +
                                          std::to_string(unit));
    }
    return k;
}

// The file a name stands for: without surrounding blanks, and replaced by the value of
// an environment variable named exactly like it.
std::string resolved_name(std::string_view name) {
    std::string path(trim_blanks(name));
    // A name holding a NUL is refused by the open; it must not pick a variable either.
    if (!path.empty() && path.find('\0') == std::string::npos) {
        if (const char* replaced = std::getenv(path.c_str())) path = trim_blanks(replaced);
    }
    return path;
}

// " (the folder out does not exist)" when the folder that `path` is to be created in is
// missing, with the remedy after it; else nothing.
std::string missing_folder_note(const std::string& path, std::string_view remedy) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    const std::string folder = path.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 || errno != ENOENT) return {};
    std::string note = " (the folder " + folder + " does not exist";
    if (!remedy.empty()) note.append("; ").append(remedy);
    return note + ")";
}

[[noreturn]] void open_failed(int err, const std::string& path, int unit,
                              std::string_view remedy = {}) {
    std::string note = err == ENOENT ? missing_folder_note(path, remedy) : std::string();
    ERROR_STOP(kSystemFailure, system_text(err) + " opening file " + path + " on channel " +
                                   std::to_string(unit) + note);
}

struct OpenedFile {
    int fd;
    bool read_only;
};

// Opens (or creates) the file. Stops with IO-21 for a missing "old" file, IO-09 when the
// system refuses.
OpenedFile open_file(int unit, const std::string& path, const Keywords& k,
                     std::string_view remedy) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) open_failed(errno, path, unit);
    if (!exists && k.status == "old") {
        const std::string where =
            remedy.empty() ? "channel " + std::to_string(unit) : std::string(remedy);
        ERROR_STOP(kMissingFile, "file does not exist: " + path + " (" + where + ")");
    }
    if (exists && S_ISDIR(st.st_mode)) open_failed(EISDIR, path, unit);
    bool read_only = k.action == "read";
    if (k.action.empty() && exists) {
        // A file without write permission opens for reading only, also for the superuser.
        // So does an existing pipe or device opened as input ("old"): holding a write end
        // of its own pipe, a reader would never see the pipe end.
        read_only = ::access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0 ||
                    (k.status == "old" && !S_ISREG(st.st_mode));
    }
    int flags = (read_only ? O_RDONLY : (k.action == "write" ? O_WRONLY : O_RDWR)) | O_CLOEXEC;
    if (!exists) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) open_failed(errno, path, unit, remedy);
    return {fd, read_only};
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

void OPEN_CHANNEL(int unit, std::string_view name, const OpenAttrs& attrs) {
    check_unit(unit);
    ignore_file_size_signal();
    const Keywords k = checked_keywords(unit, attrs);
    const std::string path = resolved_name(name);
    if (table().units[unit]) CLOSE_CHANNEL(unit);
    if (path.empty()) {
        ERROR_STOP(kMissingFile, "no file name given for channel " + std::to_string(unit));
    }
    if (path.find('\0') != std::string::npos) {
        // The system would see only the name's part before the NUL: another file.
        ERROR_STOP(k.status == "old" ? kMissingFile : kSystemFailure,
                   "file name " + path + " for channel " + std::to_string(unit) +
                       " holds a NUL character, which no file name can hold");
    }
    const OpenedFile file = open_file(unit, path, k, attrs.remedy);
    auto ch = std::make_unique<Channel>();
    ch->unit = unit;
    ch->name = path;
    ch->fd = file.fd;
    ch->read_only = file.read_only;
    ch->unformatted = k.form == "unformatted";
    struct stat opened {};
    ch->regular_file = ::fstat(file.fd, &opened) == 0 && S_ISREG(opened.st_mode);
    ch->dev = opened.st_dev;
    ch->ino = opened.st_ino;
    ch->record_length = attrs.record_length > 0 ? static_cast<std::size_t>(attrs.record_length)
                                                : kDefaultRecordLength;
    table().units[unit] = std::move(ch);
    table().open_order.push_back(unit);
}

void CLOSE_CHANNEL(int unit) {
    if (unit < 0 || unit > kMaxUnit) return;
    Table& t = table();
    if (t.statement != nullptr && t.statement == t.units[unit].get()) write_held_records();
    std::unique_ptr<Channel> ch = std::move(t.units[unit]);
    if (!ch) return;
    std::erase(t.open_order, unit);
    if (::close(ch->fd) != 0) {
        ERROR_STOP(kSystemFailure, system_text(errno) + " closing file " + ch->name +
                                       " on channel " + std::to_string(unit));
    }
}

void close_all_channels() {
    Table& t = table();
    while (!t.open_order.empty()) CLOSE_CHANNEL(t.open_order.back());
}

bool channel_is_open(int unit) {
    return unit >= 0 && unit <= kMaxUnit && table().units[unit] != nullptr;
}

Outcome read_record(int unit, std::string_view& record) {
    if (unit == kConsole) {
        flush_console();  // a reader at a terminal sees what came before
        return table().console.reader.next(STDIN_FILENO, kDefaultRecordLength, record);
    }
    Channel& ch = channel_for_use(unit);
    return ch.reader.next(ch.fd, ch.record_length, record);
}

void write_record(int unit, std::string_view record) {
    // The common record: on the channel of the statement, which has written before.
    Channel* held = table().statement;
    if (held != nullptr && held->unit == unit && held->written && !held->read_only) {
        held->out.append(record);
        held->out.append("\r\n", 2);
        held->record_ends.push_back(held->out.size());
        return;
    }
    if (unit == kConsole) {
        Console& con = table().console;
        con.held.append(record);
        con.held.append("\r\n");
        if (!con.hold || con.held.size() >= kConsoleHoldLimit) flush_console();
        return;
    }
    // Within a statement the channel is the statement's, found when it began.
    Channel& ch = held != nullptr && held->unit == unit ? *held : channel_for_use(unit);
    if (ch.read_only) {
        ERROR_STOP(kReadOnlyChannel, "write to file " + ch.name + " on channel " +
                                         std::to_string(unit) + ", which is open for reading only");
    }
    if (!ch.written) {
        refuse_shared_file(ch);
        ch.written = true;
        if (ch.regular_file) {
            // The first record replaces whatever the file held after the current position.
            off_t at = static_cast<off_t>(ch.reader.consumed());
            if (::lseek(ch.fd, at, SEEK_SET) < 0 || ::ftruncate(ch.fd, at) != 0) {
                ERROR_STOP(kSystemFailure, system_text(errno) + " writing file " + ch.name +
                                               " on channel " + std::to_string(unit));
            }
        }
    }
    ch.out.append(record);
    ch.out.append("\r\n");
    ch.record_ends.push_back(ch.out.size());
    if (held != &ch) flush_records(ch);
}

void write_lone_record(int unit, std::string_view record) {
    Table& t = table();
    Channel* held = t.statement;
    if (held == nullptr || held->unit != unit || !held->written || held->read_only ||
        !held->out.empty()) {
        write_record(unit, record.substr(0, record.size() - 2));
        return;
    }
    const Written w = write_fully(held->fd, record);
    if (!w.ok()) {
        // As end_statement fails: the statement is over, the file ends with whole records.
        t.statement = nullptr;
        const std::size_t ends[] = {record.size()};
        cut_to_whole_records(*held, w, ends);
        write_failed(*held, w.error);
    }
}

int begin_statement(int unit) {
    if (unit == kConsole) return kDefaultRecordLength;
    Channel& ch = channel_for_use(unit);
    table().statement = &ch;
    return static_cast<int>(ch.record_length);
}

void end_statement() {
    Channel* ch = table().statement;
    if (ch == nullptr) return;
    table().statement = nullptr;
    flush_records(*ch);
}

void write_held_records() {
    Channel* ch = table().statement;
    if (ch == nullptr) return;
    table().statement = nullptr;
    write_out_records(*ch);
}

void empty_channel(int unit) {
    if (!channel_is_open(unit)) return;
    Channel& ch = *table().units[unit];
    if (ch.read_only || !ch.regular_file) return;
    refuse_shared_file(ch);
    ch.written = true;
    struct stat st {};
    if (::fstat(ch.fd, &st) != 0 || st.st_size == 0) return;
    if (::ftruncate(ch.fd, 0) != 0) {
        ERROR_STOP(kSystemFailure, system_text(errno) + " emptying file " + ch.name +
                                       " on channel " + std::to_string(unit));
    }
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

RawRead read_raw(int unit, void* destination, std::size_t bytes) {
    Channel& ch = channel_for_use(unit);
    RawRead r;
    char* dst = static_cast<char*>(destination);
    while (r.got < bytes) {
        const ssize_t n = ::read(ch.fd, dst + r.got, bytes - r.got);
        if (n > 0) {
            r.got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            r.status = RawStatus::ended;
            break;
        } else if (errno != EINTR) {
            r.status = RawStatus::system_failure;
            break;
        }
    }
    return r;
}

bool cr_line_ends_only(int unit) {
    const Channel& ch = channel_for_use(unit);
    if (!ch.regular_file) return false;  // a pipe cannot be looked into without reading it
    std::vector<char> start(kLineEndLookAhead);
    ssize_t n = ::pread(ch.fd, start.data(), start.size(), 0);
    if (n <= 0) return false;
    return cr_line_ends_alone(std::string_view(start.data(), static_cast<std::size_t>(n)));
}

void flush_console() {
    Console& con = table().console;
    if (con.held.empty()) return;
    std::string out;
    out.swap(con.held);
    write_console(out);
}

}  // namespace recio
