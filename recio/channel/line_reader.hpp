// Buffered reading of text lines from a file descriptor: the line reader of each channel
// and of the console.
//
// A line ends at LF, with a CR just before the LF dropped; a last line without LF still
// counts. The data-end mark (0x1A) ends a line and the file's data: nothing after it is
// read, and a data-end mark at the start of a line is the end of file. A line longer than
// the record keeps its first record_length characters.
//   "ab\r\ncd" -> "ab", "cd", end     "ab\x1A" "cd\n" -> "ab", end
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "recio/run/outcome.hpp"

namespace recio::detail {

class LineReader {
  public:
    // Reads the next line of `fd`, cut at `record_length`. The view stays valid until
    // the next call. A system failure gives Outcome::error once, then the end of file.
    Outcome next(int fd, std::size_t record_length, std::string_view& line);

    // Bytes taken from the file so far, terminators included.
    std::size_t consumed() const { return consumed_; }

  private:
    std::string_view end_line(const char* terminator);
    Outcome last_line(std::size_t record_length, std::string_view& line);
    void compact();
    bool fill(int fd);
    Outcome skip_long_line(int fd, std::size_t record_length, std::string_view& line);

    std::vector<char> buf_;
    std::size_t beg_ = 0, end_ = 0;
    std::size_t consumed_ = 0;
    bool eof_ = false;
    bool ended_ = false;
    std::string long_line_;
};

}  // namespace recio::detail
