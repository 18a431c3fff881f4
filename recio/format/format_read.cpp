// Formatted reading: fixed-column fields taken from records into items.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/channel/read_failure.hpp"
#include "recio/format/format.hpp"
#include "recio/format/format_cursor.hpp"
#include "recio/number/number_parse.hpp"

namespace recio {

namespace {

using detail::ReadFailure;
using Kind = ReadFailure::Kind;

// What a record that did not come (`s`: end or error) does to the read.
ReadFailure record_failure(Outcome s, const std::string& source) {
    if (s == Outcome::end) return {Kind::end, {}, {}};
    return {Kind::field, kSystemFailure, "read failure on " + source};
}

// The input record: the line as read, seen as extended with blanks to the record length.
class InRecord {
  public:
    // `unit` names the source in failure messages; kInternal for an internal record.
    static constexpr int kInternal = -2;
    InRecord(std::function<Outcome(std::string_view&)> next, std::size_t length, int unit)
        : next_(std::move(next)), length_(length), unit_(unit) {}

    // Takes the next record; false with `failure` set when there is none or it fails.
    bool advance() {
        Outcome s = next_(line_);
        column_ = 0;
        if (s == Outcome::done) return true;
        failure = record_failure(s, source());
        return false;
    }

    // The `w` columns at the current column, blank beyond the line; false at IO-27.
    bool field(std::size_t w, std::string& out) {
        if (column_ + w > length_) {
            failure = {Kind::field, kPastRecordLength,
                       "field of record format reaches past the record length of " +
                           std::to_string(length_) + " reading " + source()};
            return false;
        }
        out.assign(w, ' ');
        if (column_ < line_.size()) {
            std::size_t n = std::min(w, line_.size() - column_);
            std::memcpy(out.data(), line_.data() + column_, n);
        }
        column_ += w;
        return true;
    }

    // The `w` columns at the current column into a text item of `len` characters: its
    // rightmost `len` when w >= len, else all w and blanks after them. False at IO-27.
    bool text_field(std::size_t w, char* item, std::size_t len) {
        std::string unused;
        if (column_ + w > length_) return field(w, unused);
        const std::size_t from = w >= len ? column_ + (w - len) : column_;
        const std::size_t take = std::min(w, len);
        const std::size_t n = from < line_.size() ? std::min(take, line_.size() - from) : 0;
        std::memcpy(item, line_.data() + from, n);
        std::memset(item + n, ' ', len - n);
        column_ += w;
        return true;
    }

    void skip(int n) { column_ += static_cast<std::size_t>(n); }
    void literal(const std::string&) {
        if (!failure.failed()) {
            failure = {Kind::format, kLiteralOnInput,
                       "literal in a record format used for input, reading " + source()};
        }
    }

    ReadFailure failure;
    std::string source() const {
        return unit_ == kInternal ? "an internal record" : describe_unit(unit_);
    }

  private:
    std::function<Outcome(std::string_view&)> next_;
    std::string_view line_;
    std::size_t length_;
    std::size_t column_ = 0;
    int unit_;
};

// A refused number field as a failure message shows it: without its blanks, which the
// reading ignores anyway, so the report stays words separated by single blanks.
std::string shown_field(std::string_view f) {
    std::string t;
    for (char c : f) {
        if (c != ' ') t.push_back(c);
    }
    return t;
}

bool store(InRecord& rec, const Format::Element& e, const InItem& item) {
    bool text_op = e.op == Format::Op::a || e.op == Format::Op::aw;
    bool kind_ok = text_op ? item.kind == ItemKind::text
                           : (e.op == Format::Op::iw ? item.kind == ItemKind::integer
                                                     : item.kind == ItemKind::real);
    if (!kind_ok) {
        rec.failure = {Kind::field, kWrongItemKind,
                       "item of the wrong kind for its edit descriptor reading " + rec.source()};
        return false;
    }
    if (text_op) {
        const std::size_t len = item.length;
        const std::size_t w = e.op == Format::Op::a ? len : static_cast<std::size_t>(e.width);
        return rec.text_field(w, item.text, len);
    }
    static std::string f;  // reused: this runs for every line read
    if (!rec.field(static_cast<std::size_t>(e.width), f)) return false;
    ParseStatus s = e.op == Format::Op::iw ? parse_field_integer(f, *item.integer)
                                           : parse_field_real(f, e.decimals, *item.real);
    if (s == ParseStatus::ok) return true;
    const char* what = s == ParseStatus::invalid ? "invalid character in numeric field '"
                       : e.op == Format::Op::iw  ? "integer out of range in field '"
                                                 : "real out of range in field '";
    rec.failure = {Kind::field, parse_failure_code(s, item.kind),
                   what + shown_field(f) + "' reading " + rec.source()};
    return false;
}

Outcome run(InRecord& rec, const Format& format, std::span<const InItem> items, Branches branches) {
    detail::FormatCursor cursor(format);
    std::size_t next_item = 0;
    bool took_item = false;
    bool ok = rec.advance();
    while (ok) {
        const Format::Element* e = cursor.next(rec);
        if (rec.failure.failed()) break;
        if (e != nullptr) {
            if (next_item == items.size()) return Outcome::done;
            ok = store(rec, *e, items[next_item++]);
            took_item = true;
            continue;
        }
        if (next_item == items.size()) return Outcome::done;
        if (!took_item) {
            rec.failure = {Kind::format, kNoDescriptorAfterReversion,
                           "items left but record format " + format.text() +
                               " takes none after reversion, reading " + rec.source()};
            break;
        }
        took_item = false;
        ok = rec.advance();
        cursor.revert();
    }
    return detail::conclude(rec.failure, branches, rec.source());
}

// The common line read: one record into one text item with a format of one A descriptor,
// the item no longer than the record.
bool reads_lone_line(const Format& format, std::span<const InItem> items, std::size_t length) {
    const std::vector<Format::Element>& els = format.elements();
    return els.size() == 1 && els[0].op == Format::Op::a && els[0].repeat == 1 &&
           items.size() == 1 && items[0].kind == ItemKind::text && items[0].length <= length;
}

// Reads such a line as `run` reads it, without the format cursor: the record's characters,
// then blanks to the item's length.
Outcome read_lone_line(int unit, const InItem& item, Branches branches) {
    std::string_view line;
    const Outcome s = read_record(unit, line);
    if (s != Outcome::done) {
        const std::string source = describe_unit(unit);
        return detail::conclude(record_failure(s, source), branches, source);
    }
    const std::size_t n = std::min(item.length, line.size());
    std::memcpy(item.text, line.data(), n);
    std::memset(item.text + n, ' ', item.length - n);
    return Outcome::done;
}

}  // namespace

Outcome FORMAT_READ(int unit, const Format& format, std::span<const InItem> items,
                    Branches branches) {
    const auto length = static_cast<std::size_t>(record_length(unit));
    if (reads_lone_line(format, items, length)) return read_lone_line(unit, items[0], branches);
    InRecord rec([unit](std::string_view& line) { return read_record(unit, line); }, length, unit);
    return run(rec, format, items, branches);
}

Outcome FORMAT_READ(std::string_view record, const Format& format, std::span<const InItem> items,
                    Branches branches) {
    bool given = false;
    InRecord rec(
        [&given, record](std::string_view& line) {
            if (given) return Outcome::end;
            given = true;
            line = record;
            return Outcome::done;
        },
        record.size(), InRecord::kInternal);
    return run(rec, format, items, branches);
}

}  // namespace recio
