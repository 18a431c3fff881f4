// Files that flysplit reads as configuration (layout files, calibration files): regular
// files of at most kMaxConfigBytes, read whole. Anything else (a device such as /dev/zero,
// a FIFO, a folder, a huge file) is refused before it is read, so that no such file can
// make a run wait or grow without bound.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flysplit {

inline constexpr std::size_t kMaxConfigBytes = 4u << 20;

// The text of the file at `path`, or nullopt with `why` set to the condition ("is no
// regular file", "is larger than 4 MiB", or the system's reason).
std::optional<std::string> read_config_file(const std::string& path, std::string& why);

// A calibration file's text as factors, one a line: the first value of a line read with the
// free-field number syntax, text after it a comment, blank lines passed over. A factor is
// the nearest double to its text whatever its digit count, as a data line's values are.
//   "0.5  first\r\n2\n\n1.5D1\n" -> {0.5, 2, 15}
//   "1.00000000000000011103\n"    -> {1.0000000000000002}, not 1 (its first 20 digits)
// nullopt with `bad_line` (from 1) set when a line holds no factor.
std::optional<std::vector<double>> factor_lines(std::string_view text, std::size_t& bad_line);

// Layout text whose nesting or dotted keys go deeper than a layout needs: a condition with
// its line, checked before the TOML parser (which recurses on both) sees the text.
inline constexpr int kMaxTomlDepth = 32;
struct DepthFault {
    std::size_t line = 0;
    std::string condition;
};
std::optional<DepthFault> toml_too_deep(std::string_view text);

}  // namespace flysplit
