// Line decoding shared by the editions and flysplit.
#include "splitter/line_decode.hpp"

#include <cmath>
#include <limits>

#include "recio/free/free_field.hpp"

namespace splitter {

// Only the error branch is given, so any outcome but done gives false, a line that ends before its
// ID included.
bool read_line_id(std::string_view line, std::int32_t& id) {
    return recio::FREE_READ(line, {id}, recio::kErrBranch) == recio::Outcome::done;
}

bool read_line_id(recio::FreeRecord& line, std::int32_t& id) {
    return recio::FREE_READ(line, {id}, recio::kErrBranch) == recio::Outcome::done;
}

// An error, and any value outside the three listed, falls out of the switch to bad_data.
LineOutcome line_outcome(recio::Outcome read) {
    switch (read) {
        case recio::Outcome::done:
            return LineOutcome::done;
        case recio::Outcome::end:
            return LineOutcome::short_line;
        case recio::Outcome::error:
            break;
    }
    return LineOutcome::bad_data;
}

LineOutcome read_line_values(std::string_view line, std::span<const recio::InItem> items) {
    return line_outcome(recio::FREE_READ(line, items, recio::kEndErrBranches));
}

LineOutcome read_line_values(recio::FreeRecord& line, std::span<const recio::InItem> items) {
    return line_outcome(recio::FREE_READ(line, items, recio::kEndErrBranches));
}

bool split_hhmm(double hhmm, std::int64_t& hour, std::int32_t& minute) {
    double h = std::trunc(hhmm / 100.0);
    // The range test is negated so that a NaN or infinite hhmm, for which both comparisons fail,
    // also returns false. A negative time gives a negative minute: -130 -> -1, -30.
    if (!(h >= std::numeric_limits<std::int32_t>::min() &&
          h <= std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    hour = static_cast<std::int64_t>(h);
    minute = static_cast<std::int32_t>(std::trunc(hhmm - 100.0 * h));
    return true;
}

std::int32_t status_bit(std::int32_t word, int i) {
    std::int64_t p = std::int64_t{1} << i;
    // % keeps the sign of word, so a negative word leaves r at 0 or below and every bit at 0. For
    // word 5, i = 3: p = 8, r = 5 >= 4 -> 1.
    std::int64_t r = word % p;
    return r >= p / 2 ? 1 : 0;
}

}  // namespace splitter
