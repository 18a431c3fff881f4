// Formatted writing by walking the record format element by element: the writer of
// formats too long to plan, and the reference the planned writer is tested against.
#pragma once

#include <span>

#include "recio/format/format.hpp"
#include "recio/format/out_record.hpp"

namespace recio::detail {

// Edits `item` with the data descriptor `e` into the record's next field.
void edit_item(OutRecord& rec, const Format::Element& e, const OutItem& item);

[[noreturn]] void wrong_item(Format::Op op, int unit);
[[noreturn]] void no_descriptor_after_reversion(const Format& format, int unit);

// FORMAT_WRITE on the format as parsed, without its plan.
void format_write_walking(int unit, const Format& format, std::span<const OutItem> items);

}  // namespace recio::detail
