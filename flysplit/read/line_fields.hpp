// The value texts of a logger line, found in one pass. Values are separated by a comma,
// by blanks (spaces, tabs) or by both; blanks around a value are no part of it. A comma
// with nothing before it gives an empty value (`1,,3`), and so does a comma that ends the
// line (`1,2,`).
//   "101, 2024 ,,5," -> "101", "2024", "", "5", ""      "  " -> none
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "flysplit/read/number_text.hpp"

namespace flysplit {

// A walk over the values of a line, one at a time; a number is read in the same pass
// that finds its value's end.
class FieldCursor {
  public:
    explicit FieldCursor(std::string_view line);

    // No value is left.
    bool done() const { return p_ == end_ && !trailing_; }
    // The next value's text. Requires !done().
    std::string_view next();
    // Reads the next value as a number into `n`: empty, a number, or no number when its
    // text holds more than one. Requires !done().
    void next_number(Number& n);
    // What the next value is (empty, a number, no number, too large), as next_number
    // finds, without its double: a plain value of up to 19 digits is only checked.
    Number::Form next_form();
    // The text not yet walked over.
    std::string_view rest() const { return {p_, static_cast<std::size_t>(end_ - p_)}; }

  private:
    void past_separator();

    const char* p_;
    const char* end_;
    bool trailing_ = false;  // a comma ended the line: one empty value is left
};

// All values of a line at once.
class LineFields {
  public:
    // Splits `line`; the values are views into it.
    void scan(std::string_view line);

    std::size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    std::string_view operator[](std::size_t i) const { return fields_[i]; }
    // The index of the first value holding `c`, or size() when none does.
    std::size_t first_holding(char c) const;
    // The index of the last value that is not empty, plus one.
    std::size_t filled() const;

  private:
    std::vector<std::string_view> fields_;
    std::string_view line_;
};

}  // namespace flysplit
