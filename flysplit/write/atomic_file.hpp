// An output file that appears whole or not at all: written in large blocks to a temporary
// file beside its final name (a TempFile), and renamed into place by publish(). Destroyed
// unpublished, it removes the temporary file and leaves an earlier file of the final name
// untouched.
#pragma once

#include <string>
#include <string_view>

#include "flysplit/write/temp_files.hpp"

namespace flysplit {

class AtomicFile {
  public:
    explicit AtomicFile(std::string final_path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Text to append; written out when the block is full.
    std::string& buffer() { return buf_; }
    void write(std::string_view s) {
        buf_ += s;
        if (buf_.size() >= kBlock) flush();
    }
    void maybe_flush() {
        if (buf_.size() >= kBlock) flush();
    }
    // Writes out the block, syncs the file to disk and closes it; then publish() renames it
    // to its final name. A set of files finishes all before it publishes any, so that a
    // failure leaves every earlier file as it was.
    void finish();
    void publish();
    const std::string& path() const { return final_; }

  private:
    static constexpr std::size_t kBlock = 1 << 20;
    void flush();

    std::string final_;
    TempFile temp_;
    std::string buf_;
    int fd_ = -1;  // a dup() of the temporary file's, closed by finish()
};

}  // namespace flysplit
