// Test support: binary table files (TOB1, TOB2, TOB3) written byte by byte, small enough to
// read in a test: the text header, records of raw bytes, and frames with their headers
// and footers as a logger writes them (minor frames, empty frames, any stamp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct TobField {
    std::string name, type, units = "", processing = "Smp";
};

inline std::string quoted_line(const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields) out += (out.empty() ? "\"" : ",\"") + f + "\"";
    return out + "\r\n";
}

inline std::string header_lines(const std::vector<TobField>& fields) {
    std::vector<std::string> names, units, processing, types;
    for (const TobField& f : fields) {
        names.push_back(f.name);
        units.push_back(f.units);
        processing.push_back(f.processing);
        types.push_back(f.type);
    }
    return quoted_line(names) + quoted_line(units) + quoted_line(processing) + quoted_line(types);
}

// A TOB1 header of table "tb".
inline std::string tob1_header(const std::vector<TobField>& fields) {
    return quoted_line({"TOB1", "ST", "CR1000X", "1", "OS", "CPU:p.cr1x", "7", "tb"}) +
           header_lines(fields);
}

struct FrameShape {
    std::string kind = "TOB3";
    std::uint32_t frame_size = 0;
    std::uint16_t stamp = 1000;
    std::string interval = "5 MSEC";
    std::string resolution = "Sec100Usec";
};

// A TOB2/TOB3 header of table "tf", padded with blanks to 512 bytes as loggers pad it.
inline std::string framed_header(const FrameShape& s, const std::vector<TobField>& fields) {
    std::string out =
        quoted_line(
            {s.kind, "ST", "CR1000X", "1", "OS", "CPU:p.cr1x", "7", "2026-01-01 00:00:00"}) +
        quoted_line({"tf", s.interval, std::to_string(s.frame_size), "100", std::to_string(s.stamp),
                     s.resolution, "           0", "           0", "1"}) +
        header_lines(fields);
    out.insert(out.size() - 2, std::string((512 - out.size() % 512) % 512, ' '));
    return out;
}

inline void put_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void put_be(std::string& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The footer word: offset, flags (E 0x4000, M 0x8000, F 0x1000, R 0x2000), stamp.
inline std::uint32_t footer(std::uint16_t stamp, std::uint32_t flags = 0,
                            std::uint32_t offset = 0) {
    return (std::uint32_t{stamp} << 16) | flags | offset;
}

constexpr std::uint32_t kEmpty = 0x4000;
constexpr std::uint32_t kMinor = 0x8000;

struct Part {
    std::uint32_t seconds = 0;         // since 1990
    std::uint32_t sub = 0;             // in units of the resolution
    std::uint32_t record = 0;          // TOB3 only
    std::vector<std::string> records;  // each of the record size
};

inline std::string part_header(const Part& p, bool tob3) {
    std::string out;
    put_le(out, p.seconds, 4);
    put_le(out, p.sub, 4);
    if (tob3) put_le(out, p.record, 4);
    return out;
}

// A frame of `size` bytes: one part's header and records, unused bytes, the footer.
inline std::string frame(std::uint32_t size, const Part& p, std::uint32_t footer_word,
                         bool tob3 = true) {
    std::string out = part_header(p, tob3);
    for (const std::string& r : p.records) out += r;
    out.resize(size - 4, '\xAA');
    put_le(out, footer_word, 4);
    return out;
}

// A frame of minor frames: each part packed tight with its footer (M, its size, the
// stamp), unused bytes after them, then the major footer (M E, the bytes after the last
// minor frame).
inline std::string minor_frames(std::uint32_t size, const std::vector<Part>& parts,
                                std::uint16_t stamp, bool tob3 = true) {
    std::string out;
    for (const Part& p : parts) {
        std::string m = part_header(p, tob3);
        for (const std::string& r : p.records) m += r;
        put_le(m, footer(stamp, kMinor, static_cast<std::uint32_t>(m.size() + 4)), 4);
        out += m;
    }
    const auto used = static_cast<std::uint32_t>(out.size());
    out.resize(size - 4, '\xAA');
    put_le(out, footer(stamp, kMinor | kEmpty, size - used), 4);
    return out;
}

}  // namespace testsupport
