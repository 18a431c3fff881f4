// Free-field writing: texts unchanged, integers in 12 columns, reals in 25.
#include <charconv>
#include <cstring>
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/free/free_field.hpp"

namespace recio {

namespace {

// Every integer takes a field of this many columns and every real one of kRealWidth, whatever the
// length of its digits.
constexpr std::size_t kIntegerWidth = 12;
constexpr std::size_t kRealWidth = 25;

// Right-justifies the text of a number in its field.
void place_number(std::string& rec, const char* text, std::size_t len, std::size_t width) {
    // Blanks first, then the digits: 17 in 12 columns gives ten blanks and then "17".
    rec.append(width - len, ' ');
    rec.append(text, len);
}

}  // namespace

void FREE_WRITE(int unit, std::span<const OutItem> items) {
    // The record length that begin_statement gives for the unit; no record written here is made
    // longer than this, except by one number field.
    const auto limit = static_cast<std::size_t>(begin_statement(unit));
    std::string rec;
    for (const OutItem& item : items) {
        if (item.kind == ItemKind::text) {
            std::string_view t = item.text;
            // A text is split across records. With limit 10, 4 characters held and a 15-character
            // text: 6 characters fill the record, which is written; the other 9 then fit.
            while (rec.size() + t.size() > limit) {
                std::size_t room = limit - rec.size();
                rec.append(t.substr(0, room));
                t.remove_prefix(room);
                write_record(unit, rec);
                rec.clear();
            }
            rec.append(t);
            continue;
        }
        char buf[40];
        std::to_chars_result r;
        std::size_t width;
        if (item.kind == ItemKind::integer) {
            r = std::to_chars(buf, buf + sizeof buf, item.integer);
            width = kIntegerWidth;
        } else {
            r = std::to_chars(buf, buf + sizeof buf, item.real);
            width = kRealWidth;
        }
        // A number field is never split. When it does not fit, the record is written first; into
        // an empty record it goes even if it is wider than the limit.
        if (rec.size() + width > limit && !rec.empty()) {
            write_record(unit, rec);
            rec.clear();
        }
        place_number(rec, buf, static_cast<std::size_t>(r.ptr - buf), width);
    }
    // The last record is written even when empty, so no items still give one blank record.
    write_record(unit, rec);
    end_statement();
}

}  // namespace recio
