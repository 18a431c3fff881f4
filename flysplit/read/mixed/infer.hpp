// Inference of a layout from the input itself: the IDs present, each with its most common
// value count (the larger on a tie; an ID alone counts for nothing; empty values at a line's
// end do not count), and its time fields found by the values' shapes at the start of the
// array, in the order year, day, hhmm, seconds, where every line of the ID agrees. A shape
// takes only values that the split accepts for that field (time_rules.hpp), and asks more:
//   year     an integer text of 4 digits (1000 to 9999)
//   day      an integer text 1 to 366
//   hhmm     a whole number 0 to 2400 whose last two digits are below 60
//   seconds  0 to below 60, right after hhmm, and only when lines of the same hhmm follow
//            each other with rising seconds (a logger writing more than once a minute)
// Lines that the split would reject as bad data (a value that is no number, a slash) are
// left out.
// Time fields count only when they give a time of day (hhmm) or a date (year and day).
// Every other value is a column v1 ... vn.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/read/input.hpp"
#include "flysplit/text/number_text.hpp"

namespace flysplit {

// What inference learns about one ID from its lines.
class IdShapes {
  public:
    static constexpr int kLead = 4;  // positions looked at for time fields
    using Lead = std::array<Number, kLead>;

    // Adds one line's values after the ID: `count` of them, the first kLead (or fewer) in
    // `values`.
    void add(const Lead& values, std::size_t count);
    ArrayLayout layout(std::int32_t id) const;
    std::uint64_t lines() const { return lines_; }
    // Empty, or a note saying that the lines of `id` come in several value counts.
    std::string counts_note(std::int32_t id, int taken) const;

  private:
    enum Shape { year, day, hhmm, seconds, kShapes };
    bool fits(int position, Shape s) const { return seen_[position] && fits_[position][s]; }
    bool rising_seconds(int hhmm_position) const;

    std::uint64_t lines_ = 0;
    std::map<std::size_t, std::uint64_t> counts_;
    bool seen_[kLead] = {};
    bool fits_[kLead][kShapes] = {{true, true, true, true},
                                  {true, true, true, true},
                                  {true, true, true, true},
                                  {true, true, true, true}};
    // Lines that repeat the previous line's value at a position, and how many of them have
    // a larger value at the next position.
    double prev_[kLead] = {};
    bool has_prev_ = false;
    std::uint64_t repeats_[kLead] = {}, rises_[kLead] = {};
};

// Reads every line of `input` and infers the layout; `source` names the input in it. Notes
// for the user (an ID whose lines come in several value counts, time fields dropped because
// the split would reject most lines with them: infer_check.hpp) go to `notes`. `year` is the
// year the command line gives, if any.
Layout infer_layout(InputStream& input, const std::string& source,
                    std::vector<std::string>* notes = nullptr,
                    std::optional<int> year = std::nullopt);

}  // namespace flysplit
