// Lines and megabytes read so far, on standard error when it is a terminal.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace flysplit {

class Progress {
  public:
    // Progress is drawn only when not quiet and standard error is a terminal.
    explicit Progress(bool quiet) : on_(!quiet && ::isatty(STDERR_FILENO)) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void tick(std::uint64_t lines, std::uint64_t bytes) {
        // The clock is read only when the line count is a multiple of 65536, e.g. 131072.
        if (!on_ || (lines & 0xffff) != 0) return;
        auto now = std::chrono::steady_clock::now();
        // At most one redraw per half second.
        if (now - last_ < std::chrono::milliseconds(500)) return;
        last_ = now;
        // The leading '\r' redraws the same terminal line.
        std::fprintf(stderr, "\rflysplit: %llu lines, %.1f MB read", (unsigned long long)lines,
                     static_cast<double>(bytes) / 1e6);
        shown_ = true;
    }
    ~Progress() {
        // Ends the progress line so that later output starts on a fresh line.
        if (shown_) std::fputc('\n', stderr);
    }

  private:
    bool on_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace flysplit
