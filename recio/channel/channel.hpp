// Numbered channels (0 to 999) on files, and the console. A text record is one line;
// every record written ends with CR LF and is in the file when the write returns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "recio/run/outcome.hpp"

namespace recio {

// The console: standard input for reads, standard output for writes.
inline constexpr int kConsole = -1;

inline constexpr int kDefaultRecordLength = 1024;

// Open attributes. Keyword values compare without regard to case and surrounding
// blanks; an empty value means "not given".
struct OpenAttrs {
    std::string_view status = "unknown";  // "old" or "unknown"
    int record_length = 0;                // 0: not given (1024)
    std::string_view access = {};         // "sequential"
    std::string_view form = {};           // "formatted" or "unformatted"
    std::string_view action = {};         // "read", "write" or "readwrite"
    // What the user can do when the file, or the folder it is to be created in, does not
    // exist; said in the failure message (empty: nothing to add).
    std::string_view remedy = {};
};

// Opens `unit` on the file `name` (leading and trailing blanks removed; an environment
// variable named exactly like the file replaces the name). Failures end the run:
// IO-24 bad unit, IO-28 bad keyword, IO-21 missing "old" file, IO-09 system failure
// (naming the folder when the folder of a file to be created does not exist).
void OPEN_CHANNEL(int unit, std::string_view name, const OpenAttrs& attrs = {});

// Closes `unit`, keeping its file. Closing a channel that is not open does nothing.
void CLOSE_CHANNEL(int unit);

// Closes every open channel, the most recently opened first (end of run).
void close_all_channels();

bool channel_is_open(int unit);

// Reads the next text record of `unit` (connecting it implicitly when not open).
// The view stays valid until the next read of the same unit.
Outcome read_record(int unit, std::string_view& record);

// Writes one text record and its CR LF to `unit` (connecting it implicitly when not
// open). Failures end the run: IO-30 read-only channel, IO-09 system failure (the file
// then ends with the last whole record) or a file that is also open on another channel
// (checked before the first write replaces the file's content).
void write_record(int unit, std::string_view record);

// One write statement's records to a file go out with one write: between
// begin_statement and end_statement the records written to `unit` are held, and
// end_statement writes them. Nothing is held between statements. A statement that ends
// the run part way still leaves the records it completed: the error stop writes them
// before its report. The console keeps its own holding.
// begin_statement returns the record length of `unit` (record_length).
int begin_statement(int unit);
void end_statement();

// The only record of a statement that holds none yet, with its CR LF after it in `record`:
// written at once with one write, as end_statement would write it, without a copy held.
// Failures end the run as end_statement's do.
void write_lone_record(int unit, std::string_view record);

// Writes the records the current statement holds and ends it. Never ends the run: when
// the write fails, the file is cut back to its last whole record (for error stops).
void write_held_records();

// Empties the file of `unit` now rather than at its first write, so that a run that
// ends before writing to it leaves none of its former records. A channel that is not
// open, is open for reading only or is not on a regular file is left as it is (a write
// to it reports the failure). Failure ends the run: IO-09 system failure, or the file
// is also open on another channel (it is then left as it is).
void empty_channel(int unit);

// The record length of `unit` (1024 for the console and channels opened without one).
int record_length(int unit);

// "channel 12 (file data.c10)", "the console": names a source in failure messages.
std::string describe_unit(int unit);

// The status of a raw read, as the number a program reports for it.
enum class RawStatus : int {
    complete = 0,        // every byte asked for was read
    ended = -1,          // the file ended first
    system_failure = 9,  // the read failed
};
struct RawRead {
    RawStatus status = RawStatus::complete;
    std::size_t got = 0;  // bytes read, also when the read stopped short
};

// Reads `bytes` raw bytes from an unformatted channel from its current position.
//   16-byte file: read_raw(u, buf, 8) -> {complete, 8}, then read_raw(u, buf, 16) -> {ended, 8}
RawRead read_raw(int unit, void* destination, std::size_t bytes);

// True when `unit` is on a regular file whose first 64 KiB hold carriage returns but no
// line feed: lines ended by carriage returns alone, which read as one long line.
bool cr_line_ends_only(int unit);

// Writes out console output held back while standard output is not a terminal.
void flush_console();

}  // namespace recio
