/*
 * Splits a line into views of its values in one pass; scan also keeps the line itself, so
 * first_holding can rule out a character with one memchr before it walks the values.
 */
#include "flysplit/read/line_fields.hpp"

#include <cstring>

namespace flysplit {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

void LineFields::scan(std::string_view line) {
    fields_.clear();
    line_ = line;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end && is_blank(*p)) ++p;
    while (p != end) {
        const char* start = p;
        while (p != end && *p != ',' && !is_blank(*p)) ++p;
        fields_.emplace_back(start, static_cast<std::size_t>(p - start));
        while (p != end && is_blank(*p)) ++p;
        // Blanks at the end of the line add no value; only a comma that ends the line does.
        if (p == end) break;
        if (*p == ',') {
            ++p;
            while (p != end && is_blank(*p)) ++p;
            if (p == end) fields_.emplace_back();  // a comma ends the line: an empty value
        }
    }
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
