// The general Iw and Fw.d edits: every value, width and count of decimals, with the
// results that number_edit.hpp describes. The edits there take their fast paths for the
// common fields and come here for everything else; tests compare the two.
#pragma once

#include <cstdint>

namespace recio::detail {

void edit_integer_general(std::int32_t value, int w, char* out);
void edit_fixed_exact(double value, int w, int d, char* out);

}  // namespace recio::detail
