// Reading a binary table file (TOB1, TOB2, TOB3) record by record through a buffer of a
// fixed size (memory does not grow with the file). Each call gives the next record, or a
// fault of the file, in reading order:
//   TOB1       records back to back after the header; each record's time from its
//              SECONDS and NANOSECONDS, its number from RECORD
//   TOB2/TOB3  frames of the header's frame size; a frame counts only when its footer's
//              stamp is the header's or its ones' complement; each (minor) frame's own
//              header gives its records' times (frame time + sub-seconds x resolution +
//              i x interval, in integer nanoseconds) and, in TOB3, their numbers; a ring
//              that wrapped is read from its oldest frame
// Faults give no values; every record of every valid frame comes out:
//   frames failing validation between valid ones   bad_frame     (a run of them: one fault)
//   frames after the last valid one (an older
//     file's, never written by this one)           stale_frames  (one fault)
//   a frame's minor frames that do not walk back
//     to its start (the bytes not accounted for)   bad_frame
//   the file ending within a frame or a record     cut_short
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/read/binary/binary_header.hpp"
#include "flysplit/read/binary/frame_walk.hpp"
#include "flysplit/read/binary/record_decoder.hpp"
#include "flysplit/read/log_kind.hpp"
#include "flysplit/text/calendar.hpp"

namespace flysplit {

struct BinaryDecoded {
    bool is_row = false;
    LogKind kind = LogKind::bad_frame;   // a fault's
    std::string detail;                  // a fault's: what was skipped and why
    std::uint64_t offset = 0;            // in the file: the record's, or the fault's first byte
    const Instant* time = nullptr;       // a row's time; null when the table has no TIMESTAMP
    std::optional<std::int64_t> record;  // a row's record number, where the file gives one
    std::span<const double> cells;       // as columns_of() names them; NaN: empty
    std::span<const std::string_view> texts;  // one per cell; empty: none
    std::span<const std::uint8_t> sentinel;   // one per cell: 0, or which sentinel it was
};

// What a reading found, for the file's verdict ("22 of 278 frames not written by this
// file"); complete after next() gave null.
struct BinaryCounts {
    std::uint64_t frames = 0;  // whole frames in the file (TOB2/TOB3)
    std::uint64_t valid_frames = 0;
    std::uint64_t records = 0;  // rows given
    bool wrapped = false;       // a ring read from its oldest frame
};

class BinaryTableReader {
  public:
    // Opens `path` (whose header is `h`) for reading; throws Failure when it cannot be read.
    BinaryTableReader(const std::string& path, const BinaryHeader& h, const ArrayLayout& a,
                      std::int64_t offset_seconds);
    ~BinaryTableReader();
    BinaryTableReader(const BinaryTableReader&) = delete;
    BinaryTableReader& operator=(const BinaryTableReader&) = delete;

    // The next record or fault; null at the end of the file. The result stays valid until
    // the next call.
    const BinaryDecoded* next();

    const BinaryCounts& counts() const { return counts_; }

  private:
    struct Fault {
        LogKind kind;
        std::uint64_t offset;
        std::string detail;
    };
    struct BadRun {
        std::uint64_t first = 0;  // frame index in the file
        std::uint64_t count = 0;
        std::uint16_t stamp = 0;  // the first one's
    };

    void find_oldest_frame();
    std::uint64_t frame_at(std::uint64_t order) const;  // the frame read as the order-th
    const std::uint8_t* load(std::uint64_t first_byte, std::size_t size, std::size_t span);
    bool next_frame();
    void start_frame(const std::uint8_t* frame, std::uint64_t index);
    bool next_tob1_record();
    bool next_frame_record();
    void finish();
    void flush_bad_run(LogKind kind);
    const BinaryDecoded* emit_fault();
    const BinaryDecoded* emit_row(const std::uint8_t* rec, std::uint64_t offset);

    std::string path_;
    BinaryHeader h_;
    int fd_ = -1;
    std::uint64_t file_size_ = 0;
    std::int64_t offset_seconds_;
    RecordDecoder decoder_;
    FrameGeometry geometry_;
    std::uint64_t units_ = 0;      // whole frames, or whole TOB1 records
    std::uint64_t cut_bytes_ = 0;  // after them
    std::uint64_t oldest_ = 0;     // the frame read first
    std::uint64_t order_ = 0;      // frames (or records) taken so far
    bool finished_ = false;

    // The buffer: bytes [buffer_first_, buffer_first_ + buffer_size_) of the file.
    std::vector<std::uint8_t> buffer_;
    std::uint64_t buffer_first_ = 0;
    std::size_t buffer_size_ = 0;

    // The frame being read: its parts, the part and record next.
    FrameWalk walk_;
    const std::uint8_t* frame_ = nullptr;
    std::uint64_t frame_offset_ = 0;
    std::size_t part_ = 0;
    std::uint32_t part_record_ = 0;
    BadRun bad_;
    std::vector<Fault> faults_;  // waiting to be given, in order
    std::size_t fault_next_ = 0;

    Instant time_;
    BinaryDecoded out_;
    BinaryCounts counts_;
};

}  // namespace flysplit
