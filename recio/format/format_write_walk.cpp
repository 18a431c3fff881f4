// Formatted writing by walking the record format with the format cursor.
#include "recio/format/format_write_walk.hpp"

#include <cstring>
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/format/format_cursor.hpp"
#include "recio/number/number_edit.hpp"
#include "recio/run/failure_codes.hpp"
#include "recio/run/stop.hpp"

namespace recio::detail {

// Every descriptor other than Iw and Fw.d, meaning A or Aw, is named "A" in the message;
// ERROR_STOP ends the run with kWrongItemKind, so callers never see this return.
void wrong_item(Format::Op op, int unit) {
    const char* d = op == Format::Op::iw ? "Iw" : op == Format::Op::fwd ? "Fw.d" : "A";
    ERROR_STOP(kWrongItemKind,
               std::string("item of the wrong kind for ") + d + " writing " + describe_unit(unit));
}

// Stops the run when the format is at its end with items left but the pass since the last
// reversion took none, since another record would take none either.
void no_descriptor_after_reversion(const Format& format, int unit) {
    ERROR_STOP(kNoDescriptorAfterReversion, "items left but record format " + format.text() +
                                                " takes none after reversion, writing " +
                                                describe_unit(unit));
}

// The item's kind is checked before the field is reserved, so a wrong-kind stop writes nothing;
// ops other than the four data descriptors return untouched.
void edit_item(OutRecord& rec, const Format::Element& e, const OutItem& item) {
    switch (e.op) {
        case Format::Op::a: {
            if (item.kind != ItemKind::text) wrong_item(e.op, rec.unit());
            std::memcpy(rec.field(item.text.size()), item.text.data(), item.text.size());
            return;
        }
        case Format::Op::aw: {
            if (item.kind != ItemKind::text) wrong_item(e.op, rec.unit());
            std::size_t w = static_cast<std::size_t>(e.width);
            char* p = rec.field(w);
            std::size_t len = item.text.size();
            // Aw right-justifies a short text and cuts a long one from the right: w=5 with "ab"
            // gives "   ab", w=2 with "abcd" gives "ab".
            if (w > len) {
                std::memset(p, ' ', w - len);
                std::memcpy(p + (w - len), item.text.data(), len);
            } else {
                std::memcpy(p, item.text.data(), w);
            }
            return;
        }
        case Format::Op::iw:
            if (item.kind != ItemKind::integer) wrong_item(e.op, rec.unit());
            // rec.field stops with IO-27 before any editing when the w columns pass the record
            // length.
            edit_integer(item.integer, e.width, rec.field(static_cast<std::size_t>(e.width)));
            return;
        case Format::Op::fwd:
            if (item.kind != ItemKind::real) wrong_item(e.op, rec.unit());
            edit_fixed(item.real, e.width, e.decimals,
                       rec.field(static_cast<std::size_t>(e.width)));
            return;
        default:
            return;
    }
}

// Each data element takes the next item; reaching the format's end with items left emits the
// record and reverts the cursor, so one statement can write several records.
void format_write_walking(int unit, const Format& format, std::span<const OutItem> items) {
    OutRecord rec(unit, static_cast<std::size_t>(begin_statement(unit)));
    FormatCursor cursor(format);
    std::size_t next_item = 0;
    bool took_item = false;
    for (;;) {
        const Format::Element* e = cursor.next(rec);
        if (e != nullptr) {
            // A data descriptor with no item left ends the statement before it.
            if (next_item == items.size()) break;
            edit_item(rec, *e, items[next_item++]);
            took_item = true;
            continue;
        }
        if (next_item == items.size()) break;
        if (!took_item) no_descriptor_after_reversion(format, unit);
        took_item = false;
        // emit hands the record over and blanks the buffer before the next pass starts from column
        // 0.
        rec.emit();
        cursor.revert();
    }
    // The last record is always emitted, even with no items, where it is written as zero
    // characters long.
    rec.emit();
    end_statement();
}

}  // namespace recio::detail
