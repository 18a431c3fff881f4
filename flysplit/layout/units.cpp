#include "flysplit/layout/units.hpp"

#include <udunits2.h>

#include <algorithm>
#include <array>
#include <regex>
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

std::string time_units_problem(const std::string& units) {
    if (!names_a_reference(units)) return "";
    static const std::regex form(R"(^(\S+) since ([+-]?\d{1,4})-(\d{1,2})-(\d{1,2}))"
                                 R"((?:[ T](\d{1,2})(?::(\d{1,2})(?::(\d{1,2})(?:\.\d*)?)?)?)?)"
                                 R"((?: ?(?:Z|UTC|[+-]\d{1,2}(?::?\d{2})?))?$)");
    std::smatch m;
    if (!std::regex_match(units, m, form)) {
        return "a time needs the form <unit> since <year>-<month>-<day>[ <hh:mm:ss>][ <zone>]";
    }
    if (std::find(kTimeUnits.begin(), kTimeUnits.end(), m.str(1)) == kTimeUnits.end()) {
        return m.str(1) +
               " is no time unit that readers decode (days, hours, minutes, seconds, "
               "milliseconds, microseconds)";
    }
    const auto number = [&](int i) { return m[i].matched ? std::stoi(m.str(i)) : 0; };
    if (!real_date(std::stol(m.str(2)), number(3), number(4))) {
        return m.str(2) + "-" + m.str(3) + "-" + m.str(4) + " is no date";
    }
    if (number(5) > 23 || number(6) > 59 || number(7) > 59) return "the time of day is no time";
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
