// The quality tests a layout asks of an array's columns (its `qc` table). Thresholds are in
// the column's units after calibration, rates in units per second, spans in seconds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace flysplit {

// A closed range of acceptable values; either bound may be infinite (a one-sided range).
struct Bounds {
    double low = 0.0;
    double high = 0.0;
    bool outside(double v) const { return v < low || v > high; }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct GrossRangeTest {
    std::optional<Bounds> fail, suspect;  // at least one; suspect within fail
    friend bool operator==(const GrossRangeTest&, const GrossRangeTest&) = default;
};

struct SpikeTest {
    std::optional<double> suspect, fail;  // at least one; not negative, suspect <= fail
    friend bool operator==(const SpikeTest&, const SpikeTest&) = default;
};

struct RateOfChangeTest {
    double suspect = 0.0;  // units per second, not negative
    friend bool operator==(const RateOfChangeTest&, const RateOfChangeTest&) = default;
};

struct FlatLineTest {
    double tolerance = 0.0;
    std::optional<double> suspect_seconds, fail_seconds;  // at least one, suspect <= fail
    friend bool operator==(const FlatLineTest&, const FlatLineTest&) = default;
};

// The tests of one column; a test left out is not run.
struct ColumnTests {
    std::string column;
    std::optional<GrossRangeTest> gross_range;
    std::optional<SpikeTest> spike;
    std::optional<RateOfChangeTest> rate_of_change;
    std::optional<FlatLineTest> flat_line;
    // "<layout file>:<line>" of the column's key: a table file's column is known only once
    // its header is read, and an error found then still names the place.
    std::string origin;
    friend bool operator==(const ColumnTests& a, const ColumnTests& b) {
        return a.column == b.column && a.gross_range == b.gross_range && a.spike == b.spike &&
               a.rate_of_change == b.rate_of_change && a.flat_line == b.flat_line;
    }
};

struct ArrayQc {
    // Neighbours farther apart in time are a gap; none: no gap.
    std::optional<double> max_gap_seconds;
    std::vector<ColumnTests> columns;  // in the order of the layout file
    bool empty() const { return columns.empty() && !max_gap_seconds; }
    const ColumnTests* find(const std::string& column) const {
        for (const ColumnTests& c : columns) {
            if (c.column == column) return &c;
        }
        return nullptr;
    }
    friend bool operator==(const ArrayQc&, const ArrayQc&) = default;
};

}  // namespace flysplit
