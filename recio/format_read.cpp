// Formatted reading: fixed-column fields taken from records into items.
#include <cstring>
#include <functional>
#include <string>

#include "recio/channel.hpp"
#include "recio/format.hpp"
#include "recio/format_cursor.hpp"
#include "recio/number_parse.hpp"
#include "recio/read_failure.hpp"

namespace recio {

namespace {

// run compares code to "EOF" with strcmp and reads code[0], so code must be set on every path that
// ends the loop; any other code starting with 'F' stops the run.
struct Failure {
    const char* code = nullptr;  // nullptr: no failure; "EOF": end of file
    std::string message;
};

// The input record: the line as read, seen as extended with blanks to the record length.
class InRecord {
  public:
    // `unit` names the source in failure messages; kInternal for an internal record.
    static constexpr int kInternal = -2;
    // `next` fills the view with each record; line_ keeps that view until the following call.
    InRecord(std::function<ReadStatus(std::string_view&)> next, std::size_t length, int unit)
        : next_(std::move(next)), length_(length), unit_(unit) {}

    // Takes the next record; false with `failure` set when there is none or it fails.
    bool advance() {
        ReadStatus s = next_(line_);
        // The column goes back to 0 for each record, whether or not one came.
        column_ = 0;
        if (s == ReadStatus::done) return true;
        // End of input sets only the code; run turns it into the end-of-file branch, which takes
        // no message.
        if (s == ReadStatus::end) {
            failure.code = "EOF";
        } else {
            failure = {"IO-09", "read failure on " + source()};
        }
        return false;
    }

    // The `w` columns at the current column, blank beyond the line; false at IO-27.
    bool field(std::size_t w, std::string& out) {
        // The bound is the record length, not the line, so a short line reads as blanks: length
        // 80, a 10-character line, column 8 and w 5 give 13 <= 80, copying 2 characters and 3
        // blanks.
        if (column_ + w > length_) {
            failure = {"IO-27", "field of record format reaches past the record length of " +
                                    std::to_string(length_) + " reading " + source()};
            return false;
        }
        out.assign(w, ' ');
        // A column at or past the line's end yields a field of all blanks.
        if (column_ < line_.size()) {
            std::size_t n = std::min(w, line_.size() - column_);
            std::memcpy(out.data(), line_.data() + column_, n);
        }
        column_ += w;
        return true;
    }

    // A skip is not checked here; a field that starts past the record length fails its own IO-27
    // check.
    void skip(int n) { column_ += static_cast<std::size_t>(n); }
    void literal(const std::string&) {
        // Only the first failure is kept. This returns normally, so run checks failure after each
        // cursor step to catch it.
        if (failure.code == nullptr) {
            failure = {"FM-18", "literal in a record format used for input, reading " + source()};
        }
    }

    Failure failure;
    std::string source() const {
        return unit_ == kInternal ? "an internal record" : describe_unit(unit_);
    }

  private:
    std::function<ReadStatus(std::string_view&)> next_;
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
        rec.failure = {"IO-10",
                       "item of the wrong kind for its edit descriptor reading " + rec.source()};
        return false;
    }
    // One buffer shared by every call, so reads must not overlap.
    static std::string f;  // reused: this runs for every line read
    if (text_op) {
        std::size_t len = item.length;
        // A takes the item's own length as w. When w >= len the rightmost len characters are kept:
        // w=5, len=3, "abcde" gives "cde"; else w=2, len=4, "ab" gives "ab  ".
        std::size_t w = e.op == Format::Op::a ? len : static_cast<std::size_t>(e.width);
        if (!rec.field(w, f)) return false;
        if (w >= len) {
            std::memcpy(item.text, f.data() + (w - len), len);
        } else {
            std::memcpy(item.text, f.data(), w);
            std::memset(item.text + w, ' ', len - w);
        }
        return true;
    }
    if (!rec.field(static_cast<std::size_t>(e.width), f)) return false;
    // Iw parses into the integer; any other numeric descriptor parses as a real with d decimals.
    ParseStatus s = e.op == Format::Op::iw ? parse_field_integer(f, *item.integer)
                                           : parse_field_real(f, e.decimals, *item.real);
    if (s == ParseStatus::ok) return true;
    std::string shown = shown_field(f);
    if (s == ParseStatus::invalid) {
        rec.failure = {
            "IO-07", "invalid character in numeric field '" + shown + "' reading " + rec.source()};
    } else if (e.op == Format::Op::iw) {
        rec.failure = {"IO-37",
                       "integer out of range in field '" + shown + "' reading " + rec.source()};
    } else {
        rec.failure = {"IO-38",
                       "real out of range in field '" + shown + "' reading " + rec.source()};
    }
    return false;
}

Outcome run(InRecord& rec, const Format& format, std::span<const InItem> items, Branches branches) {
    FormatCursor cursor(format);
    std::size_t next_item = 0;
    bool took_item = false;
    // The first record is read before any descriptor; if it fails the loop never runs and the
    // failure is concluded below.
    bool ok = rec.advance();
    while (ok) {
        const Format::Element* e = cursor.next(rec);
        if (rec.failure.code != nullptr) break;
        if (e != nullptr) {
            // Items exhausted at a data descriptor ends the read; the rest of the record is
            // ignored.
            if (next_item == items.size()) return Outcome::done;
            ok = store(rec, *e, items[next_item++]);
            took_item = true;
            continue;
        }
        if (next_item == items.size()) return Outcome::done;
        // No item taken since the last reversion: reading more records would never consume the
        // items left.
        if (!took_item) {
            rec.failure = {"FM-19", "items left but record format " + format.text() +
                                        " takes none after reversion, reading " + rec.source()};
            break;
        }
        took_item = false;
        // The next record is read before reverting; a failed read leaves ok false and ends the
        // loop.
        ok = rec.advance();
        cursor.revert();
    }
    // Every exit from the loop leaves a code set, because advance, store and the explicit breaks
    // all fill it.
    const Failure& f = rec.failure;
    if (std::strcmp(f.code, "EOF") == 0) return end_of_file(branches, rec.source());
    // Format failures stop the run; read failures return through read_error and the caller's
    // branches.
    if (f.code[0] == 'F') ERROR_STOP(f.code, f.message);  // FM- failures take no branch
    return read_error(branches, f.code, f.message);
}

}  // namespace

Outcome FORMAT_READ(int unit, const Format& format, std::span<const InItem> items,
                    Branches branches) {
    InRecord rec([unit](std::string_view& line) { return read_record(unit, line); },
                 static_cast<std::size_t>(record_length(unit)), unit);
    return run(rec, format, items, branches);
}

Outcome FORMAT_READ(std::string_view record, const Format& format, std::span<const InItem> items,
                    Branches branches) {
    // The lambda hands over the string once and reports end on any later call, so a format needing
    // a second record fails with EOF.
    bool given = false;
    InRecord rec(
        [&given, record](std::string_view& line) {
            if (given) return ReadStatus::end;
            given = true;
            line = record;
            return ReadStatus::done;
        },
        record.size(), InRecord::kInternal);
    return run(rec, format, items, branches);
}

}  // namespace recio
