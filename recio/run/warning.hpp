// Warnings: lines on standard error about input that the run reads as it stands but that
// the user may not have meant. They change nothing the run writes.
#pragma once

#include <string_view>

#include "recio/channel/text_field.hpp"

namespace recio {

// Writes "warning: <message>" and a line feed to standard error, control characters
// shown escaped.
void warn(std::string_view message);

// Assigns `whole` to `field`, cut at the field's length as any assignment. When the field
// is full and `whole` goes on past it with more than blanks, warns that `what` was cut:
//   "warning: the CR10 file name field holds 50 characters and its line goes on; the
//    name is cut to 'abc...'"
void assign_name(TextField& field, std::string_view whole, std::string_view what);

}  // namespace recio
