// The input files, read as one stream of lines in large blocks. A line ends at LF (a CR
// before it is dropped) or at the end of its file; lines never run from one file into the
// next. "-" is standard input. Each input is opened once, when its turn comes, and read
// once: standard input, pipes, FIFOs and devices cannot be read again, so a stream that
// must be read twice copies them to scratch files as they are read the first time (copy_read_once).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace flysplit {

// Lines longer than this are not held: they are reported as too long and passed over.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

// How an input is named in messages: "standard input" for "-", else its path.
std::string input_name(const std::string& path);

// Warns on standard error when `start`, the start of input `path`, shows carriage returns
// alone as line ends (such a file reads as one long line); true when it does.
bool warn_cr_line_ends(std::string_view start, const std::string& path);

class InputStream {
  public:
    // Checks that every input can be read (without opening what can be read only once);
    // a failure names the input.
    explicit InputStream(std::vector<std::string> paths);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // The next line, valid until the next call; false after the last line of the last file.
    // `too_long` is set for a line cut at kMaxLineBytes (the view holds its start).
    bool next(std::string_view& line, bool& too_long);

    std::uint64_t bytes_read() const { return bytes_; }
    const std::vector<std::string>& paths() const { return paths_; }

    // True when an input can be read only once (standard input, a pipe, a FIFO, a device).
    bool has_read_once_input() const;
    // From now on, every input that can be read only once is copied, as it is read, to a
    // scratch file that `make_copy` opens (for reading and writing; it may throw);
    // `where` names that place in messages.
    void copy_read_once(std::function<int(const std::string& name)> make_copy, std::string where);
    // The same inputs as a new stream from their start: the files read anew, the inputs
    // that can be read only once from their copies. Call after reading to the end.
    std::unique_ptr<InputStream> again();

  private:
    struct Source {
        std::string path;
        int given_fd = -1;  // a copy to read in place of the path (owned)
        int copy_fd = -1;   // where what is read is copied (owned)
    };
    InputStream(std::vector<Source> sources, std::vector<std::string> paths);
    bool open_next_file();
    bool fill();  // reads more of the current file; false at its end
    bool read_block();
    void check_line_ends();
    void hand_out(std::size_t start, std::size_t len, std::string_view& line, bool& too_long) const;
    const std::string& current() const { return paths_[next_file_ - 1]; }

    std::vector<std::string> paths_;
    std::vector<Source> sources_;
    std::function<int(const std::string&)> make_copy_;
    std::string copy_place_;
    bool warn_ = true;  // warnings about line ends: on the first reading only
    std::size_t next_file_ = 0;
    int fd_ = -1;
    bool owns_fd_ = false;
    bool eof_ = true;
    bool skipping_ = false;  // passing over the rest of a line that was too long
    std::uint64_t file_bytes_ = 0;
    std::vector<char> buf_;
    std::size_t begin_ = 0, end_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace flysplit
