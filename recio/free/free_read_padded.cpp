// Free-field reads of padded records (text_field.hpp): the common line, each value a number
// of its item's kind separated by blanks or a comma, without repeat counts, null values or
// slashes, is read in one loop here; the general reader goes on from the first value that
// is not such a plain number.
#include <cstdint>

#include "recio/free/free_field.hpp"
#include "recio/free/free_read_rest.hpp"
#include "recio/number/number_parse.hpp"
#include "recio/number/number_parse_padded.hpp"

namespace recio {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The first character from p on that is no blank or tab, or end. The character at end may
// be read: the record is padded.
const char* past_blanks(const char* p, const char* end) {
    while (static_cast<unsigned char>(*p) <= ' ' && p != end && is_blank(*p)) ++p;
    return p;
}

// Moves past the separator after a value: a comma, or blanks and a comma after them.
const char* past_separator(const char* p, const char* end) {
    if (p != end && *p == ',') return p + 1;  // the common separator
    p = past_blanks(p, end);
    return p != end && *p == ',' ? p + 1 : p;
}

// Reads the number at p into `item` and moves p past it; false, changing nothing, when the
// value is no plain number of the item's kind.
bool plain_number(const InItem& item, const char*& p, const char* end) {
    if (item.kind == ItemKind::real) {
        const Parsed<double> r = parse_free_real_padded(p, end);
        if (r.status != ParseStatus::ok) return false;
        *item.real = r.value;
        p = r.end;
        return true;
    }
    if (item.kind != ItemKind::integer) return false;
    const Parsed<std::int32_t> r = parse_free_integer_padded(p, end);
    if (r.status != ParseStatus::ok) return false;
    *item.integer = r.value;
    p = r.end;
    return true;
}

// Items from `i` on, p at the value of item i, while each value is a plain number. Returns
// how many items were read; p is after the last value read and its separator, unless every
// item was read.
std::size_t plain_numbers(std::span<const InItem> items, std::size_t i, const char*& at,
                          const char* end) {
    const char* p = at;  // in a register, not through the reference
    while (i < items.size()) {
        p = past_blanks(p, end);
        if (p == end || !plain_number(items[i], p, end)) break;
        if (++i == items.size()) break;  // done: the rest of the record is not looked at
        p = past_separator(p, end);
    }
    at = p;
    return i;
}

// The first item from the record's memory when it keeps a value of the item's kind, else
// read and kept. False, changing nothing, when the first value is no plain number.
bool first_number(const InItem& item, FreeRecord& record, const char*& p, const char* end) {
    if (item.kind == ItemKind::text) return false;  // no number: the general reader's
    const char* const base = p;
    const FreeRecord::Kept& kept = record.first();
    if (kept.kind == item.kind) {  // a text kind: nothing is kept
        if (item.kind == ItemKind::integer) {
            *item.integer = kept.integer;
        } else {
            *item.real = kept.real;
        }
        p = base + kept.end;
        return true;
    }
    p = past_blanks(p, end);
    if (p == end || !plain_number(item, p, end)) {
        p = base;
        return false;
    }
    FreeRecord::Kept value;
    value.kind = item.kind;
    value.end = static_cast<std::uint32_t>(p - base);
    if (item.kind == ItemKind::integer) {
        value.integer = *item.integer;
    } else {
        value.real = *item.real;
    }
    record.keep_first(value);
    return true;
}

Outcome go_on(std::string_view text, std::span<const InItem> items, std::size_t i, const char* p,
              Branches branches) {
    if (i == items.size()) return Outcome::done;
    const auto col = static_cast<std::size_t>(p - text.data());
    return detail::free_read_rest(text, items, i, col, branches);
}

}  // namespace

Outcome FREE_READ(PaddedText record, std::span<const InItem> items, Branches branches) {
    const char* p = record.text.data();
    const std::size_t i = plain_numbers(items, 0, p, p + record.text.size());
    return go_on(record.text, items, i, p, branches);
}

Outcome FREE_READ(FreeRecord& record, std::span<const InItem> items, Branches branches) {
    const std::string_view text = record.text().text;
    const char* const end = text.data() + text.size();
    const char* p = text.data();
    std::size_t i = 0;
    if (!items.empty() && first_number(items[0], record, p, end)) {
        if (items.size() == 1) return Outcome::done;
        i = 1;
        p = past_separator(p, end);
    }
    i = plain_numbers(items, i, p, end);
    return go_on(text, items, i, p, branches);
}

}  // namespace recio
