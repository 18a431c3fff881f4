// Runs of fields of one data descriptor in a formatted record: a repeated descriptor such
// as 20F10.2, or 36(I1,1X), each field a fixed number of columns after the one before.
// A planned write edits a whole run with one call, the descriptor's edit chosen once.
#pragma once

#include <cstddef>

#include "recio/items.hpp"

namespace recio::detail {

// Edits items[0, n) into n fields of w columns (d decimals for Fw.d) at out, out + pitch,
// out + 2 * pitch, ... Returns n, or the index of the first item of the wrong kind for the
// descriptor, where it stopped without writing that field.
//   Iw run, w 1, pitch 2, items 1, 0, 1  ->  "1 0 1" (the columns between left as they are)
using RunEdit = std::size_t (*)(const OutItem* items, std::size_t n, int w, int d,
                                std::size_t pitch, char* out);

// The run edit of Fw.d, Iw and Aw fields (A fields differ in width from item to item).
RunEdit fixed_run_for(int w, int d);
RunEdit integer_run_for(int w);
RunEdit text_run();

// Aw: the text right-justified in w columns, or its first w characters.
void edit_text(std::string_view text, std::size_t w, char* out);

}  // namespace recio::detail
