// The splitter's run state: every field a run reads and updates, owned by the driver.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recio/channel/text_field.hpp"
#include "recio/format/format.hpp"
#include "recio/items.hpp"
#include "splitter/edition.hpp"
#include "splitter/line_decode.hpp"

namespace splitter {

// Channels every edition shares.
inline constexpr int kControlChannel = 55;
inline constexpr int kCalfacsChannel = 10;
inline constexpr int kCr10Channel = 12;
inline constexpr int kErrChannel = 13;
inline constexpr int kUChannel = 14;
inline constexpr int kNChannel = 92;
// The O file of a data channel's calibrated records is on data channel + this offset.
inline constexpr int kCalibratedChannelOffset = 10;

inline constexpr int kMaxValues = 19;
inline constexpr int kMeasured = 16;  // measured values of IDs 201 to 204
inline constexpr int kStatusWords = 3;
inline constexpr int kStatusBits = 12;

// The item list of one record written: the time columns and the values or status bits,
// put in place one after the other without a check of the capacity on each.
class RecordItems {
  public:
    // The time columns (five at most), then the values or the status bits.
    static constexpr std::size_t kCapacity = 5 + std::max(kMaxValues, kStatusWords* kStatusBits);

    void clear() { size_ = 0; }
    void add(recio::OutItem item) {
        assert(size_ < kCapacity);
        items_[size_++] = item;
    }
    std::span<const recio::OutItem> view() const { return {items_.data(), size_}; }

  private:
    std::vector<recio::OutItem> items_ = std::vector<recio::OutItem>(kCapacity, 0.0);
    std::size_t size_ = 0;
};

struct RunState {
    explicit RunState(const Edition& e);
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    const Edition& ed;

    // Control fields.
    recio::TextField first_line{10};
    recio::TextField stem;
    recio::TextField cr10_name;
    recio::TextField out_path{50};
    std::array<recio::TextField, 4> cal_names{recio::TextField(50), recio::TextField(50),
                                              recio::TextField(50), recio::TextField(50)};
    // What to tell the user when the file named by a control field is missing: empty,
    // unless the control line went on past the field and the name was cut.
    std::string cr10_remedy;
    std::string out_path_remedy;
    std::array<std::string, 4> cal_remedies;
    recio::TextField flight_date{8};
    std::int32_t iflt = 0;  // the flight date as an integer, yyyymmdd (flight-dated edition)
    // The edition's ID routes, with the value counts as this run sets them.
    std::vector<IdRoute> routes;

    double factors[4][kMeasured] = {};  // factor j of calibration file k: factors[k][j]

    // Room after the line lets the reader load the last values eight characters at a time.
    recio::TextField line{512, recio::TextField::RoomAfter{recio::kReadAhead}};
    // The line buffer as the free-field reads take it, set for each line read; the reads
    // of one line take the values the reads before them found again. A read ends at its
    // last item, so the trailing blanks of a line that holds every value are never passed
    // over.
    recio::FreeRecord record;

    // Counters.
    std::int32_t line_no = 0;         // CR10 lines read, the current one included
    std::int32_t bad_id_count = 0;    // lines whose ID has no route (logged in the ERR file)
    std::int32_t bad_data_count = 0;  // unreadable lines and lines with bad data (U file)
    std::int32_t neg_count = 0;       // time stamps earlier than the one before (N file)

    // Time base.
    std::int32_t id = 0;
    std::int32_t prev_id = 99;
    std::int32_t year = 0;
    std::int32_t day = 0;
    std::int32_t ref_day = 0;
    double hhmm = 0.0;
    double seconds = 0.0;
    std::int64_t hour = 0;
    std::int32_t minute = 0;
    double time = 0.0;
    double prev_time = -999.0;
    double start_of_day = 0.0;  // time of day of the first timed line (basic edition)
    bool first_record = true;

    const IdRoute* route = nullptr;  // the route of the current line's ID
    double values[kMaxValues] = {};
    double calibrated[kMeasured] = {};
    std::int32_t status_words[kStatusWords] = {};
    std::int32_t bits[kStatusWords][kStatusBits] = {};

    // The edition's record formats, parsed once.
    recio::Format data_format;
    recio::Format status_format;
    recio::Format neg_format;

    // Item list of READ_VALUES: the ID, then the value list.
    std::vector<recio::InItem> value_items;
    // Item list of the record being written, made anew for every record.
    RecordItems out_items;
};

// Operations of a run, in the order the driver calls them.
// Each edition reads its own control file; the basic edition also keeps its own time.
namespace calibrating {
void READ_CONTROL(RunState& st);
}
namespace dated {
void READ_CONTROL(RunState& st);
}
namespace basic {
void READ_CONTROL(RunState& st);
LineOutcome DECODE_TIME(RunState& st);
}  // namespace basic
void READ_CALFACS(RunState& st);
void OPEN_CR10(const RunState& st);
void OPEN_SPLIT_SET(const RunState& st);
LineOutcome DECODE_TIME(RunState& st);
LineOutcome READ_VALUES(RunState& st);
void WRITE_DATA(RunState& st);
void WRITE_CALIBRATED(RunState& st);
LineOutcome WRITE_STATUS(RunState& st);
void LOG_UNREADABLE(RunState& st);
void LOG_BAD_DATA(RunState& st);
void LOG_BAD_ID(RunState& st);
void NOTE_EARLY_END(const RunState& st, bool short_line);
void RUN_SUMMARY(const RunState& st, bool short_line);
void CLOSE_SPLIT_SET(const RunState& st);

// Helpers shared by the operations.
// The control file: its open, lines 1 to 3 (first line, stem, CR10 file name, with the
// echo of the name) and the output path line.
void open_control();
void read_stem_and_input(RunState& st);
void read_out_path(RunState& st);
// The route of `id` in this run's routes, or nullptr when the ID is not accepted.
const IdRoute* find_route(const RunState& st, std::int32_t id);
// The route of an ID the edition accepts.
IdRoute& route_of(RunState& st, std::int32_t id);
// Puts the time columns of the current line into st.out_items (cleared first).
void begin_timed_record(RunState& st);
// Expands the low n bits of `word` into bits[0..n): bit i is the bit of weight 2^i.
void STATUS_C(std::int32_t word, std::int32_t* bits, int n);

}  // namespace splitter
