// Decoding of one logger line, shared by the editions: the ID, a value
// list read by free-field input, hhmm split into hour and minute, and status word bits.
// Each works on the line text alone, without a run state.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "recio/free/free_record.hpp"
#include "recio/items.hpp"
#include "splitter/edition.hpp"

namespace splitter {

// Reads the line's first value, its ID, as an integer. False on bad data (a blank line
// included).  "201,115,2359" -> 201
bool read_line_id(std::string_view line, std::int32_t& id);
bool read_line_id(recio::FreeRecord& line, std::int32_t& id);

// What a read of the line's values means for the line: the values are there, a value
// does not read (bad data), or the line ended before its last value (short line).
LineOutcome line_outcome(recio::Outcome read);

// Reads `items` (the ID, then the values) from the line from its start: done; short line
// when the line ends before every item has a value; bad data when a value is refused.
// Values after the last item are ignored.
LineOutcome read_line_values(std::string_view line, std::span<const recio::InItem> items);
LineOutcome read_line_values(recio::FreeRecord& line, std::span<const recio::InItem> items);

// hour = hhmm / 100 and minute = the rest, both truncated toward zero. False when the
// hour cannot be held in a 4-byte integer.  1234 -> 12, 34   959.9 -> 9, 59
bool split_hhmm(double hhmm, std::int64_t& hour, std::int32_t& minute);

// Bit i (from 1) of a status word: the remainder of word modulo 2^i (taking the word's
// sign) is at least 2^(i-1). For a word of 0 or more this is its bit of weight 2^(i-1);
// a negative word gives 0 bits. Requires 1 <= i <= 31.  status_bit(5, 1) == 1, (5, 2) == 0
std::int32_t status_bit(std::int32_t word, int i);

}  // namespace splitter
