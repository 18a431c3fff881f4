/*
 * Keeps one table of bounds per time field and judges a read Number against it in a fixed order:
 * empty first, then the demand for an integer text, then being a number, then the range, and for
 * hhmm last the minutes that split_hhmm derives. The first check that fails gives the verdict.
 */
#include "flysplit/read/mixed/time_rules.hpp"

#include <array>
#include <cmath>

namespace flysplit {

namespace {

// Ordered as TimeField's enumerators, because time_rule indexes this array by the enum's value.
constexpr std::array kRules{
    TimeRule{"year", true, 1, 9999},
    TimeRule{"day", true, 1, 366},
    TimeRule{"hhmm", false, 0, 2400},
    TimeRule{"seconds", false, 0, 60},
};

}  // namespace

const TimeRule& time_rule(TimeField f) {
    return kRules[static_cast<std::size_t>(f)];
}

TimeVerdict judge_time_field(TimeField f, const Number& n) {
    const TimeRule& rule = time_rule(f);
    if (n.form == Number::Form::empty) return TimeVerdict::empty;
    if (rule.integer && !(n.is_number() && n.integer)) return TimeVerdict::no_integer;
    if (!n.is_number()) return TimeVerdict::no_number;
    if (!(n.value >= rule.lo && n.value <= rule.hi)) return TimeVerdict::out_of_range;
    if (f == TimeField::hhmm) {
        int hour = 0, minute = 0;
        split_hhmm(n, hour, minute);
        // 1260 passes the range check but splits to hour 12, minute 60.
        if (minute >= 60) return TimeVerdict::bad_minutes;
    }
    return TimeVerdict::ok;
}

void split_hhmm(const Number& hhmm, int& hour, int& minute) {
    if (hhmm.integer) {
        const int v = static_cast<int>(hhmm.value);
        hour = v / 100;
        minute = v % 100;
        return;
    }
    const double h = std::trunc(hhmm.value / 100.0);
    hour = static_cast<int>(h);
    minute = static_cast<int>(std::trunc(hhmm.value - 100.0 * h));
}

}  // namespace flysplit
