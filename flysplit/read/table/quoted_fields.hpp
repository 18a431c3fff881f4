// The fields of one line of a table file, RFC 4180: a field in double quotes may hold
// commas, and a quote doubled ("") stands for one quote.
//   "2021-05-18 00:00:00",1670,"NAN","a ""b"", c",13.74
//   -> 2021-05-18 00:00:00 (quoted) | 1670 | NAN (quoted) | a "b", c (quoted) | 13.74
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace flysplit {

struct Field {
    std::string_view text;  // without its quotes, doubled quotes made single
    bool quoted = false;
};

class FieldSplitter {
  public:
    // Splits `line`; the fields stay valid until the next call (they view the line or the
    // splitter's own storage). False when a quoted field has no closing quote.
    bool split(std::string_view line);
    const std::vector<Field>& fields() const { return fields_; }

  private:
    std::size_t quoted_field(std::string_view line, std::size_t at);

    std::vector<Field> fields_;
    std::deque<std::string> unescaped_;  // fields that held doubled quotes (stable places)
    std::size_t used_ = 0;
    bool unterminated_ = false;
};

}  // namespace flysplit
