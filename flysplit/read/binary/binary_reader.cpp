/*
 * Reads a binary table file's data after its header as a stream of decoded records and faults, one
 * per call to next. The constructor opens the file, counts whole frames (TOB2/TOB3) or records
 * (TOB1) and the bytes left over, sizes a buffer, and for framed files finds the ring's oldest
 * frame from the footer stamps. next gives queued faults first, then moves on. TOB1 reads its
 * records in file order. Framed files walk their frames in ring order from the oldest, log each
 * run of frames whose stamp fails validation as one fault, and give each valid frame's records
 * with times built from their part's header. finish then logs a trailing bad run and a cut-short
 * tail. out_ is reused, so the next call overwrites what the previous pointer shows.
 */
#include "flysplit/read/binary/binary_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "flysplit/failure.hpp"
#include "flysplit/read/binary/binary_bytes.hpp"
#include "flysplit/read/binary/field_value.hpp"

namespace flysplit {

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;  // frames or records read at once
constexpr std::int64_t kNanosPerSecond = 1000000000;

// Rounds toward negative infinity. For example, -1 / 10^9 gives -1 rather than 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Whole seconds and nanoseconds since 1970 to an instant in UTC.
Instant instant_of(std::int64_t whole, std::int64_t nanos, std::int64_t offset_seconds) {
    // Moves whole seconds out of nanos so the fraction stays in [0, 1). Nanos of 1,500,000,000 add
    // 1 s and leave 0.5, and nanos of -1 take 1 s away and leave 0.999999999.
    const std::int64_t carry = floor_div(nanos, kNanosPerSecond);
    Instant t;
    t.whole = whole + carry - offset_seconds;
    t.seconds = static_cast<double>(nanos - carry * kNanosPerSecond) / 1e9;
    return t;
}

std::string stamps_text(std::uint16_t found, std::uint16_t stamp) {
    return "stamp " + std::to_string(found) + ", not " + std::to_string(stamp) +
           " or its complement " + std::to_string(static_cast<std::uint16_t>(~stamp));
}

}  // namespace

BinaryTableReader::BinaryTableReader(const std::string& path, const BinaryHeader& h,
                                     const ArrayLayout& a, std::int64_t offset_seconds)
    : path_(path), h_(h), offset_seconds_(offset_seconds), decoder_(h, a, offset_seconds) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The file is closed here because the destructor does not run for a constructor that throws.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        if (fd_ >= 0) ::close(fd_);
        fail_on_file(path, std::string("cannot be read: ") + std::strerror(errno));
    }
    file_size_ = static_cast<std::uint64_t>(st.st_size);
    // A file no longer than its header has no data. Bytes past the last whole frame or record are
    // counted in cut_bytes_ and reported by finish.
    const std::uint64_t data = file_size_ > h.header_size ? file_size_ - h.header_size : 0;
    const std::uint64_t unit = h.framed() ? h.frame_size : h.record_size;
    units_ = data / unit;
    cut_bytes_ = data % unit;
    // Whole frames or records, a megabyte of them (or one), no more than the file holds.
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::uint64_t>(unit, kBufferBytes / unit * unit), units_ * unit)));
    geometry_ = {h.frame_size, h.frame_header_size(), h.record_size, h.kind == BinaryKind::tob3};
    counts_.frames = h.framed() ? units_ : 0;
    if (h.framed()) find_oldest_frame();
}

BinaryTableReader::~BinaryTableReader() {
    if (fd_ >= 0) ::close(fd_);
}

