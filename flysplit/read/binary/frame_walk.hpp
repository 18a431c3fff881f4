// The parts of a TOB2/TOB3 frame that hold records. A frame is a frame header (seconds
// since 1990 and a sub-second count, 4 bytes LE each, and in TOB3 the first record's
// number), records back to back, any rest unused, and a 4-byte LE footer:
//   bits 0-11  offset: a minor frame's size; in a major frame with minor frames, the bytes
//              after the last of them
//   bit 12     file mark         bit 13  card removed       (neither invalidates anything)
//   bit 14     empty: no records of its own
//   bit 15     minor frames: the frame holds partial frames, each with its own header and
//              footer (M set, offset = its size)
//   bits 16-31 validation stamp: the file's, or its ones' complement (another pass of a ring)
// A frame of minor frames is read backwards from the end: p = frame size - offset; the
// footer at p - 4 gives a size s, the minor frame is [p - s, p); p -= s until p is 0.
//   footer 0x34DDC05C (frame of 988 bytes): stamp 0x34DD, minor and empty, offset 92 ->
//   minor footers at 892 (0x34DD822C: size 556, bytes 340-895) and 336 (0x34DC8154: size
//   340, bytes 0-339): parts [0, 340) then [340, 896).
#pragma once

#include <cstdint>
#include <vector>

namespace flysplit {

struct Footer {
    std::uint32_t word = 0;

    std::uint32_t offset() const { return word & 0x0FFFU; }
    bool file_mark() const { return (word & 0x1000U) != 0; }
    bool card_removed() const { return (word & 0x2000U) != 0; }
    bool empty() const { return (word & 0x4000U) != 0; }
    bool minor() const { return (word & 0x8000U) != 0; }
    std::uint16_t stamp() const { return static_cast<std::uint16_t>(word >> 16); }
};

// Whether a frame with this footer stamp was written by the file of `stamp`: the stamp or
// its ones' complement, nothing near it (neighbouring files on a card have stamps one
// apart).
inline bool stamp_valid(std::uint16_t footer_stamp, std::uint16_t stamp) {
    return footer_stamp == stamp || footer_stamp == static_cast<std::uint16_t>(~stamp);
}

struct FrameGeometry {
    std::uint32_t frame_size = 0;
    std::uint32_t header_size = 12;  // 12 in TOB3, 8 in TOB2
    std::uint32_t record_size = 0;
    bool minor_frames_known = true;  // false for TOB2, whose major offset counts otherwise
};

// A run of records: its frame header's place in the frame and how many records follow.
struct FramePart {
    std::uint32_t at = 0;
    std::uint32_t records = 0;
};

// What a valid frame holds: its parts in the order written, and the bytes [0, unread) that
// the walk of minor frames could not account for (0 when it reached the frame's start).
struct FrameWalk {
    std::vector<FramePart> parts;
    std::uint32_t unread = 0;
};

// Walks a frame (frame_size bytes) into `w`, reusing its storage.
void walk_frame(const std::uint8_t* frame, const FrameGeometry& g, FrameWalk& w);

}  // namespace flysplit
