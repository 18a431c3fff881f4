// A chunk of a numeric variable compressed the way the file's filters undo it: the bytes
// shuffled (every value's first byte, then every second byte, ...) or not, then deflated
// at level 1 into a zlib stream, the stream HDF5's deflate filter reads. The chunk's
// record of filters says whether it was shuffled, so every reader undoes it without help.
//   8-byte values 1.0, 2.0 (3F F0 00 00 00 00 00 00, 40 00 00 00 00 00 00 00) shuffled:
//   00 00 00 00 00 00 00 00 00 00 00 00 F0 00 3F 40
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct libdeflate_compressor;
struct z_stream_s;

namespace flysplit {

// Whether a variable's chunks are shuffled, decided on the first values of its first chunk
// compressed both ways: the smaller kept. Times (many significant bits, slowly changing) come out
// shuffled, logger values (few significant digits) mostly not. Shared by the threads that compress.
class ShuffleChoice {
  public:
    enum Value : int { undecided, shuffle, plain };
    Value get() const { return value_.load(std::memory_order_relaxed); }
    void set(Value v) { value_.store(v, std::memory_order_relaxed); }

  private:
    std::atomic<Value> value_{undecided};
};

struct PressedChunk {
    std::vector<unsigned char> bytes;
    bool shuffled = false;
};

// `raw`'s bytes, values of `width` bytes, rearranged so that byte k of every value comes
// before byte k + 1 of any. raw.size() is a multiple of width.
void shuffle_bytes(std::span<const unsigned char> raw, std::size_t width,
                   std::span<unsigned char> out);

// A compressor for one thread at a time: each thread that compresses has its own.
class ChunkPress {
  public:
    ChunkPress();
    ~ChunkPress();
    ChunkPress(const ChunkPress&) = delete;
    ChunkPress& operator=(const ChunkPress&) = delete;

    // `raw`: a whole chunk's values of `width` bytes (a last chunk padded by the caller),
    // of which the first `values` are real.
    PressedChunk press(std::span<const unsigned char> raw, std::size_t width, ShuffleChoice& choice,
                       std::size_t values = SIZE_MAX);
    // A chunk of 1-byte values (quality flags: long runs of one value), which shuffling
    // leaves as they are: not shuffled, and deflated as runs (zlib's run-length strategy),
    // many times faster than a search for matches on such values, in as few bytes.
    PressedChunk press_bytes(std::span<const unsigned char> raw);

  private:
    std::vector<unsigned char> deflate(std::span<const unsigned char> in);
    ShuffleChoice::Value choose(std::span<const unsigned char> sample, std::size_t width);

    libdeflate_compressor* compressor_;
    std::unique_ptr<z_stream_s> runs_;  // made at the first chunk of bytes
    std::vector<unsigned char> shuffled_, out_;
};

}  // namespace flysplit