// A ring that wrapped holds [newer pass][older pass], the passes' stamps the header's and
// its complement: the oldest frame is the first whose stamp is the last valid frame's.
// One stamp throughout: file order. Reads only the footers.
void BinaryTableReader::find_oldest_frame() {
    // Reads only the 4-byte footer at the end of each frame. Frames with invalid stamps are
    // skipped, and last ends as the stamp of the last valid frame.
    std::optional<std::uint64_t> first_of[2];  // the stamp's, its complement's
    std::uint16_t last = h_.stamp;
    for (std::uint64_t i = 0; i < units_; ++i) {
        std::uint8_t bytes[4];
        const auto at = static_cast<off_t>(h_.header_size + (i + 1) * h_.frame_size - 4);
        if (::pread(fd_, bytes, 4, at) != 4) {
            fail_on_file(path_, "cannot be read at byte " + std::to_string(at));
        }
        const std::uint16_t s = Footer{load_u32(bytes, false)}.stamp();
        if (!stamp_valid(s, h_.stamp)) continue;
        std::optional<std::uint64_t>& first = first_of[s == h_.stamp ? 0 : 1];
        if (!first) first = i;
        last = s;
    }
    // For example, with 10 frames where frames 0 to 3 carry the complement and frames 4 to 9 carry
    // the stamp, last is the stamp, so oldest_ is 4. Reading then goes 4 to 9, then 0 to 3. With
    // only one stamp present, oldest_ is not set here.
    if (first_of[0] && first_of[1]) {
        oldest_ = *first_of[last == h_.stamp ? 0 : 1];
        counts_.wrapped = oldest_ != 0;
    }
}

// Reading order counts from the oldest frame. With 10 frames and oldest_ 4, order 6 is frame 0.
std::uint64_t BinaryTableReader::frame_at(std::uint64_t order) const {
    return (oldest_ + order) % units_;
}

// Bytes [first_byte, first_byte + size) of the file, from the buffer or read into it with
// up to `span` bytes that follow in reading order.
const std::uint8_t* BinaryTableReader::load(std::uint64_t first_byte, std::size_t size,
                                            std::size_t span) {
    // A range that lies wholly in the buffer is served from it. A refill overwrites the buffer, so
    // any earlier pointer then shows new bytes.
    if (first_byte >= buffer_first_ && first_byte + size <= buffer_first_ + buffer_size_) {
        return buffer_.data() + (first_byte - buffer_first_);
    }
    // Reads at least size bytes, up to span bytes, and never more than the buffer holds.
    const std::size_t want = std::min(buffer_.size(), std::max(size, span));
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n =
            ::pread(fd_, buffer_.data() + got, want - got, static_cast<off_t>(first_byte + got));
        // A read interrupted by a signal is retried. A short read at the end of the file is
        // accepted as long as it covers size.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < size) {
        fail_on_file(path_, "cannot be read at byte " + std::to_string(first_byte) +
                                " (the file changed while being read?)");
    }
    buffer_first_ = first_byte;
    buffer_size_ = got;
    return buffer_.data();
}

const BinaryDecoded* BinaryTableReader::next() {
    // Queued faults come out before anything further is read. A step that only moves to the next
    // frame returns false, so the loop goes round and the faults found in that frame are emitted
    // before its first row.
    for (;;) {
        if (fault_next_ < faults_.size()) return emit_fault();
        faults_.clear();
        fault_next_ = 0;
        if (finished_) return nullptr;
        const bool row = h_.framed() ? next_frame_record() : next_tob1_record();
        if (row) return &out_;
    }
}

const BinaryDecoded* BinaryTableReader::emit_fault() {
    Fault& f = faults_[fault_next_++];
    // Every row field is cleared so that a fault carries no cells from the previous row.
    out_.is_row = false;
    out_.kind = f.kind;
    out_.offset = f.offset;
    out_.detail = std::move(f.detail);
    out_.time = nullptr;
    out_.record.reset();
    out_.cells = {};
    out_.texts = {};
    out_.sentinel = {};
    return &out_;
}

const BinaryDecoded* BinaryTableReader::emit_row(const std::uint8_t* rec, std::uint64_t offset) {
    // Uses the record number set by the caller, or 0 when there is none.
    decoder_.decode(rec, out_.record.value_or(0));
    out_.is_row = true;
    out_.offset = offset;
    out_.detail.clear();
    out_.cells = decoder_.cells();
    out_.texts = decoder_.texts();
    out_.sentinel = decoder_.sentinel();
    ++counts_.records;
    return &out_;
}

