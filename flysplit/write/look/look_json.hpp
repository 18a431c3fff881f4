// JSON text for the quick-look page, safe to embed in an HTML <script> element: no input text
// can end the element or start markup, since <, > and & are written as \u escapes, and bytes
// that are no UTF-8 become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace flysplit {

// Appends `s` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view s);

// A JSON document written in order; commas between members and elements come by themselves.
class JsonText {
  public:
    // Writes into a text of its own, or appends to `target`.
    JsonText() = default;
    explicit JsonText(std::string& target) : out_(&target) {}
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;

    JsonText& open_object();
    JsonText& close_object();
    JsonText& open_array();
    JsonText& close_array();
    JsonText& key(std::string_view k);  // a member's name; its value comes next
    JsonText& string(std::string_view s);
    // A number to `digits` significant digits (shortest form); null when not finite.
    JsonText& number(double v, int digits = 17);
    JsonText& integer(long long v);
    JsonText& null();
    std::string& text() { return *out_; }

  private:
    void separate();
    std::string own_;
    std::string* out_ = &own_;
    bool need_comma_ = false;
};

}  // namespace flysplit
