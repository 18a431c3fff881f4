// Room past a value's text: a text that its decoder keeps with this many characters
// readable from its start lets a writer copy a short text in one fixed-size block.
#pragma once

#include <cstddef>

namespace flysplit {

inline constexpr std::size_t kTextRoom = 16;

}  // namespace flysplit