bool BinaryTableReader::next_tob1_record() {
    if (order_ >= units_) {
        finish();
        return false;
    }
    const std::uint64_t offset = h_.header_size + order_ * h_.record_size;
    // The span is the records left, capped at a megabyte, so one load serves many of the following
    // records.
    const std::uint8_t* rec = load(offset, h_.record_size,
                                   static_cast<std::size_t>(std::min<std::uint64_t>(
                                       (units_ - order_) * h_.record_size, kBufferBytes)));
    ++order_;
    out_.time = nullptr;
    if (h_.seconds_field) {
        const std::size_t s = *h_.seconds_field;
        const std::int64_t nanos = h_.nanoseconds_field
                                       ? integer_field(rec + h_.offsets[*h_.nanoseconds_field],
                                                       h_.types[*h_.nanoseconds_field])
                                       : 0;
        // SECONDS counts from the 1990 logger epoch. Without a NANOSECONDS field, the fraction is
        // 0.
        time_ = instant_of(kLoggerEpoch + integer_field(rec + h_.offsets[s], h_.types[s]), nanos,
                           offset_seconds_);
        out_.time = &time_;
    }
    out_.record.reset();
    if (h_.record_field) {
        out_.record = integer_field(rec + h_.offsets[*h_.record_field], h_.types[*h_.record_field]);
    }
    emit_row(rec, offset);
    return true;
}

bool BinaryTableReader::next_frame_record() {
    // frame_ points into the buffer across calls. That holds because load is called again only
    // after all of this frame's parts are used up.
    while (frame_ != nullptr && part_ < walk_.parts.size()) {
        const FramePart& part = walk_.parts[part_];
        if (part_record_ >= part.records) {
            ++part_;
            part_record_ = 0;
            continue;
        }
        const std::uint8_t* head = frame_ + part.at;
        const std::uint32_t i = part_record_++;
        const std::int64_t interval_s = h_.interval_ns / kNanosPerSecond;
        // Each part's header holds whole seconds at byte 0, a sub-second count in units of
        // resolution_ns at byte 4, and for TOB3 the first record number at byte 8.
        const std::int64_t sub = std::int64_t{load_u32(head + 4, false)} * h_.resolution_ns;
        // Record i is i intervals after the part's time. For a 5 MSEC interval, a count of 3 at
        // 100,000 ns, and i = 2, nanos are 300,000 + 2 * 5,000,000 = 10,300,000. instant_of
        // carries any whole seconds over.
        time_ = instant_of(
            kLoggerEpoch + load_u32(head, false) + sub / kNanosPerSecond + i * interval_s,
            sub % kNanosPerSecond + i * (h_.interval_ns % kNanosPerSecond), offset_seconds_);
        out_.time = &time_;
        out_.record.reset();
        if (h_.kind == BinaryKind::tob3) out_.record = std::int64_t{load_u32(head + 8, false)} + i;
        const std::uint32_t at = part.at + h_.frame_header_size() + i * h_.record_size;
        emit_row(frame_ + at, frame_offset_ + at);
        return true;
    }
    frame_ = nullptr;
    if (!next_frame()) finish();
    return false;
}

