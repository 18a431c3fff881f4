// The value texts of a logger line, found in one pass. Values are separated by a comma,
// by blanks (spaces, tabs) or by both; blanks around a value are no part of it. A comma
// with nothing before it gives an empty value (`1,,3`), and so does a comma that ends the
// line (`1,2,`).
//   "101, 2024 ,,5," -> "101", "2024", "", "5", ""      "  " -> none
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "flysplit/text/number_text.hpp"

namespace flysplit {

// How far a value's text in a held line (PaddedLine) may be read from its start.
inline constexpr std::size_t kTextRoom = 16;

// A line copied where kChunkRoom characters follow it that are no part of any value, so
// that its last values, too, are read eight characters at a time.
class PaddedLine {
  public:
    // The copy of `line`, valid until the next call.
    std::string_view hold(std::string_view line);

  private:
    std::vector<char> room_;
};

// A walk over the values of a line, one at a time; a number is read in the same pass
// that finds its value's end.
class FieldCursor {
  public:
    explicit FieldCursor(std::string_view line);
    // A line that PaddedLine holds.
    FieldCursor(std::string_view line, const PaddedLine& held);

    // No value is left.
    bool done() const { return p_ == end_ && !trailing_; }
    // The next value's text. Requires !done().
    std::string_view next();
    // Reads the next value as a number into `n`: empty, a number, or no number when its
    // text holds more than one. Requires !done(). Inlined into the loops over a line's
    // values: it runs for every value of the input.
    [[gnu::always_inline]] void next_number(Number& n) {
        if (p_ == end_) {
            n = Number{};
            trailing_ = false;
            return;
        }
        if (*p_ == ',') {
            n = Number{};
        } else {
            p_ = read_number_at(p_, end_, n, readable_end_);
            if (p_ != end_ && !ends_value(*p_)) not_a_number(n);
        }
        past_separator();
    }
    // What the next value is (empty, a number, no number, too large), as next_number
    // finds, without its double: a plain value of up to 19 digits is only checked.
    // next_number for a value that goes to the tables only as its text: a common value is
    // left pending (Number::pending).
    [[gnu::always_inline]] void next_text(Number& n) {
        if (p_ == end_ || *p_ == ',') {
            next_number(n);
            return;
        }
        p_ = read_number_text_at(p_, end_, n, readable_end_);
        if (p_ != end_ && !ends_value(*p_)) not_a_number(n);
        past_separator();
    }
    [[gnu::always_inline]] Number::Form next_form() {
        if (readable_end_ - p_ >= number_detail::kChunkRoom) {
            // A short value that a comma ends.
            if (const int n = plain_before_comma(p_); n > 0) {
                p_ += n;
                past_separator();
                return Number::Form::number;
            }
        }
        if (p_ != end_ && readable_end_ - p_ >= number_detail::kChunkRoom) {
            // The common value, eight characters at a time as next_number reads it.
            const char* q = p_ + (*p_ == '+' || *p_ == '-' ? 1 : 0);
            const int whole = count_digit_chunk(q);
            const bool point = q[whole] == '.';
            const int fraction = point && whole < 8 ? count_digit_chunk(q + whole + 1) : 0;
            const char* stop = q + whole + (point ? 1 + fraction : 0);
            if (whole < 8 && fraction < 8 && whole + fraction > 0 &&
                (stop == end_ || ends_value(*stop))) {
                p_ = stop;
                past_separator();
                return Number::Form::number;
            }
        }
        return next_form_by_characters();
    }
    // The text not yet walked over.
    std::string_view rest() const { return {p_, static_cast<std::size_t>(end_ - p_)}; }

  private:
    static bool is_blank(char c) { return c == ' ' || c == '\t'; }
    static bool ends_value(char c) { return c == ',' || is_blank(c); }
    // Past the blanks after a value, one comma and the blanks after it.
    void past_separator() {
        // Most values end at a comma with the next value right after it.
        if (end_ - p_ >= 2 && *p_ == ',' && static_cast<unsigned char>(p_[1]) > ' ') {
            ++p_;
            return;
        }
        while (p_ != end_ && is_blank(*p_)) ++p_;
        if (p_ == end_ || *p_ != ',') return;
        ++p_;
        while (p_ != end_ && is_blank(*p_)) ++p_;
        trailing_ = p_ == end_;
    }
    void not_a_number(Number& n);
    Number::Form next_form_by_characters();

    const char* p_;
    const char* end_;
    const char* readable_end_;  // end_, or past it the padding of a held line
    bool trailing_ = false;     // a comma ended the line: one empty value is left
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
