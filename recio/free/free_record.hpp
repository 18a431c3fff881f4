// A record that several free-field reads take one after another, each from its start, as a
// line is read for its key, then again for its key and more values. The first value a
// read finds as a plain number is kept, with where its text ends, so that the reads after
// it take it again without reading its text anew; what every read stores and returns is
// what a read of the text itself gives.
//   FreeRecord r({"201,163,2320"});  read {id}; read {id, day, hhmm}: id is taken again
#pragma once

#include <cstdint>

#include "recio/channel/text_field.hpp"
#include "recio/items.hpp"

namespace recio {

class FreeRecord {
  public:
    // The value of the record's first value text read as a number of `kind`, and the
    // column after the text.
    struct Kept {
        ItemKind kind = ItemKind::text;  // text: nothing kept
        std::uint32_t end = 0;
        std::int32_t integer = 0;
        double real = 0.0;
    };

    FreeRecord() = default;
    explicit FreeRecord(PaddedText text) : text_(text) {}

    // Takes another record; nothing is kept from the one before.
    void reset(PaddedText text) {
        text_ = text;
        first_.kind = ItemKind::text;
    }
    PaddedText text() const { return text_; }

    // For the reads: the first value as kept (of kind text when none is), and keeping it.
    const Kept& first() const { return first_; }
    void keep_first(const Kept& value) { first_ = value; }

  private:
    PaddedText text_{};
    Kept first_;
};

}  // namespace recio
