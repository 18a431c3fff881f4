// The spellings of units that data loggers write in table headers, each with its UDUNITS-2
// spelling. A spelling is matched as written, then without case for the words.
#include "flysplit/read/table/logger_units.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace flysplit {

namespace {

// One row of the table: the text a logger writes and its UDUNITS-2 text, both views of string
// literals, so a pointer to a row stays valid for the whole run.
struct Spelling {
    std::string_view logger;
    std::string_view udunits;
};

// "C" and "F" are Celsius and Fahrenheit in logger headers (UDUNITS-2 reads them as
// coulomb and farad), so they are mapped, not passed through.
constexpr std::array kSpellings{
    Spelling{"Deg C", "degC"},
    Spelling{"DegC", "degC"},
    Spelling{"deg C", "degC"},
    Spelling{"Deg_C", "degC"},
    Spelling{"C", "degC"},
    Spelling{"°C", "degC"},
    Spelling{"oC", "degC"},
    Spelling{"Celsius", "degC"},
    Spelling{"Deg F", "degF"},
    Spelling{"F", "degF"},
    Spelling{"°F", "degF"},
    Spelling{"K", "K"},
    Spelling{"W/m^2", "W m-2"},
    Spelling{"W/m²", "W m-2"},
    Spelling{"W/m2", "W m-2"},
    Spelling{"W m-2", "W m-2"},
    Spelling{"kW/m^2", "kW m-2"},
    Spelling{"MJ/m^2", "MJ m-2"},
    Spelling{"MJ/m²", "MJ m-2"},
    Spelling{"kJ/m^2", "kJ m-2"},
    Spelling{"%", "percent"},
    Spelling{"percent", "percent"},
    Spelling{"%RH", "percent"},
    Spelling{"m/s", "m s-1"},
    Spelling{"meters/second", "m s-1"},
    Spelling{"meters/sec", "m s-1"},
    Spelling{"m s-1", "m s-1"},
    Spelling{"mph", "mile h-1"},
    Spelling{"km/h", "km h-1"},
    Spelling{"knots", "knot"},
    Spelling{"Volts", "V"},
    Spelling{"Volt", "V"},
    Spelling{"V", "V"},
    Spelling{"mV", "mV"},
    Spelling{"millivolts", "mV"},
    Spelling{"uV", "uV"},
    Spelling{"mA", "mA"},
    Spelling{"A", "A"},
    Spelling{"Amps", "A"},
    Spelling{"ohms", "ohm"},
    Spelling{"Ohms", "ohm"},
    Spelling{"kohms", "kohm"},
    Spelling{"mbar", "mbar"},
    Spelling{"mb", "mbar"},
    Spelling{"hPa", "hPa"},
    Spelling{"kPa", "kPa"},
    Spelling{"Pa", "Pa"},
    Spelling{"psi", "psi"},
    Spelling{"mm", "mm"},
    Spelling{"cm", "cm"},
    Spelling{"m", "m"},
    Spelling{"meters", "m"},
    Spelling{"in", "in"},
    Spelling{"inches", "in"},
    Spelling{"mm/hr", "mm h-1"},
    Spelling{"mm/h", "mm h-1"},
    Spelling{"count", "1"},
    Spelling{"counts", "1"},
    Spelling{"unitless", "1"},
    Spelling{"fraction", "1"},
    Spelling{"degrees", "degree"},
    Spelling{"deg", "degree"},
    Spelling{"Deg", "degree"},
    Spelling{"°", "degree"},
    Spelling{"s", "s"},
    Spelling{"sec", "s"},
    Spelling{"seconds", "s"},
    Spelling{"min", "min"},
    Spelling{"minutes", "min"},
    Spelling{"hr", "h"},
    Spelling{"hours", "h"},
    Spelling{"Hz", "Hz"},
    Spelling{"mg/m^3", "mg m-3"},
    Spelling{"g/m^3", "g m-3"},
    Spelling{"mg/m³", "mg m-3"},
    Spelling{"g/m³", "g m-3"},
    Spelling{"mmol/m^3", "mmol m-3"},
    Spelling{"mmol/mol", "mmol mol-1"},
    Spelling{"umol/mol", "umol mol-1"},
    Spelling{"µmol/mol", "umol mol-1"},
    Spelling{"umol/m^2/s", "umol m-2 s-1"},
    Spelling{"µmol/m²/s", "umol m-2 s-1"},
    Spelling{"umol/(m^2 s)", "umol m-2 s-1"},
    Spelling{"mg/(m^2 s)", "mg m-2 s-1"},
    Spelling{"g/kg", "g kg-1"},
    Spelling{"kg/m^3", "kg m-3"},
    Spelling{"m^3/m^3", "m3 m-3"},
    Spelling{"m³/m³", "m3 m-3"},
    Spelling{"uS/cm", "uS cm-1"},
    Spelling{"µS/cm", "uS cm-1"},
    Spelling{"mS/cm", "mS cm-1"},
    Spelling{"dS/m", "dS m-1"},
    Spelling{"ppm", "1e-6"},
    Spelling{"ppb", "1e-9"},
    Spelling{"m^2/s^2", "m2 s-2"},
    Spelling{"m/s^2", "m s-2"},
};

// The lengths are compared first, so std::equal never reads past the end of b; then each byte is
// compared after std::tolower.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Units of more than one letter may be written in any case ("VOLTS", "deg c"); a single
// letter may not ("m" is no "M").
const Spelling* find_spelling(std::string_view u) {
    // The exact pass runs over the whole table before any case folding, so a spelling written
    // exactly as in the table always finds its own row.
    for (const Spelling& s : kSpellings) {
        if (s.logger == u) return &s;
    }
    // Spellings of one or two characters get no case-insensitive pass: "M", "MV" or "HR" give
    // nullptr, while "DEG C" or "Mbar" reach the second loop and find "Deg C" (degC) and "mbar".
    if (u.size() < 3) return nullptr;
    for (const Spelling& s : kSpellings) {
        if (same_ignoring_case(s.logger, u)) return &s;
    }
    return nullptr;
}

// Only spaces and tabs are trimmed, not other white space.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

// The extra spellings are compared exactly with the trimmed text, with no case pass, and before
// the built-in table, so an extra ("C", "K") makes "C" give "K" instead of "degC".
std::optional<std::string> logger_unit_to_udunits(std::string_view logger_unit,
                                                  const UnitSpellings& extra) {
    const std::string_view u = trimmed(logger_unit);
    for (const auto& [from, to] : extra) {
        if (from == u) return to;
    }
    // A unit that is empty or all blanks gives an empty string, not nullopt, so callers do not
    // take it for an unknown unit.
    if (u.empty()) return std::string();
    if (const Spelling* s = find_spelling(u)) return std::string(s->udunits);
    // Unknown to both tables: table_array then keeps the written text in logger_units instead of
    // units.
    return std::nullopt;
}

// The pairs view the constexpr table, so they stay valid after the call and keep the table's
// order.
std::vector<std::pair<std::string_view, std::string_view>> builtin_unit_spellings() {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    for (const Spelling& s : kSpellings) out.emplace_back(s.logger, s.udunits);
    return out;
}

// The word is trimmed and matched without case: "avg" and " AVG " both give "time: mean"; any
// other word, "TMx" included, gives an empty view.
std::string_view processing_cell_method(std::string_view processing) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kMethods{{
        {"Avg", "time: mean"},
        {"Max", "time: maximum"},
        {"Min", "time: minimum"},
        {"Tot", "time: sum"},
        {"Std", "time: standard_deviation"},
        {"Smp", "time: point"},
    }};
    const std::string_view p = trimmed(processing);
    for (const auto& [word, method] : kMethods) {
        if (same_ignoring_case(word, p)) return method;
    }
    return {};
}

// Matched after trimming and without case, so "tmx" and " TMN " also count as giving times.
bool processing_gives_time(std::string_view processing) {
    const std::string_view p = trimmed(processing);
    return same_ignoring_case(p, "TMx") || same_ignoring_case(p, "TMn");
}

}  // namespace flysplit
