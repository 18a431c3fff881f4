#include "flysplit/read/binary/binary_file.hpp"

#include <array>
#include <optional>

#include "flysplit/read/binary/binary_header.hpp"
#include "flysplit/read/binary/binary_reader.hpp"
#include "flysplit/read/record_checks.hpp"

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
    std::optional<Instant> latest;
};

// The units of one binary table file: its header lines, then its records and faults.
class BinarySource : public RowSource {
  public:
    BinarySource(BinaryReader& reader, const LoggerTable& table, const std::string& path)
        : reader_(reader),
          table_(table),
          header_(read_binary_header(path)),
          file_(path, header_, reader.array, reader.offset),
          header_lines_(header_.kind == BinaryKind::tob1 ? 5 : 6),
          first_file_(table.files.front() == path) {}

    bool next(Unit& u) override;
    std::uint64_t bytes_read() const override { return bytes_; }

  private:
    const Instant* latest() const { return reader_.latest ? &*reader_.latest : nullptr; }
    void note(LogKind kind, std::string_view detail, const Instant* latest) {
        notes_[count_++] = LogNote{kind, std::nullopt, detail, latest};
    }
    void record(Unit& u, const BinaryDecoded& d);

    BinaryReader& reader_;
    const LoggerTable& table_;
    BinaryHeader header_;
    BinaryTableReader file_;
    int header_lines_;
    bool first_file_;
    int headers_given_ = 0;
    std::uint64_t bytes_ = 0;
    std::string detail_;
    std::array<LogNote, 3> notes_;
    std::size_t count_ = 0;
    Row row_;
};

bool BinarySource::next(Unit& u) {
    u = Unit{};
    count_ = 0;
    if (headers_given_ < header_lines_) {
        // The first file of a table whose header changed says so at its first line.
        if (headers_given_++ == 0 && first_file_ && !table_.changed_from.empty()) {
            detail_ = "the header differs from " + table_.changed_from +
                      "'s: a table of its own, " + table_.name;
            note(LogKind::header_changed, detail_, latest());
        }
        u.header = true;
        bytes_ = header_.header_size;
        u.notes = std::span<const LogNote>(notes_.data(), count_);
        return true;
    }
    const BinaryDecoded* d = file_.next();
    if (d == nullptr) return false;
    bytes_ = d->offset + (d->is_row ? header_.record_size : 0);
    if (d->is_row) {
        record(u, *d);
    } else {
        note(d->kind, d->detail, latest());
    }
    u.notes = std::span<const LogNote>(notes_.data(), count_);
    return true;
}

// A record: a row with its warnings, or a repeat.
void BinarySource::record(Unit& u, const BinaryDecoded& d) {
    const Instant* known = latest();
    static const Instant kNoTime;
    const SequenceVerdict& v =
        reader_.checks.check(d.record.value_or(-1), d.time != nullptr ? *d.time : kNoTime);
    if (v.repeated) {
        note(LogKind::repeated_record, v.detail, known);
        return;
    }
    if (d.time != nullptr) reader_.latest = *d.time;
    for (std::size_t w = 0; w < v.count; ++w) {
        note(v.warnings[w].kind, v.warnings[w].detail, d.time != nullptr ? d.time : known);
    }
    row_ = Row{};
    row_.array = table_.array;
    row_.time = d.time;
    row_.cells = d.cells;
    row_.texts = d.texts;
    u.row = &row_;
}

}  // namespace

bool starts_binary_file(std::string_view first_line) {
    return binary_kind_of(first_line).has_value();
}

TableHeader binary_table_header(const std::string& path, std::string_view) {
    return read_binary_header(path).table;
}

TableShape binary_shape(const std::vector<std::string>& files, const TableHeader&, std::int64_t) {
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
