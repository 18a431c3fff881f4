#include "flysplit/write/netcdf/chunk_press.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace flysplit {

namespace {

// Level 1 compresses a chunk of logger values as small as zlib's level 1, several times faster.
constexpr int kLevel = 1;
// A variable's shuffle is chosen on this many of its first values, compressed both ways:
// a whole first chunk both ways cost 7 % more compression on the generated flight, and the
// first values are real ones (a short table's only chunk is mostly padding).
constexpr std::size_t kSampleValues = 2048;

template <std::size_t W>
void shuffle_fixed(const unsigned char* in, std::size_t n, unsigned char* out) {
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < W; ++k) out[k * n + i] = in[i * W + k];
    }
}

}  // namespace

void shuffle_bytes(std::span<const unsigned char> raw, std::size_t width,
                   std::span<unsigned char> out) {
    const std::size_t n = raw.size() / width;
    switch (width) {
        case 8:
            shuffle_fixed<8>(raw.data(), n, out.data());
            return;
        case 4:
            shuffle_fixed<4>(raw.data(), n, out.data());
            return;
        default:
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t k = 0; k < width; ++k) out[k * n + i] = raw[i * width + k];
            }
    }
}

ChunkPress::ChunkPress() : compressor_(libdeflate_alloc_compressor(kLevel)) {
    if (compressor_ == nullptr) throw std::bad_alloc();
}

ChunkPress::~ChunkPress() {
    libdeflate_free_compressor(compressor_);
    if (runs_) deflateEnd(runs_.get());
}

PressedChunk ChunkPress::press_bytes(std::span<const unsigned char> raw) {
    if (!runs_) {
        auto z = std::make_unique<z_stream_s>();
        if (deflateInit2(z.get(), kLevel, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw std::bad_alloc();
        runs_ = std::move(z);
    } else {
        deflateReset(runs_.get());
    }
    z_stream_s& z = *runs_;
    PressedChunk out;
    out.bytes.resize(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = const_cast<unsigned char*>(raw.data());  // zlib's input is not const
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.bytes.data();
    z.avail_out = static_cast<uInt>(out.bytes.size());
    // The bound is what any input can take: the stream always ends here.
    if (::deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
    out.bytes.resize(z.total_out);
    return out;
}

std::vector<unsigned char> ChunkPress::deflate(std::span<const unsigned char> in) {
    out_.resize(libdeflate_zlib_compress_bound(compressor_, in.size()));
    // The bound is what any input can take: the stream always fits.
    const std::size_t n =
        libdeflate_zlib_compress(compressor_, in.data(), in.size(), out_.data(), out_.size());
    return {out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(n)};
}

PressedChunk ChunkPress::press(std::span<const unsigned char> raw, std::size_t width,
                               ShuffleChoice& choice, std::size_t values) {
    if (choice.get() == ShuffleChoice::undecided) {
        const std::size_t sample = std::min({values, raw.size() / width, kSampleValues});
        choice.set(choose(raw.first(sample * width), width));
    }
    if (choice.get() == ShuffleChoice::plain) return {deflate(raw), false};
    shuffled_.resize(raw.size());
    shuffle_bytes(raw, width, shuffled_);
    return {deflate(shuffled_), true};
}

ShuffleChoice::Value ChunkPress::choose(std::span<const unsigned char> sample, std::size_t width) {
    const std::size_t plain = deflate(sample).size();
    shuffled_.resize(sample.size());
    shuffle_bytes(sample, width, shuffled_);
    return deflate(shuffled_).size() < plain ? ShuffleChoice::shuffle : ShuffleChoice::plain;
}

}  // namespace flysplit