// Takes the next valid frame in reading order; a run of invalid frames before it is one
// fault. False after the last frame.
bool BinaryTableReader::next_frame() {
    const std::uint32_t fs = h_.frame_size;
    while (order_ < units_) {
        const std::uint64_t index = frame_at(order_++);
        // Counts the frames up to the end of the current stretch of the ring. With 10 frames and
        // oldest_ 4, index 6 leaves 4 frames and index 1 leaves 3, so one read never runs past the
        // wrap.
        const std::uint64_t left = index >= oldest_ ? units_ - index : oldest_ - index;
        const std::uint8_t* frame =
            load(h_.header_size + index * fs, fs,
                 static_cast<std::size_t>(std::min<std::uint64_t>(left * fs, kBufferBytes)));
        const std::uint16_t s = Footer{load_u32(frame + fs - 4, false)}.stamp();
        if (stamp_valid(s, h_.stamp)) {
            ++counts_.valid_frames;
            // A run of bad frames before a valid one is logged as bad_frame. A run still open at
            // the end is logged by finish as stale_frames.
            flush_bad_run(LogKind::bad_frame);
            start_frame(frame, index);
            return true;
        }
        // A bad frame that does not follow the run, such as after the wrap to frame 0, starts a
        // new run.
        if (bad_.count > 0 && index != bad_.first + bad_.count) flush_bad_run(LogKind::bad_frame);
        if (bad_.count == 0) bad_ = {index, 0, s};
        ++bad_.count;
    }
    return false;
}

void BinaryTableReader::start_frame(const std::uint8_t* frame, std::uint64_t index) {
    walk_frame(frame, geometry_, walk_);
    frame_ = frame;
    frame_offset_ = h_.header_size + index * h_.frame_size;
    part_ = 0;
    part_record_ = 0;
    // Bytes the frame walk could not reach are reported as a bad_frame fault at the frame's
    // offset, and the frame's records are still given.
    if (walk_.unread == 0) return;
    std::string detail = geometry_.minor_frames_known
                             ? "the minor frames do not reach the frame's start: bytes 0 to " +
                                   std::to_string(walk_.unread - 1) + " of the frame at byte " +
                                   std::to_string(frame_offset_) + " not read"
                             : "the minor frames of a TOB2 frame are not read: the frame at byte " +
                                   std::to_string(frame_offset_);
    faults_.push_back({LogKind::bad_frame, frame_offset_, std::move(detail)});
}

void BinaryTableReader::flush_bad_run(LogKind kind) {
    if (bad_.count == 0) return;
    // For 3 bad frames starting at index 2, with 1000-byte frames after a 500-byte header, first
    // is 2500 and the text reads "bytes 2500 to 5499".
    const std::uint64_t first = h_.header_size + bad_.first * h_.frame_size;
    const std::uint64_t end = first + bad_.count * h_.frame_size;
    const std::string bytes = "bytes " + std::to_string(first) + " to " + std::to_string(end - 1);
    const std::string frames =
        bad_.count == 1 ? "1 frame (" + bytes + ")"
                        : std::to_string(bad_.count) + " frames (" + bytes + ", the first with ";
    const std::string stamp = stamps_text(bad_.stamp, h_.stamp);
    std::string detail = kind == LogKind::stale_frames
                             ? std::to_string(bad_.count) + " of " + std::to_string(units_) +
                                   " frames not written by this file (" + bytes + "): " + stamp
                             : (bad_.count == 1 ? frames + " failing validation: " + stamp
                                                : frames + stamp + ") failing validation");
    faults_.push_back({kind, first, std::move(detail)});
    // The run is reset so the next bad frame starts a new run.
    bad_ = {};
}

void BinaryTableReader::finish() {
    flush_bad_run(LogKind::stale_frames);
    if (cut_bytes_ > 0) {
        // The leftover bytes are the file's last cut_bytes_ bytes.
        const std::uint64_t at = file_size_ - cut_bytes_;
        const char* unit = h_.framed() ? "frame" : "record";
        const std::uint64_t size = h_.framed() ? h_.frame_size : h_.record_size;
        faults_.push_back({LogKind::cut_short, at,
                           "the file ends " + std::to_string(cut_bytes_) + " bytes into a " + unit +
                               " of " + std::to_string(size) + " bytes at byte " +
                               std::to_string(at)});
    }
    // Once the faults queued here are emitted, next returns null.
    finished_ = true;
}

}  // namespace flysplit
