/*
 * Reads TOA5 table files. starts_table_file and read_toa5_header work on the start of a file;
 * toa5_reader makes a logger table's reader, whose open() gives one Toa5Source per file. A source
 * turns each line into a unit: the first kTableHeaderLines lines are header units, and each later
 * one is passed over by TableLines or decoded into a row or a log note. The decoder and the latest
 * row time live in the reader and run on from file to file.
 */
#include "flysplit/read/table/toa5_file.hpp"

#include <array>
#include <optional>

#include "flysplit/failure.hpp"
#include "flysplit/read/input.hpp"
#include "flysplit/read/table/decode_table.hpp"
#include "flysplit/read/table/table_lines.hpp"
#include "flysplit/read/table_source.hpp"

namespace flysplit {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view without_mark(std::string_view line) {
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        line.remove_prefix(kByteOrderMark.size());
    }
    return line;
}

// The next line of `text` from `at` (a CR before its LF dropped); false at the end.
bool next_line(std::string_view text, std::size_t& at, std::string_view& line) {
    // Text "a\r\nb" gives "a" with at 3, then "b" with at 5, past the end, so the next call is
    // false; a final LF adds no empty line.
    if (at >= text.size()) return false;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    return true;
}

// The reader of one logger table: its decoder and the latest row time run on from file to
// file.
class Toa5Reader : public TableReader {
  public:
    // Each Toa5Source holds this reader by reference, so the reader must outlive its sources; each
    // gets `latest` by reference, so a file's rows go on from the previous file's latest time.
    Toa5Reader(const TableHeader& h, const ArrayLayout& a, std::int64_t offset_seconds)
        : decoder(h, a, offset_seconds) {}
    std::unique_ptr<RowSource> open(const LoggerTable& table, const std::string& path) override;

    TableDecoder decoder;
    std::optional<Instant> latest;
};

// The units of one table file: header lines, data lines.
class Toa5Source : public TableSource {
  public:
    Toa5Source(Toa5Reader& reader, const LoggerTable& table, const std::string& path)
        : TableSource(table, reader.latest, path),
          reader_(reader),
          in_({path}),
          lines_(table.header) {}

    bool next(Unit& u) override;
    std::uint64_t bytes_read() const override { return in_.bytes_read(); }

  private:
    bool passed_over(TableLines::Line kind);
    void decoded(Unit& u);

    Toa5Reader& reader_;
    InputStream in_;
    TableLines lines_;
    int no_ = 0;  // the file's line number
    std::string detail_;
};

bool Toa5Source::next(Unit& u) {
    std::string_view line;
    bool too_long = false;
    if (!in_.next(line, too_long)) return false;
    ++no_;
    start(u);
    u.text = line;
    if (no_ <= kTableHeaderLines) {
        // The file's own header.
        if (no_ == 1) note_changed_header();
        u.header = true;
    } else if (const TableLines::Line kind = lines_.next(line); passed_over(kind)) {
        // A header inside the file counts as header lines; a data line after an unlike header is
        // logged but is no header line.
        u.header = kind != TableLines::Line::foreign_data;
    } else if (too_long) {
        detail_ = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
        note(LogKind::unreadable, detail_, latest());
    } else {
        decoded(u);
    }
    // Every line read yields a unit, with a row or without, its notes attached last.
    hand_over(u);
    return true;
}

// A header again inside the file: its lines are header lines; one unlike the table's is
// logged, and the data lines after it are not the table's. True for a line so passed over.
bool Toa5Source::passed_over(TableLines::Line kind) {
    switch (kind) {
        case TableLines::Line::data:
            return false;
        case TableLines::Line::header:
            return true;
        case TableLines::Line::header_differs:
            note(LogKind::header_changed,
                 "a header inside the file unlike the table's: the data lines after it are "
                 "rejected up to the table's header",
                 latest());
            return true;
        case TableLines::Line::foreign_data:
            note(LogKind::bad_data, "a data line after a header unlike the table's", latest());
            return true;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

// A data line: a row with its warnings, or its rejection.
void Toa5Source::decoded(Unit& u) {
    const TableDecoded& d = reader_.decoder.decode(u.text);
    // A rejected line is logged at the latest row time and the unit gets no row.
    if (!d.is_row) {
        note(d.kind, d.detail, latest());
        return;
    }
    // Of warning_room only the first d.warnings entries belong to this line.
    take_row(u, d.time, std::span<const TableWarning>(d.warning_room.data(), d.warnings), d.cells,
             d.texts, d.sentinel);
}

}  // namespace

bool starts_table_file(std::string_view first_line) {
    std::string_view s = without_mark(first_line);
    // "TOA5", quoted or bare, alone or followed by a comma; "TOA50,..." matches none of the four.
    return s.substr(0, 7) == "\"TOA5\"," || s == "\"TOA5\"" || s.substr(0, 5) == "TOA5," ||
           s == "TOA5";
}

TableHeader read_toa5_header(const std::string& path, std::string_view start) {
    std::size_t at = 0;
    std::string_view line;
    next_line(start, at, line);
    // Given all of `start`: next_line splits at LF alone, so with CR-only line ends its first line
    // is the whole header.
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
            // i lines were read: a file of 2 lines gives "ends after 2 of its 4 lines".
            fail_on_file(path, "a table file whose header ends after " + std::to_string(i) +
                                   " of its 4 lines");
        }
        if (line.size() > kMaxLineBytes) {
            fail_on_file(path, "header line " + std::to_string(i + 1) + " is longer than " +
                                   std::to_string(kMaxLineBytes) + " bytes");
        }
        lines[static_cast<std::size_t>(i)] = std::string(line);
    }
    return parse_table_header(lines, path);
}

std::unique_ptr<TableReader> toa5_reader(const TableHeader& h, const ArrayLayout& a,
                                         std::int64_t offset_seconds) {
    return std::make_unique<Toa5Reader>(h, a, offset_seconds);
}

std::unique_ptr<RowSource> Toa5Reader::open(const LoggerTable& table, const std::string& path) {
    return std::make_unique<Toa5Source>(*this, table, path);
}

}  // namespace flysplit
