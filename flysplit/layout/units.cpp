#include "flysplit/layout/units.hpp"

#include <udunits2.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string_view>

#include "flysplit/failure.hpp"

namespace flysplit {

namespace {

// The default unit system, read once; UDUNITS-2's own messages on standard error are
// silenced, since a unit it refuses becomes a layout error of ours.
const ut_system* unit_system() {
    static ut_system* const system = [] {
        ut_set_error_message_handler(ut_ignore);
        return ut_read_xml(nullptr);
    }();
    if (system == nullptr) {
        throw Failure(kRunFailure, "UDUNITS-2: cannot read its unit database");
    }
    return system;
}

// The spellings of units cftime decodes; months and years it refuses for the standard
// calendar.
constexpr std::array<std::string_view, 28> kTimeUnits{
    "day",  "days",   "d",       "hour",        "hours",        "hr",       "hrs",
    "h",    "minute", "minutes", "min",         "mins",         "second",   "seconds",
    "sec",  "secs",   "s",       "millisecond", "milliseconds", "millisec", "millisecs",
    "msec", "msecs",  "ms",      "microsecond", "microseconds", "microsec", "microsecs"};

bool leap(long year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool real_date(long year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    return day <= kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

// UDUNITS-2's words that make a unit a time since a reference.
bool names_a_reference(const std::string& units) {
    std::istringstream words(units);
    std::string w;
    while (words >> w) {
        if (w == "since" || w == "@" || w == "after" || w == "from" || w == "ref") return true;
    }
    return units.find('@') != std::string::npos;
}

}  // namespace

namespace {

// A reading position in a unit's text.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool at_digit() const { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }
    bool eat(std::string_view w) {
        if (s.substr(i, w.size()) != w) return false;
        i += w.size();
        return true;
    }
    // From `least` to `most` digits as a number.
    bool digits(int least, int most, long& v) {
        v = 0;
        int n = 0;
        for (; n < most && at_digit(); ++n) v = v * 10 + (s[i++] - '0');
        return n >= least;
    }
};

// What a time unit with a reference says: "<unit> since <y>-<m>-<d>[ <h>[:<m>[:<s>[.f]]]][
// <zone>]".
struct TimeUnitForm {
    std::string_view unit;
    long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The time of day after the date, when there is one: [ T]h[:m[:s[.f]]].
bool read_time_of_day(Cursor& c, TimeUnitForm& f) {
    const std::size_t before = c.i;
    if (!(c.eat(" ") || c.eat("T")) || !c.digits(1, 2, f.hour)) {
        c.i = before;
        return true;
    }
    if (!c.eat(":")) return true;
    if (!c.digits(1, 2, f.minute)) return false;
    if (!c.eat(":")) return true;
    if (!c.digits(1, 2, f.second)) return false;
    if (c.eat(".")) {
        while (c.at_digit()) ++c.i;
    }
    return true;
}

// The zone at the end, when there is one: [ ](Z|UTC|+h[[:]mm]|-h[[:]mm]).
bool read_zone(Cursor& c) {
    const std::size_t before = c.i;
    c.eat(" ");
    if (c.eat("Z") || c.eat("UTC")) return true;
    if (!(c.eat("+") || c.eat("-"))) {
        c.i = before;
        return true;
    }
    long v = 0;
    if (!c.digits(1, 2, v)) return false;
    const bool colon = c.eat(":");
    if (colon || c.at_digit()) return c.digits(2, 2, v);
    return true;
}

bool parse_time_unit(std::string_view s, TimeUnitForm& f) {
    const std::size_t blank = s.find(' ');
    if (blank == 0 || blank == std::string_view::npos) return false;
    f.unit = s.substr(0, blank);
    if (f.unit.find_first_of("\t\n\v\f\r") != std::string_view::npos) return false;
    Cursor c{s, blank};
    if (!c.eat(" since ")) return false;
    const bool minus = c.eat("-");
    if (!minus) c.eat("+");
    if (!c.digits(1, 4, f.year)) return false;
    if (minus) f.year = -f.year;
    if (!c.eat("-") || !c.digits(1, 2, f.month) || !c.eat("-") || !c.digits(1, 2, f.day)) {
        return false;
    }
    return read_time_of_day(c, f) && read_zone(c) && c.i == s.size();
}

}  // namespace

std::string time_units_problem(const std::string& units) {
    if (!names_a_reference(units)) return "";
    TimeUnitForm f;
    if (!parse_time_unit(units, f)) {
        return "a time needs the form <unit> since <year>-<month>-<day>[ <hh:mm:ss>][ <zone>]";
    }
    if (std::find(kTimeUnits.begin(), kTimeUnits.end(), f.unit) == kTimeUnits.end()) {
        return std::string(f.unit) +
               " is no time unit that readers decode (days, hours, minutes, seconds, "
               "milliseconds, microseconds)";
    }
    if (!real_date(f.year, static_cast<int>(f.month), static_cast<int>(f.day))) {
        const std::size_t since = units.find(" since ") + 7;
        const std::size_t date_end = units.find_first_of(" T", since + 1);
        return units.substr(since, date_end - since) + " is no date";
    }
    if (f.hour > 23 || f.minute > 59 || f.second > 59) return "the time of day is no time";
    return "";
}

bool known_unit(const std::string& units) {
    if (units.empty()) return false;
    ut_unit* u = ut_parse(unit_system(), units.c_str(), UT_UTF8);
    if (u == nullptr) return false;
    ut_free(u);
    return true;
}

}  // namespace flysplit
