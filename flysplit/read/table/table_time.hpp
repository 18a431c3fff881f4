// The times of table files: "YYYY-MM-DD hh:mm:ss" with a fraction of any width or none
// ("2012-06-07 12:45:00.05", "2021-05-18 00:15:00", "2012-06-07 12:45:01"), in the
// logger's clock, to an instant in UTC.
#pragma once

#include <cstdint>
#include <string_view>

#include "flysplit/text/calendar.hpp"

namespace flysplit {

// False when `s` is no such time or names no date of the calendar (2021-02-30), an hour
// past 23, a minute or second past 59. The instant is the time less `offset_seconds`.
bool parse_table_time(std::string_view s, std::int64_t offset_seconds, Instant& t);

}  // namespace flysplit
