/*
 * Makes binary table files one input kind among the table files: they are known by their first
 * header field, their header becomes a table header and a shape, and one BinaryReader per logger
 * table opens a BinarySource for each file. BinarySource hands out the header lines as header
 * units, then pulls decoded records and faults from BinaryTableReader. Rows pass the reader's
 * shared record checks before becoming row units, and faults become logged notes. Because the
 * checks and the latest row time live in the reader, sequence checks carry on across the files of
 * one table.
 */
#include "flysplit/read/binary/binary_file.hpp"

#include <array>
#include <optional>

#include "flysplit/read/binary/binary_header.hpp"
#include "flysplit/read/binary/binary_reader.hpp"
#include "flysplit/read/record_checks.hpp"
#include "flysplit/read/table_source.hpp"

namespace flysplit {

namespace {

// The reader of one logger table: the record checks and the latest row time run on from
// file to file.
class BinaryReader : public TableReader {
  public:
    BinaryReader(const TableHeader& h, const ArrayLayout& a, std::int64_t offset_seconds)
        : array(a),
          offset(offset_seconds),
          checks(h.record_field().has_value(), h.time_field().has_value()) {}
    std::unique_ptr<RowSource> open(const LoggerTable& table, const std::string& path) override;

    const ArrayLayout array;  // a copy: the layout's arrays may move as tables are added
    std::int64_t offset;
    RecordChecks checks;
    // Passed to each BinarySource as the table's latest row time.
    std::optional<Instant> latest;
};

// The units of one binary table file: its header lines, then its records and faults.
class BinarySource : public TableSource {
  public:
    // header_ is declared before file_, so it is read before file_'s constructor uses it.
    // header_lines_ matches the header's line count: 5 for TOB1 and 6 for TOB2/TOB3.
    BinarySource(BinaryReader& reader, const LoggerTable& table, const std::string& path)
        : TableSource(table, reader.latest, path),
          reader_(reader),
          header_(read_binary_header(path)),
          file_(path, header_, reader.array, reader.offset),
          header_lines_(header_.kind == BinaryKind::tob1 ? 5 : 6) {}

    bool next(Unit& u) override;
    std::uint64_t bytes_read() const override { return bytes_; }

  private:
    void record(Unit& u, const BinaryDecoded& d);

    BinaryReader& reader_;
    BinaryHeader header_;
    BinaryTableReader file_;
    int header_lines_;
    int headers_given_ = 0;
    std::uint64_t bytes_ = 0;
};

// Each call fills one unit. The header comes out first, one header unit per header line, and only
// the first of them notes a changed header. After that, each call gives one record or one fault,
// until the file reader returns null.
bool BinarySource::next(Unit& u) {
    start(u);
    if (headers_given_ < header_lines_) {
        if (headers_given_++ == 0) note_changed_header();
        u.header = true;
        bytes_ = header_.header_size;
        hand_over(u);
        return true;
    }
    const BinaryDecoded* d = file_.next();
    if (d == nullptr) return false;
    // A row counts as read through its last byte, while a fault counts only up to its start
    // offset. For example, a row at byte 2000 with 40-byte records reports 2040.
    bytes_ = d->offset + (d->is_row ? header_.record_size : 0);
    if (d->is_row) {
        record(u, *d);
    } else {
        note(d->kind, d->detail, latest());
    }
    hand_over(u);
    return true;
}

// A record: a row with its warnings, or a repeat.
void BinarySource::record(Unit& u, const BinaryDecoded& d) {
    // Records with no time are checked against this default Instant, and records with no record
    // number are checked as -1.
    static const Instant kNoTime;
    const SequenceVerdict& v =
        reader_.checks.check(d.record.value_or(-1), d.time != nullptr ? *d.time : kNoTime);
    // A repeated record is logged and becomes no row, but the unit is still handed over by next.
    if (v.repeated) {
        note(LogKind::repeated_record, v.detail, latest());
        return;
    }
    take_row(u, d.time, std::span<const TableWarning>(v.warnings.data(), v.count), d.cells, d.texts,
             d.sentinel);
}

}  // namespace

bool starts_binary_file(std::string_view first_line) {
    return binary_kind_of(first_line).has_value();
}

// The start text is ignored, and the header is read again from the file.
TableHeader binary_table_header(const std::string& path, std::string_view) {
    return read_binary_header(path).table;
}

TableShape binary_shape(const std::vector<std::string>& files, const TableHeader&, std::int64_t) {
    // Only the first file's header gives the shape.
    return read_binary_header(files.front()).shape();
}

std::unique_ptr<TableReader> binary_reader(const TableHeader& h, const ArrayLayout& a,
                                           std::int64_t offset_seconds) {
    return std::make_unique<BinaryReader>(h, a, offset_seconds);
}

std::unique_ptr<RowSource> BinaryReader::open(const LoggerTable& table, const std::string& path) {
    return std::make_unique<BinarySource>(*this, table, path);
}

}  // namespace flysplit
