/*
 * Builds one Plan per output column when constructed: where the column's field sits in a record,
 * how it is encoded, whether it is a record number, and whether a factor scales it. decode then
 * fills the cells, texts and sentinel marks for one record. It reuses the same vectors and a fixed
 * slice of room_ per column, so each call overwrites what the previous call gave. Texts point
 * either into room_ or into the record bytes passed in.
 */
#include "flysplit/read/binary/record_decoder.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "flysplit/read/binary/binary_bytes.hpp"
#include "flysplit/read/binary/field_value.hpp"
#include "flysplit/text/calendar.hpp"
#include "flysplit/text/decimal_text.hpp"

namespace flysplit {

namespace {

constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
// Room per column: a number's text or a time's.
constexpr std::size_t kRoom = kIsoMax > kDecimalTextMax ? kIsoMax : kDecimalTextMax;
constexpr std::int64_t kNanosPerSecond = 1000000000;

}  // namespace

RecordDecoder::RecordDecoder(const BinaryHeader& h, const ArrayLayout& a,
                             std::int64_t offset_seconds)
    : sentinels_(a.sentinels), offset_(offset_seconds) {
    // The array's values are the table's fields but the time, in order.
    std::vector<int> value_source;
    // value_source drops the kFrameTime entries from h.source. Column position p, counted from 1,
    // then reads value_source[p - 1], and .at throws std::out_of_range for a position past its
    // end.
    for (std::size_t i = 0; i < h.source.size(); ++i) {
        if (h.source[i] != BinaryHeader::kFrameTime) value_source.push_back(h.source[i]);
    }
    for (const Column& c : columns_of(a)) {
        const int src = value_source.at(static_cast<std::size_t>(c.position - 1));
        Plan p;
        p.frame_record = src == BinaryHeader::kFrameRecord;
        // The frame's record number has no bytes in the record; it is treated as a 4-byte unsigned
        // integer and its `at` stays at its default.
        if (p.frame_record) {
            p.type = FieldType{Encoding::integer, 4, false, false};
        } else {
            p.type = h.types[static_cast<std::size_t>(src)];
            p.at = h.offsets[static_cast<std::size_t>(src)];
        }
        const auto value = static_cast<std::size_t>(c.position - 1);
        // Record-number columns are never compared with the sentinels in number().
        p.record = p.frame_record || (value < a.column_meta.size() && a.column_meta[value].record);
        // Columns that are not values, or have a factor of 1, keep both their value and their
        // text; the others are scaled and lose their text.
        p.as_written = c.kind != Column::value || c.factor == 1.0;
        p.factor = c.factor;
        plans_.push_back(p);
    }
    cells_.assign(plans_.size(), kEmpty);
    texts_.assign(plans_.size(), {});
    sentinel_.assign(plans_.size(), 0);
    // room_ is one block holding kRoom characters per column; column i writes from i * kRoom.
    room_.assign(plans_.size() * kRoom, '\0');
}

void RecordDecoder::decode(const std::uint8_t* rec, std::int64_t record) {
    for (std::size_t i = 0; i < plans_.size(); ++i) {
        const Plan& p = plans_[i];
        const std::uint8_t* at = rec + p.at;
        // Reset for each record, so nothing from the previous record is left over.
        cells_[i] = kEmpty;
        texts_[i] = {};
        sentinel_[i] = 0;
        if (p.frame_record) {
            char* room = room_.data() + i * kRoom;
            // The record number is written as text from the `record` argument, not read from the
            // record bytes.
            texts_[i] = {room, static_cast<std::size_t>(
                                   std::to_chars(room, room + kRoom, record).ptr - room)};
            number(i, static_cast<double>(record));
            continue;
        }
        switch (p.type.encoding) {
            case Encoding::text:
                texts_[i] = text_field(at, p.type.size);
                break;
            case Encoding::flags8:
                texts_[i] = flags_text(at[0]);
                break;
            case Encoding::sec_nano:
                time_cell(i, at);
                break;
            default:
                // number_field writes the column's text into its own room; number() then applies
                // the sentinels and the factor.
                number(i, number_field(at, p.type, room_.data() + i * kRoom, texts_[i]));
        }
    }
}

// A number as the table file decoder keeps it: a sentinel is an empty cell, a calibrated
// value has no text of its own.
void RecordDecoder::number(std::size_t i, double v) {
    const Plan& p = plans_[i];
    // Matches need exact equality, so a NaN never matches. The cell stays NaN.
    for (std::size_t s = 0; s < sentinels_.size() && !p.record; ++s) {
        if (v != sentinels_[s]) continue;
        // Which sentinel stays known: the first is a missing value, the others over range.
        sentinel_[i] = static_cast<std::uint8_t>(std::min<std::size_t>(s + 1, 255));
        texts_[i] = {};
        return;
    }
    if (p.as_written) {
        cells_[i] = v;
    } else {
        // Scaling leaves the cell without text, since the written text was that of the unscaled
        // value.
        cells_[i] = v * p.factor;
        texts_[i] = {};
    }
}

// Seconds since 1990 (signed) and nanoseconds; nanoseconds past a second hold no time.
void RecordDecoder::time_cell(std::size_t i, const std::uint8_t* p) {
    const bool big = plans_[i].type.big_endian;
    const auto seconds = static_cast<std::int32_t>(load_u32(p, big));
    const std::uint32_t nanos = load_u32(p + 4, big);
    // Nanoseconds of 1e9 or more leave the cell NaN with no text.
    if (nanos >= kNanosPerSecond) return;
    Instant t;
    // offset_ is subtracted from the seconds: an offset_seconds of 3600 moves every time one hour
    // earlier.
    t.whole = kLoggerEpoch + seconds - offset_;
    t.seconds = static_cast<double>(nanos) / 1e9;
    // The cell holds the time as seconds in a double, whole plus fraction.
    cells_[i] = static_cast<double>(t.whole) + t.seconds;
    char* room = room_.data() + i * kRoom;
    texts_[i] = {room, format_iso(t, room)};
}

}  // namespace flysplit
