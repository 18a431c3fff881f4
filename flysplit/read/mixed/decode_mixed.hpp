// Decoding of one line by the layout: its array, its time and its table cells. A line is
// either a row of its array's table or rejected with a log kind and a reason; a row may
// bring warnings (time going backwards, extra values).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/columns.hpp"
#include "flysplit/layout/layout.hpp"
#include "flysplit/text/calendar.hpp"
#include "flysplit/read/mixed/line_fields.hpp"
#include "flysplit/read/log_kind.hpp"
#include "flysplit/read/mixed/time_rules.hpp"

namespace flysplit {

// What a line became.
struct Decoded {
    bool is_row = false;
    LogKind kind = LogKind::bad_data;  // when rejected
    std::string detail;                // when rejected or when time went backwards
    std::optional<std::int32_t> id;    // when the ID could be read
    std::size_t array = 0;             // index in the layout, for a row
    const Instant* time = nullptr;     // a row's time; null when none is known yet
    // A row's cells (NaN: empty), as columns_of() names them; a cell that has a text may be
    // NaN too when the decoder was told that texts suffice.
    std::span<const double> cells;
    // Empty, or one per cell: the cell's shortest round-trip text when it is known from the
    // value's own digits, else empty (see Row::texts).
    std::span<const std::string_view> texts;
    // Always so here: each text may be read kTextRoom characters from its start (Row).
    static constexpr bool texts_have_room = true;
    std::span<const std::uint8_t> sentinel;  // per cell: 0, or which sentinel (from 1) it held
    bool went_backwards = false;             // a row whose time is before the previous timed row's
    std::string extra_values;  // a row from a line with values past its array's count:
                               // how many, else empty
};

// The time fields as they stand: each set by the latest timed row that had it.
struct Clock {
    std::optional<int> year;
    std::optional<int> day;
    std::optional<Instant> latest;  // time of the latest timed row
};

class LineDecoder {
  public:
    // `year`: year of timed lines before any carries one (command line or layout).
    // `texts_suffice`: no writer reads the value of a cell that has a text (see
    // TableSink::reads_values), so such cells may be left NaN and their values unread.
    LineDecoder(const Layout& layout, std::optional<int> year, bool texts_suffice = false);
    ~LineDecoder();
    LineDecoder(const LineDecoder&) = delete;
    LineDecoder& operator=(const LineDecoder&) = delete;

    // Decodes one line (without its line end). The result's views stay valid until the
    // next call.
    const Decoded& decode(std::string_view line);

  private:
    struct Plan;
    Plan* read_id(std::string_view line, FieldCursor& values);
    bool read_values(Plan& plan, std::string_view line, FieldCursor& values);
    void note_extra_values(const Plan& plan, FieldCursor& values);
    bool accept_time_field(const Plan& plan, int pos, TimeField f);
    std::int64_t day_number(int year, int day);
    bool make_time(const Plan& plan, Instant& t);
    bool fill_cells(Plan& plan);
    // The cells of a status word's `run` bit columns from `cell`, its value at `number`.
    bool fill_bits(Plan& plan, std::uint32_t cell, std::uint32_t run, std::uint32_t number,
                   std::uint8_t which);
    void advance_clock(const Plan& plan);
    void reject(LogKind k, std::string detail);
    bool reject_slash(std::string_view text);

    const Layout& layout_;
    std::int64_t offset_seconds_;
    std::vector<Plan> plans_;
    LineFields fields_;  // for the rare line that needs all its values at once
    Clock clock_;
    // The day number of the latest (year, day) of a row: rows come in runs of one day.
    int cached_year_ = 0, cached_day_ = 0;
    std::int64_t cached_day_number_ = 0;
    Decoded out_;
    PaddedLine held_;
    std::string_view line_;  // the line being decoded, as held_ holds it
};

}  // namespace flysplit
