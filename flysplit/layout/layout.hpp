// A layout: what the arrays of a logger file hold, by ID. It drives the decoding of every
// line; it comes from a layout file, a built-in layout or inference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "flysplit/layout/quality_tests.hpp"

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

// What a column holds and how to describe it: the optional keys of a column entry. Units are
// UDUNITS-2 spellings, checked when the layout loads.
struct ColumnMeta {
    enum class Kind { number, text, timestamp };  // text and timestamps: table files
    Kind kind = Kind::number;
    std::string units;
    std::string long_name;
    std::string standard_name;
    std::string cell_methods;
    std::string logger_units;  // a logger's unit that could not be mapped to UDUNITS-2
    bool record = false;       // a table file's record number: a whole number on every row
    // The type of the input's own numbers, where the input has types (binary table files):
    // an output that keeps types stores the column in it. Values are doubles otherwise.
    enum class Storage : std::uint8_t {
        real64,
        real32,
        boolean,
        int8,
        uint8,
        int16,
        uint16,
        int32,
        uint32
    };
    Storage storage = Storage::real64;

    // Whether a layout's column entry gives any of it (an entry with only a name does not).
    bool described() const {
        return !units.empty() || !long_name.empty() || !standard_name.empty() ||
               !cell_methods.empty();
    }
};

// A global attribute's value: text or a number.
using AttributeValue = std::variant<std::string, double, std::int64_t>;

// Where the data were taken: a station's fixed place, or the array and columns that carry a
// moving platform's position (array empty: fixed).
struct Position {
    std::optional<double> latitude, longitude, altitude;  // degrees north, east; metres
    std::string array;
    std::string latitude_column, longitude_column, altitude_column;
    bool moving() const { return !array.empty(); }
};

struct ArrayLayout {
    std::int32_t id = 0;
    std::string name;  // in the output file name; default the ID
    // A table file's table name: the array is that table's (a layout keys it by the name,
    // [sapflow]); empty for an array of a mixed-array file.
    std::string table;
    int values = 0;  // values after the ID, time fields included
    TimeFields time;
    // One name per value that is no time field, in order.
    std::vector<std::string> columns;
    // Empty, or one per entry of `columns`.
    std::vector<ColumnMeta> column_meta;
    std::vector<double> sentinels{-6999.0, 6999.0};  // written as empty cells
    // One factor per column (value x factor); empty: no calibration.
    std::vector<double> factors;
    bool keep_raw = false;  // with calibration, also write the raw value as <column>_raw
    // Positions of integer status words, each expanded into status_bits bit columns.
    std::vector<int> status_positions;
    int status_bits = 0;
    // Empty, or status_bits names of the status bits, from bit 0.
    std::vector<std::string> bit_names;
    // The `qc` table: quality tests by column, and what counts as a gap in time.
    ArrayQc qc;

    // Whether column i (of `columns`) holds numbers, not texts or times.
    bool holds_numbers(std::size_t i) const {
        return i >= column_meta.size() || column_meta[i].kind == ColumnMeta::Kind::number;
    }
};

struct Layout {
    std::string source;       // where it came from: a file name, "built-in x", "inferred"
    double utc_offset = 0.0;  // hours; subtracted from the logger's time
    std::optional<int> year;  // year of timed lines before any line carries one
    std::vector<ArrayLayout> arrays;
    // [attributes]: global attributes, in the order given.
    std::vector<std::pair<std::string, AttributeValue>> attributes;
    std::optional<Position> position;
    // [units]: logger unit spellings and their UDUNITS-2 units, before the built-in table.
    std::vector<std::pair<std::string, std::string>> unit_spellings;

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
