// What a run counts, and the summary printed at its end.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/text/calendar.hpp"
#include "flysplit/write/run_log.hpp"

namespace flysplit {

struct Tally {
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
    std::uint64_t header_lines = 0;   // of table files: neither rows nor rejected
    std::vector<std::string> notes;   // of table files: stations, header changes, units
    std::vector<std::uint64_t> rows;  // per array of the layout
    std::optional<Instant> first, last;

    void add_time(const Instant& t) {
        if (!first || t < *first) first = t;
        if (!last || *last < t) last = t;
    }
};

// Lines read, rows and file per table, rejected lines by kind (rows and rejected lines add
// up to the lines read), times going backwards, the time range and the log.
void print_summary(std::ostream& out, const Layout& layout, const Tally& t, const RunLog& log,
                   const std::vector<std::string>& tables, std::uint64_t bytes, std::size_t files);

}  // namespace flysplit
