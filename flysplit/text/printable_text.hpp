// Text that a layout holds, prints and writes on: UTF-8 without control characters. A
// layout file refuses control characters in names and metadata; texts from a table file's
// header (its environment, names, units, processing) take this form when they are read, so
// that a layout printed from them (--infer) loads, and says what a run writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace flysplit {

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is none (a stray
// continuation byte, an overlong form, a UTF-16 surrogate, past U+10FFFF, cut short).
//   "é..." -> 2   "\xe9t" -> 0   "\xc0\xaf" -> 0
std::size_t utf8_length(std::string_view s);

// Whether `s` holds a control character (U+0000 to U+001F, or U+007F).
bool has_control(std::string_view s);

// Whether `s` is UTF-8 throughout.  "caf\xe9" -> false
bool is_utf8(std::string_view s);

// The one rule for metadata text (column metadata and [attributes] texts): no control
// characters but tab and line feed, so no NUL, CR or escape: "two lines\nof text" passes,
// "x\u0000y" does not.
bool metadata_text(std::string_view s);

// `s` as valid UTF-8: each byte that starts no UTF-8 sequence becomes U+FFFD.
//   "caf\xe9" -> "caf\uFFFD"   "café" -> "café"
std::string valid_utf8(std::string_view s);

// `s` as valid UTF-8 without control characters: those become U+FFFD as well.
//   "a\x01b" -> "a\uFFFDb"   "St\xf6rtebeker" -> "St\uFFFDrtebeker"
std::string printable_text(std::string_view s);

}  // namespace flysplit
