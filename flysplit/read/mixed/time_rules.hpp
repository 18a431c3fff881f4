// Which value texts a time field accepts: one rule for the split and for inference, so that
// inference never takes a field that the split would then refuse.
//   year     an integer text, 1 to 9999
//   day      an integer text, 1 to 366 (the split also checks it against its year)
//   hhmm     a number 0 to 2400 whose minutes (hhmm less 100 x its hour) are below 60
//   seconds  a number 0 to 60 (60 is the start of the next minute)
#pragma once

#include <string_view>

#include "flysplit/text/number_text.hpp"

namespace flysplit {

enum class TimeField { year, day, hhmm, seconds };

enum class TimeVerdict { ok, empty, no_integer, no_number, out_of_range, bad_minutes };

struct TimeRule {
    std::string_view name;
    bool integer;  // an integer text only
    double lo, hi;
};

const TimeRule& time_rule(TimeField f);

// What the time field `f` makes of the value `n`.
TimeVerdict judge_time_field(TimeField f, const Number& n);

// hhmm as the editions split it: hour = hhmm / 100 and minute = the rest, both truncated
// toward zero; integer arithmetic for integer texts.  1234 -> 12, 34   959.9 -> 9, 59
void split_hhmm(const Number& hhmm, int& hour, int& minute);

}  // namespace flysplit
