// Readers of the layout keys that describe data rather than decode it: a column entry's
// metadata, the names of status bits, the global [attributes] and the [position].
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/layout/layout_errors.hpp"

namespace flysplit {

// Most [attributes] entries a layout may give: far more than any file needs, far below what
// the library fails on (a run would fail only after reading all its input).
inline constexpr std::size_t kMostAttributes = 10000;

// A `columns` entry: a name, or a table { name = ..., units = ..., long_name = ...,
// standard_name = ..., cell_methods = ... }. Fills `meta` and returns the node of the name.
const toml::node& column_entry(const toml::node& e, const std::string& key, ColumnMeta& meta,
                               const LayoutErrors& err);

// `bit_names` of a status table: `bits` distinct words (they become flag_meanings).
std::vector<std::string> bit_names(const toml::node& n, const std::string& key, int bits,
                                   const LayoutErrors& err);

// [attributes]: name = text or number, in the order of the file.
std::vector<std::pair<std::string, AttributeValue>> global_attributes(const toml::node& n,
                                                                      const LayoutErrors& err);

// [position]: a fixed place (numbers) or the array and columns of a moving one (names).
Position position(const toml::node& n, const LayoutErrors& err);

// A moving position's array and columns must be in the layout, the array timed.
void check_position(const Layout& layout, const toml::node& n, const LayoutErrors& err);

}  // namespace flysplit
