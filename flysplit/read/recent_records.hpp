// The record numbers and times of a table's latest rows, to know a record collected twice
// from a logger's restart: a repeat has the same record number and the same time as a row
// read before, whatever came between (a clock reset included). Only the latest
// kRecentRecords rows are remembered, so memory does not grow with the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "flysplit/read/calendar.hpp"

namespace flysplit {

inline constexpr std::size_t kRecentRecords = 1 << 16;

class RecentRecords {
  public:
    RecentRecords() { seen_.reserve(kRecentRecords); }

    bool contains(std::int64_t record, const Instant& t) const {
        // Record numbers above every one remembered cannot be a repeat: the usual case.
        if (record > highest_) return false;
        return seen_.contains(Key{record, t.whole, t.fraction()});
    }

    void add(std::int64_t record, const Instant& t) {
        const Key k{record, t.whole, t.fraction()};
        if (!seen_.insert(k).second) return;
        if (order_.size() < kRecentRecords) {
            order_.push_back(k);
        } else {
            seen_.erase(order_[oldest_]);
            order_[oldest_] = k;
            oldest_ = (oldest_ + 1) % kRecentRecords;
        }
        if (record > highest_) highest_ = record;
    }

  private:
    struct Key {
        std::int64_t record;
        std::int64_t whole;
        double fraction;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            const auto r = static_cast<std::uint64_t>(k.record);
            return std::hash<std::uint64_t>{}(r * 1000003u ^ static_cast<std::uint64_t>(k.whole));
        }
    };
    std::unordered_set<Key, Hash> seen_;
    std::vector<Key> order_;  // in the order added; a ring once full
    std::size_t oldest_ = 0;
    std::int64_t highest_ = -1;
};

}  // namespace flysplit
