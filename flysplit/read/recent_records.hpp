// The record numbers and times of a table's latest rows, to know a record collected twice
// from a logger's restart: a repeat has the same record number and the same time as a row
// read before, whatever came between (a clock reset included). Only the latest
// kRecentRecords rows are remembered, so memory does not grow with the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flysplit/text/calendar.hpp"

namespace flysplit {

inline constexpr std::size_t kRecentRecords = 1 << 16;

class RecentRecords {
  public:
    RecentRecords() : slots_(kSlots, kFree) { ring_.reserve(kRecentRecords); }

    bool contains(std::int64_t record, const Instant& t) const {
        // Record numbers above every one remembered cannot be a repeat: the usual case.
        if (record > highest_) return false;
        return find(Key{record, t.whole, t.fraction()}) != kFree;
    }

    void add(std::int64_t record, const Instant& t) {
        if (contains(record, t)) return;
        const Key k{record, t.whole, t.fraction()};
        if (record > highest_) highest_ = record;
        std::uint32_t at = 0;
        if (ring_.size() < kRecentRecords) {
            at = static_cast<std::uint32_t>(ring_.size());
            ring_.push_back(k);
        } else {
            at = static_cast<std::uint32_t>(oldest_);
            erase(ring_[at]);
            ring_[at] = k;
            oldest_ = (oldest_ + 1) % kRecentRecords;
        }
        std::size_t i = home(k);
        while (slots_[i] != kFree) i = (i + 1) & kMask;
        slots_[i] = at;
    }

  private:
    struct Key {
        std::int64_t record;
        std::int64_t whole;
        double fraction;
        bool operator==(const Key&) const = default;
    };
    // Open addressing, half full at most; a slot holds the key's place in ring_.
    static constexpr std::size_t kSlots = 2 * kRecentRecords;
    static constexpr std::size_t kMask = kSlots - 1;
    static constexpr std::uint32_t kFree = ~std::uint32_t{0};

    // Records and times both count up together: mixed (splitmix64) so that they spread.
    static std::size_t home(const Key& k) {
        std::uint64_t x = static_cast<std::uint64_t>(k.record) * 0x9E3779B97F4A7C15u ^
                          static_cast<std::uint64_t>(k.whole);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        return static_cast<std::size_t>(x ^ (x >> 31)) & kMask;
    }

    // The slot holding `k`'s place, or kFree.
    std::uint32_t find(const Key& k) const {
        for (std::size_t i = home(k); slots_[i] != kFree; i = (i + 1) & kMask) {
            if (ring_[slots_[i]] == k) return static_cast<std::uint32_t>(i);
        }
        return kFree;
    }

    // Removes `k`, moving back the keys after it that would no longer be found.
    void erase(const Key& k) {
        std::size_t gap = find(k);
        if (gap == kFree) return;
        slots_[gap] = kFree;
        for (std::size_t i = (gap + 1) & kMask; slots_[i] != kFree; i = (i + 1) & kMask) {
            const std::size_t h = home(ring_[slots_[i]]);
            // Moves back unless its home lies cyclically in (gap, i].
            if (((i - h) & kMask) >= ((i - gap) & kMask)) {
                slots_[gap] = slots_[i];
                slots_[i] = kFree;
                gap = i;
            }
        }
    }

    std::vector<std::uint32_t> slots_;
    std::vector<Key> ring_;  // in the order added; a ring once full
    std::size_t oldest_ = 0;
    std::int64_t highest_ = -1;
};

}  // namespace flysplit
