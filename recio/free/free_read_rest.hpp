// Between the two halves of the free-field reader: the plain numbers at the start of a
// padded record are read in one loop (free_read_padded.cpp); the general reader
// (free_read.cpp) goes on from the first value that is no plain number.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "recio/items.hpp"

namespace recio::detail {

// Reads items from `first` on from the padded internal record `record`, from column `col`
// on, the items before them read.
Outcome free_read_rest(std::string_view record, std::span<const InItem> items, std::size_t first,
                       std::size_t col, Branches branches);

}  // namespace recio::detail
