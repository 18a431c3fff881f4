// The input files, read as one stream of lines in large blocks. A line ends at LF (a CR
// before it is dropped) or at the end of its file; lines never run from one file into the
// next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flysplit {

// Lines longer than this are not held: they are reported as too long and passed over.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

class InputStream {
  public:
    // Checks that every file can be opened for reading; a failure names the file.
    explicit InputStream(std::vector<std::string> paths);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // The next line, valid until the next call; false after the last line of the last file.
    // `too_long` is set for a line cut at kMaxLineBytes (the view holds its start).
    bool next(std::string_view& line, bool& too_long);

    std::uint64_t bytes_read() const { return bytes_; }
    const std::vector<std::string>& paths() const { return paths_; }

  private:
    bool open_next_file();
    bool fill();  // reads more of the current file; false at its end
    void hand_out(std::size_t start, std::size_t len, std::string_view& line, bool& too_long) const;

    std::vector<std::string> paths_;
    std::size_t next_file_ = 0;
    int fd_ = -1;
    bool eof_ = true;
    bool skipping_ = false;  // passing over the rest of a line that was too long
    std::vector<char> buf_;
    std::size_t begin_ = 0, end_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace flysplit
