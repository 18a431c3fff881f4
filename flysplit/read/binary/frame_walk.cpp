#include "flysplit/read/binary/frame_walk.hpp"

#include <algorithm>

#include "flysplit/read/binary/binary_bytes.hpp"

namespace flysplit {

namespace {

Footer footer_at(const std::uint8_t* end) {
    return Footer{load_u32(end - 4, false)};
}

// Minor frames from byte p back to the frame's start; the walk stops at a footer without
// the minor flag or with a size that does not fit.
void walk_minor(const std::uint8_t* frame, const FrameGeometry& g, std::uint32_t p, FrameWalk& w) {
    const std::uint32_t smallest = g.header_size + 4;
    while (p >= smallest) {
        const Footer f = footer_at(frame + p);
        const std::uint32_t s = f.offset();
        if (!f.minor() || s < smallest || s > p) break;
        w.parts.push_back({p - s, (s - smallest) / g.record_size});
        p -= s;
    }
    w.unread = p;
    std::reverse(w.parts.begin(), w.parts.end());
}

}  // namespace

void walk_frame(const std::uint8_t* frame, const FrameGeometry& g, FrameWalk& w) {
    w.parts.clear();
    w.unread = 0;
    const Footer major = footer_at(frame + g.frame_size);
    if (major.minor()) {
        const std::uint32_t offset = major.offset();
        if (!g.minor_frames_known || offset < 4 || offset > g.frame_size) {
            w.unread = g.frame_size;
            return;
        }
        walk_minor(frame, g, g.frame_size - offset, w);
        return;
    }
    if (major.empty()) return;
    w.parts.push_back({0, (g.frame_size - g.header_size - 4) / g.record_size});
}

}  // namespace flysplit
