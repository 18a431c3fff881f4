// Inputs that specdump refuses with a run-time error stop of its own (group SP): a name
// too short for the file tag, a byte count too small for the header, and header values
// that give no usable spectrum layout, and an spb file that cannot be sized.
#pragma once

#include <string_view>

namespace specdump {

inline constexpr std::string_view kShortSpbName = "SP-01";
inline constexpr std::string_view kShortByteCount = "SP-02";
inline constexpr std::string_view kBadNparam = "SP-03";
inline constexpr std::string_view kBadNpoints = "SP-04";
inline constexpr std::string_view kEmptyBlock = "SP-05";
inline constexpr std::string_view kNotSized = "SP-06";

}  // namespace specdump
