// Formatted writing: items edited into fixed-column records.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "recio/channel.hpp"
#include "recio/failure_codes.hpp"
#include "recio/format.hpp"
#include "recio/format_cursor.hpp"
#include "recio/number_edit.hpp"
#include "recio/stop.hpp"

namespace recio {

namespace {

// The output record buffer: all blanks between records; `written` is the rightmost
// column written by a field or literal.
class OutRecord {
  public:
    OutRecord(int unit, std::size_t length) : unit_(unit), length_(length) {
        if (buf_.size() < length) buf_.resize(length, ' ');
    }

    // Reserves the `w` columns at the current column for a field, or stops with IO-27.
    char* field(std::size_t w) {
        if (column_ + w > length_) {
            ERROR_STOP(kPastRecordLength,
                       "field of record format reaches past the record length of " +
                           std::to_string(length_) + " writing " + describe_unit(unit_));
        }
        char* p = buf_.data() + column_;
        column_ += w;
        // A field of no characters writes nothing: columns skipped before it stay out.
        if (w > 0) written_ = std::max(written_, column_);
        return p;
    }
    void skip(int n) { column_ += static_cast<std::size_t>(n); }
    void literal(const std::string& text) {
        std::memcpy(field(text.size()), text.data(), text.size());
    }

    // Hands the record to the channel and starts a blank one.
    void emit() {
        std::size_t n = written_;
        write_record(unit_, std::string_view(buf_.data(), n));
        std::memset(buf_.data(), ' ', n);
        column_ = written_ = 0;
    }

    // Drops a record that is not handed on (a failure stops the run), leaving it blank.
    ~OutRecord() { std::memset(buf_.data(), ' ', written_); }

  private:
    int unit_;
    std::size_t length_;
    std::size_t column_ = 0;
    std::size_t written_ = 0;
    static std::vector<char> buf_;  // one run, one thread: shared by every write
};

std::vector<char> OutRecord::buf_;

[[noreturn]] void wrong_item(const Format::Element& e, int unit) {
    const char* d = e.op == Format::Op::iw ? "Iw" : e.op == Format::Op::fwd ? "Fw.d" : "A";
    ERROR_STOP(kWrongItemKind,
               std::string("item of the wrong kind for ") + d + " writing " + describe_unit(unit));
}

void edit(OutRecord& rec, const Format::Element& e, const OutItem& item, int unit) {
    switch (e.op) {
        case Format::Op::a: {
            if (item.kind != ItemKind::text) wrong_item(e, unit);
            std::memcpy(rec.field(item.text.size()), item.text.data(), item.text.size());
            return;
        }
        case Format::Op::aw: {
            if (item.kind != ItemKind::text) wrong_item(e, unit);
            std::size_t w = static_cast<std::size_t>(e.width);
            char* p = rec.field(w);
            std::size_t len = item.text.size();
            if (w > len) {
                std::memset(p, ' ', w - len);
                std::memcpy(p + (w - len), item.text.data(), len);
            } else {
                std::memcpy(p, item.text.data(), w);
            }
            return;
        }
        case Format::Op::iw:
            if (item.kind != ItemKind::integer) wrong_item(e, unit);
            edit_integer(item.integer, e.width, rec.field(static_cast<std::size_t>(e.width)));
            return;
        case Format::Op::fwd:
            if (item.kind != ItemKind::real) wrong_item(e, unit);
            edit_fixed(item.real, e.width, e.decimals,
                       rec.field(static_cast<std::size_t>(e.width)));
            return;
        default:
            return;
    }
}

}  // namespace

void FORMAT_WRITE(int unit, const Format& format, std::span<const OutItem> items) {
    OutRecord rec(unit, static_cast<std::size_t>(record_length(unit)));
    begin_statement(unit);
    detail::FormatCursor cursor(format);
    std::size_t next_item = 0;
    bool took_item = false;
    for (;;) {
        const Format::Element* e = cursor.next(rec);
        if (e != nullptr) {
            if (next_item == items.size()) break;
            edit(rec, *e, items[next_item++], unit);
            took_item = true;
            continue;
        }
        if (next_item == items.size()) break;
        if (!took_item) {
            ERROR_STOP(kNoDescriptorAfterReversion,
                       "items left but record format " + format.text() +
                           " takes none after reversion, writing " + describe_unit(unit));
        }
        took_item = false;
        rec.emit();
        cursor.revert();
    }
    rec.emit();
    end_statement();
}

}  // namespace recio
