// A layout: what the arrays of a logger file hold, by ID. It drives the decoding of every
// line; it comes from a layout file, a built-in layout or inference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flysplit {

// Positions (from 1, counted after the ID) of the time fields; 0 where absent.
struct TimeFields {
    int year = 0;
    int day = 0;
    int hhmm = 0;
    int seconds = 0;
    bool any() const { return year || day || hhmm || seconds; }
    bool holds(int position) const {
        return position == year || position == day || position == hhmm || position == seconds;
    }
};

struct ArrayLayout {
    std::int32_t id = 0;
    std::string name;  // in the output file name; default the ID
    int values = 0;    // values after the ID, time fields included
    TimeFields time;
    // One name per value that is no time field, in order.
    std::vector<std::string> columns;
    std::vector<double> sentinels{-6999.0, 6999.0};  // written as empty cells
    // One factor per column (value x factor); empty: no calibration.
    std::vector<double> factors;
    bool keep_raw = false;  // with calibration, also write the raw value as <column>_raw
    // Positions of integer status words, each expanded into status_bits bit columns.
    std::vector<int> status_positions;
    int status_bits = 0;
};

struct Layout {
    std::string source;       // where it came from: a file name, "built-in x", "inferred"
    double utc_offset = 0.0;  // hours; subtracted from the logger's time
    std::optional<int> year;  // year of timed lines before any line carries one
    std::vector<ArrayLayout> arrays;

    const ArrayLayout* find(std::int32_t id) const {
        for (const ArrayLayout& a : arrays) {
            if (a.id == id) return &a;
        }
        return nullptr;
    }
};

// The name made up for the i-th column (from 1) when the layout names none: "v1", "v2", ...
std::string made_up_column(int i);

// The positions (from 1) that are no time field, in order: the columns' sources.
std::vector<int> value_positions(const ArrayLayout& a);

}  // namespace flysplit
