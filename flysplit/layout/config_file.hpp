// Files that flysplit reads as configuration (layout files, calibration files): regular
// files of at most kMaxConfigBytes, read whole. Anything else (a device such as /dev/zero,
// a FIFO, a folder, a huge file) is refused before it is read, so that no such file can
// make a run wait or grow without bound.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace flysplit {

inline constexpr std::size_t kMaxConfigBytes = 4u << 20;

// The text of the file at `path`, or nullopt with `why` set to the condition ("is no
// regular file", "is larger than 4 MiB", or the system's reason).
std::optional<std::string> read_config_file(const std::string& path, std::string& why);

// Layout text whose nesting or dotted keys go deeper than a layout needs: a condition with
// its line, checked before the TOML parser (which recurses on both) sees the text.
inline constexpr int kMaxTomlDepth = 32;
struct DepthFault {
    std::size_t line = 0;
    std::string condition;
};
std::optional<DepthFault> toml_too_deep(std::string_view text);

}  // namespace flysplit
