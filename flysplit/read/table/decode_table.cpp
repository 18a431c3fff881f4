/*
 * Turns one line of a table file into a row of an array's columns, or into a rejection with a log
 * kind and a detail. decode runs its stages in order: NUL check, field split, field count, time,
 * cells, record number, then the sequence checks of RecordChecks. The first stage that fails
 * rejects the line, and the later stages are not run. The result, its cells, texts and sentinel
 * marks live in the decoder's own buffers, which the next decode overwrites.
 */
#include "flysplit/read/table/decode_table.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "flysplit/read/table/table_number.hpp"
#include "flysplit/read/table/table_time.hpp"
#include "flysplit/text/decimal_text.hpp"
#include "flysplit/text/number_text.hpp"

namespace flysplit {

namespace {

// NaN marks an empty cell.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
// Record numbers past this are no longer whole numbers as doubles.
constexpr double kMaxRecord = 9e15;

std::string iso(const Instant& t) {
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

// Only the empty text and these three spellings count as missing; another casing such as nAN does
// not.
bool is_missing(std::string_view s) {
    return s.empty() || s == "NAN" || s == "nan" || s == "NaN";
}

// Quotes a field for a log detail, keeping at most its first 40 characters and marking a cut with
// dots.
std::string shown(std::string_view s) {
    constexpr std::size_t kMax = 40;
    std::string out = "'";
    out += s.substr(0, kMax);
    out += s.size() > kMax ? "...'" : "'";
    return out;
}

}  // namespace

// Every per-column buffer is sized to the column count; text_room_ gives each column its own
// kDecimalTextMax-byte slot for rebuilt number texts.
TableDecoder::TableDecoder(const TableHeader& h, const ArrayLayout& a, std::int64_t offset_seconds)
    : field_count_(h.names.size()),
      time_field_(h.time_field()),
      record_field_(h.record_field()),
      checks_(record_field_.has_value(), time_field_.has_value()),
      columns_(columns_of(a)),
      sentinels_(a.sentinels),
      offset_(offset_seconds),
      cells_(columns_.size(), kEmpty),
      texts_(columns_.size()),
      sentinel_(columns_.size(), 0),
      iso_(columns_.size()),
      text_room_(columns_.size() * kDecimalTextMax) {
    // The array's values are the header's fields but the time, in order.
    std::vector<std::size_t> value_field;
    for (std::size_t i = 0; i < field_count_; ++i) {
        if (!time_field_ || i != *time_field_) value_field.push_back(i);
    }
    // Positions count from 1 among the header's fields without the time: with fields (rec, time,
    // a, b) and time at 1, value_field is (0, 2, 3), so position 2 reads field 2.
    for (const Column& c : columns_) {
        const std::size_t v = static_cast<std::size_t>(c.position - 1);
        field_of_.push_back(value_field[v]);
        const ColumnMeta::Kind k =
            v < a.column_meta.size() ? a.column_meta[v].kind : ColumnMeta::Kind::number;
        kind_of_.push_back(k);
        names_.push_back(h.names[value_field[v]]);
    }
}

void TableDecoder::reject(LogKind k, std::string detail) {
    out_.is_row = false;
    out_.kind = k;
    out_.detail = std::move(detail);
}

void TableDecoder::warn(LogKind k, std::string detail) {
    TableWarning& w = out_.warning_room[out_.warnings++];
    w.kind = k;
    w.detail = std::move(detail);
}

const TableDecoded& TableDecoder::decode(std::string_view line) {
    out_.is_row = false;
    out_.warnings = 0;
    out_.detail.clear();
    out_.time = nullptr;
    if (std::memchr(line.data(), '\0', line.size()) != nullptr) {
        reject(LogKind::unreadable, "a NUL byte in the line");
        return out_;
    }
    if (!splitter_.split(line)) {
        reject(LogKind::bad_data, "a quote is not closed");
        return out_;
    }
    const std::size_t n = splitter_.fields().size();
    if (n != field_count_) {
        reject(LogKind::wrong_field_count,
               std::to_string(n) + " fields, the header has " + std::to_string(field_count_));
        return out_;
    }
    // The time and the record number are both read before check_sequence, which compares them with
    // the rows before.
    if (time_field_ && !read_time(splitter_.fields()[*time_field_].text)) return out_;
    if (!fill_cells()) return out_;
    if (record_field_ && !read_record(splitter_.fields()[*record_field_].text)) return out_;
    if (!check_sequence()) return out_;
    out_.is_row = true;
    out_.time = time_field_ ? &time_ : nullptr;
    out_.cells = cells_;
    out_.texts = texts_;
    out_.sentinel = sentinel_;
    return out_;
}

bool TableDecoder::read_time(std::string_view field) {
    if (parse_table_time(field, offset_, time_)) return true;
    reject(LogKind::bad_data, "the timestamp " + shown(field) + " is no time");
    return false;
}

// A record number is a whole number of 0 or more; a row without one could neither be
// told from a repeat nor placed among the records, so it is rejected.
bool TableDecoder::read_record(std::string_view field) {
    // A missing text, or one that neither reader takes, keeps v at -1 and is rejected below. 12.0
    // reads as record 12, while 12.5 fails the truncation test.
    double v = -1;
    const Number n = read_number(field);
    if (n.is_number()) {
        v = n.value;
    } else if (is_missing(field) || !read_table_number(field, v)) {
        v = -1;
    }
    if (v >= 0 && v < kMaxRecord && v == std::trunc(v)) {
        record_ = static_cast<std::int64_t>(v);
        return true;
    }
    reject(LogKind::bad_data,
           "the record number " + shown(field) + " is no whole number of 0 or more");
    return false;
}

bool TableDecoder::fill_cells() {
    const std::vector<Field>& fs = splitter_.fields();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Field& f = fs[field_of_[i]];
        // Each column is reset first, so a missing field leaves nothing from the line before.
        texts_[i] = {};
        cells_[i] = kEmpty;
        sentinel_[i] = 0;
        // Text columns keep the field as it stands and never reject the line.
        if (kind_of_[i] == ColumnMeta::Kind::text) {
            if (!is_missing(f.text)) texts_[i] = f.text;
            continue;
        }
        if (is_missing(f.text)) continue;
        const bool ok = kind_of_[i] == ColumnMeta::Kind::timestamp ? time_cell(i, f.text)
                                                                   : number_cell(i, f.text);
        if (!ok) return false;
    }
    return true;
}

bool TableDecoder::time_cell(std::size_t i, std::string_view text) {
    Instant t;
    if (!parse_table_time(text, offset_, t)) {
        reject(LogKind::bad_data, names_[i] + " " + shown(text) + " is no time");
        return false;
    }
    // A timestamp cell holds whole plus fractional seconds, and its text views the ISO form kept
    // in iso_[i].
    cells_[i] = static_cast<double>(t.whole) + t.fraction();
    iso_[i] = iso(t);
    texts_[i] = iso_[i];
    return true;
}

bool TableDecoder::number_cell(std::size_t i, std::string_view text) {
    double v = 0;
    const Number n = read_number(text);
    if (n.is_number()) {
        v = n.value;
    } else if (!read_table_number(text, v)) {
        reject(LogKind::bad_data, names_[i] + " " + shown(text) + " is no number");
        return false;
    }
    // A record number is never a sentinel: record 6999 is a row like any other.
    const bool record = record_field_ && field_of_[i] == *record_field_;
    // A value equal to a sentinel leaves the cell NaN with no text and sets sentinel_ to the
    // sentinel's index plus one, so the second sentinel gives 2; the mark is capped at 255 to fit
    // a byte.
    for (std::size_t s = 0; s < sentinels_.size() && !record; ++s) {
        if (v != sentinels_[s]) continue;
        // Which sentinel stays known: the first is a missing value, the others over range.
        sentinel_[i] = static_cast<std::uint8_t>(std::min<std::size_t>(s + 1, 255));
        return true;
    }
    // Only value columns are scaled. With factor 2, the text 1.5 gives the cell 3 and no text.
    const bool as_written = columns_[i].kind != Column::value || columns_[i].factor == 1.0;
    cells_[i] = as_written ? v : v * columns_[i].factor;
    // A value written as it came keeps its canonical text: writers of text copy it.
    if (as_written && n.as_written) {
        texts_[i] = n.text;
    } else if (as_written && n.decimal) {
        char* start = text_room_.data() + i * kDecimalTextMax;
        char* end = write_decimal(start, n.negative, n.digits, n.exp10);
        texts_[i] = {start, static_cast<std::size_t>(end - start)};
    }
    return true;
}

// Record numbers and times against the rows before: a repeat, a reset, a gap, a time
// going back. False for a repeat, which rejects the line.
bool TableDecoder::check_sequence() {
    const SequenceVerdict& v = checks_.check(record_, time_);
    if (v.repeated) {
        reject(LogKind::repeated_record, v.detail);
        return false;
    }
    // The warnings are copied out because the verdict is overwritten by the next check.
    for (std::size_t w = 0; w < v.count; ++w) warn(v.warnings[w].kind, v.warnings[w].detail);
    return true;
}

}  // namespace flysplit
