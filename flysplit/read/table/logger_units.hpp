// What a table file's header says of its columns, in CF terms: the units loggers write,
// mapped to UDUNITS-2 spellings, and the processing of each field as a cell method.
//   logger_unit_to_udunits("Deg C") == "degC"    logger_unit_to_udunits("W/m²") == "W m-2"
//   processing_cell_method("Avg") == "time: mean"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace flysplit {

// Extra spellings (logger unit, UDUNITS-2 unit), tried before the built-in table.
using UnitSpellings = std::vector<std::pair<std::string, std::string>>;

// The UDUNITS-2 spelling of a logger's unit; "" for an empty unit; nullopt when neither the
// extra spellings nor the built-in table know it.
std::optional<std::string> logger_unit_to_udunits(std::string_view logger_unit,
                                                  const UnitSpellings& extra = {});

// Every logger spelling of the built-in table with its UDUNITS-2 unit (for tests).
std::vector<std::pair<std::string_view, std::string_view>> builtin_unit_spellings();

// The CF cell method of a processing word (Avg, Max, Min, Tot, Std, Smp); "" for others.
std::string_view processing_cell_method(std::string_view processing);

// True for the processing words whose values are times (TMx, TMn: the time of the maximum
// or minimum).
bool processing_gives_time(std::string_view processing);

}  // namespace flysplit
