#include "flysplit/read/table/quoted_fields.hpp"

#include <cstring>

namespace flysplit {

bool FieldSplitter::split(std::string_view line) {
    fields_.clear();
    used_ = 0;
    unterminated_ = false;
    std::size_t at = 0;
    for (;;) {
        if (at < line.size() && line[at] == '"') {
            at = quoted_field(line, at);
        } else {
            const void* comma = std::memchr(line.data() + at, ',', line.size() - at);
            std::size_t end =
                comma != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(comma) - line.data())
                    : line.size();
            fields_.push_back(Field{line.substr(at, end - at), false});
            at = end;
        }
        if (at >= line.size()) break;
        ++at;  // the comma
        if (at == line.size()) {
            fields_.push_back(Field{});  // a comma at the end: an empty last field
            break;
        }
    }
    return !unterminated_;
}

// The quoted field that starts at `at`; returns where it ends (at the comma or the line's
// end). Text between the closing quote and the comma is kept with the field.
std::size_t FieldSplitter::quoted_field(std::string_view line, std::size_t at) {
    const std::size_t start = at + 1;
    std::size_t close = line.find('"', start);
    // The common case: no doubled quote, and the field ends at its closing quote.
    if (close != std::string_view::npos && (close + 1 == line.size() || line[close + 1] == ',')) {
        fields_.push_back(Field{line.substr(start, close - start), true});
        return close + 1;
    }
    if (used_ == unescaped_.size()) unescaped_.emplace_back();
    std::string& text = unescaped_[used_++];
    text.clear();
    std::size_t i = start;
    bool open = true;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (open && c == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
                text += '"';
                ++i;
            } else {
                open = false;
            }
        } else if (!open && c == ',') {
            break;
        } else {
            text += c;
        }
    }
    if (open) unterminated_ = true;
    fields_.push_back(Field{text, true});
    return i;
}

}  // namespace flysplit
