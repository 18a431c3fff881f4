// Free-field records: values without fixed columns.
//
// Reading: values separated by blanks, tabs or commas; r*value repeats, r* alone or a
// comma alone leave items unchanged (null values), a slash ends the read. Numbers must
// be valid for their item's kind. Text items take the next value: quoted ('...' or
// "..." with doubled quotes inside) or up to a blank, tab or comma; a slash is an
// ordinary character there. Reading "100 , 3,,7" for four integers gives 100, 3, the
// old value, 7.
//
// Writing: items placed one after the other with nothing between them: a text
// unchanged, an integer right-justified in 12 columns, an 8-byte real as its shortest
// round-trip text right-justified in 25 columns.
//   " record #", 17  ->  " record #          17"
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "recio/free/free_record.hpp"
#include "recio/items.hpp"

namespace recio {

Outcome FREE_READ(int unit, std::span<const InItem> items, Branches branches = kNoBranch);
inline Outcome FREE_READ(int unit, std::initializer_list<InItem> items,
                         Branches branches = kNoBranch) {
    return FREE_READ(unit, std::span<const InItem>(items.begin(), items.size()), branches);
}

// Reads the text `record` as an internal record: exactly one record, from its start.
Outcome FREE_READ(std::string_view record, std::span<const InItem> items,
                  Branches branches = kNoBranch);
inline Outcome FREE_READ(std::string_view record, std::initializer_list<InItem> items,
                         Branches branches = kNoBranch) {
    return FREE_READ(record, std::span<const InItem>(items.begin(), items.size()), branches);
}

// The same for a text readable past its end (text_field.hpp), which is read faster.
Outcome FREE_READ(PaddedText record, std::span<const InItem> items, Branches branches = kNoBranch);
inline Outcome FREE_READ(PaddedText record, std::initializer_list<InItem> items,
                         Branches branches = kNoBranch) {
    return FREE_READ(record, std::span<const InItem>(items.begin(), items.size()), branches);
}

// The same for a record read more than once (free_record.hpp).
Outcome FREE_READ(FreeRecord& record, std::span<const InItem> items, Branches branches = kNoBranch);
inline Outcome FREE_READ(FreeRecord& record, std::initializer_list<InItem> items,
                         Branches branches = kNoBranch) {
    return FREE_READ(record, std::span<const InItem>(items.begin(), items.size()), branches);
}

void FREE_WRITE(int unit, std::span<const OutItem> items);
inline void FREE_WRITE(int unit, std::initializer_list<OutItem> items) {
    FREE_WRITE(unit, std::span<const OutItem>(items.begin(), items.size()));
}

}  // namespace recio
