// The line ends a file seems to use, judged from its start.
#pragma once

#include <cstddef>
#include <string_view>

namespace recio {

// How much of a file's start the judgement looks at.
inline constexpr std::size_t kLineEndLookAhead = 64 * 1024;

// True when `start` (a file's first kLineEndLookAhead bytes, or all of a shorter file) holds
// carriage returns but no line feed: lines ended by carriage returns alone, which read as
// one long line.
inline bool cr_line_ends_alone(std::string_view start) {
    start = start.substr(0, kLineEndLookAhead);
    return start.find('\r') != std::string_view::npos && start.find('\n') == std::string_view::npos;
}

}  // namespace recio
