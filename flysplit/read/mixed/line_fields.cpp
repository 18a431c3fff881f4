#include "flysplit/read/mixed/line_fields.hpp"

#include <cstring>

namespace flysplit {

namespace {

// What follows a held line: no digit, point, sign or exponent letter.
constexpr char kPadding = '\n';

bool is_digit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// Digits a plain value may have and still be a number whatever they are.
constexpr std::ptrdiff_t kPlainDigits = 19;

}  // namespace

std::string_view PaddedLine::hold(std::string_view line) {
    const std::size_t need = line.size() + number_detail::kChunkRoom;
    if (room_.size() < need) room_.resize(need);
    std::memcpy(room_.data(), line.data(), line.size());
    std::memset(room_.data() + line.size(), kPadding, number_detail::kChunkRoom);
    return {room_.data(), line.size()};
}

FieldCursor::FieldCursor(std::string_view line)
    : p_(line.data()), end_(line.data() + line.size()), readable_end_(end_) {
    while (p_ != end_ && is_blank(*p_)) ++p_;
}

FieldCursor::FieldCursor(std::string_view line, const PaddedLine& /*held*/) : FieldCursor(line) {
    readable_end_ = end_ + number_detail::kChunkRoom;
}

std::string_view FieldCursor::next() {
    if (p_ == end_) {
        trailing_ = false;
        return {};
    }
    const char* start = p_;
    while (p_ != end_ && !ends_value(*p_)) ++p_;
    std::string_view text(start, static_cast<std::size_t>(p_ - start));
    past_separator();
    return text;
}

// The value's text goes on past its number: no number, and the cursor passes over it.
void FieldCursor::not_a_number(Number& n) {
    n = Number{};
    n.form = Number::Form::bad;
    while (p_ != end_ && !ends_value(*p_)) ++p_;
}

Number::Form FieldCursor::next_form_by_characters() {
    if (p_ == end_ || *p_ == ',') {
        Number n;
        next_number(n);
        return n.form;
    }
    const char* q = p_;
    if (*q == '+' || *q == '-') ++q;
    const char* digits = q;
    while (q != end_ && is_digit(*q)) ++q;
    std::ptrdiff_t count = q - digits;
    if (q != end_ && *q == '.') {
        digits = ++q;
        while (q != end_ && is_digit(*q)) ++q;
        count += q - digits;
    }
    if (count == 0 || count > kPlainDigits || (q != end_ && !ends_value(*q))) {
        Number n;  // an exponent, many digits or no number: the full reading decides
        next_number(n);
        return n.form;
    }
    p_ = q;
    past_separator();
    return Number::Form::number;
}

void LineFields::scan(std::string_view line) {
    fields_.clear();
    line_ = line;
    FieldCursor c(line);
    while (!c.done()) fields_.push_back(c.next());
}

std::size_t LineFields::first_holding(char c) const {
    if (std::memchr(line_.data(), c, line_.size()) == nullptr) return fields_.size();
    std::size_t i = 0;
    while (i < fields_.size() && fields_[i].find(c) == std::string_view::npos) ++i;
    return i;
}

std::size_t LineFields::filled() const {
    std::size_t n = fields_.size();
    while (n > 0 && fields_[n - 1].empty()) --n;
    return n;
}

}  // namespace flysplit
