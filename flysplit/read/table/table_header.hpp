// The four header lines of a table file (TOA5) and the column layout they imply.
//   "TOA5","PNNL_11","CR1000","86615","CR1000.Std.31.03","CPU:Tempest_v3b.CR1","11513","sapflow"
//   "TIMESTAMP","RECORD","BattV_Avg","DiffVolt_Avg(1)"     field names
//   "TS","RN","Volts","mV"                                 units
//   "","","Avg","Avg"                                      processing
// The TIMESTAMP field is the row's time; every other field is a column, RECORD as
// `record`, the others by their names made parts of netCDF names (cf_name_part:
// DiffVolt_Avg_1, the name as written in long_name), with units mapped to UDUNITS-2 and
// processing as cell_methods.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/read/table/logger_units.hpp"

namespace flysplit {

inline constexpr int kTableHeaderLines = 4;

struct TableHeader {
    // "TOA5", station, logger model, serial number, OS version, program, its signature,
    // table name (as many as the file gives).
    std::vector<std::string> environment;
    std::vector<std::string> names, units, processing;

    std::string environment_field(std::size_t i) const {
        return i < environment.size() ? environment[i] : std::string();
    }
    std::string station() const { return environment_field(1); }
    std::string table() const { return environment_field(7); }
    // The index of the TIMESTAMP field and of the RECORD field, when there are such.
    std::optional<std::size_t> time_field() const;
    std::optional<std::size_t> record_field() const;
    // Same station, table and fields (names, units and processing): one stream of rows.
    bool same_table(const TableHeader& o) const {
        return station() == o.station() && table() == o.table() && names == o.names &&
               units == o.units && processing == o.processing;
    }
};

// The header from its four lines; a malformed one (no TOA5 mark, field names missing, a
// count of units or processing words that differs from the names') throws Failure naming
// `file`, the line and the condition.
TableHeader parse_table_header(const std::array<std::string, kTableHeaderLines>& lines,
                               const std::string& file);

// What reading the data found: the kind of each field, the median time step (seconds).
struct TableShape {
    std::vector<ColumnMeta::Kind> kinds;  // one per field
    // One per field, or empty: every number a double.
    std::vector<ColumnMeta::Storage> storage;
    std::optional<double> median_interval;
};

// The array of a table: columns and their metadata from the header. `name` becomes the
// output name; unmapped units go to logger_units. Names that meet are made unique in the
// order of the fields, the later ones with "_2", "_3", ... ("a b", "a_b" -> a_b, a_b_2).
ArrayLayout table_array(const TableHeader& h, const TableShape& shape, const std::string& name,
                        const UnitSpellings& extra_units);

// A layout's entry for the table laid over the header's array: column names, and units,
// long_name, standard_name, cell_methods where the entry gives them; sentinels, calibration
// (a calibrated column is stored as doubles) and quality tests (the output name is the caller's).
// False (and `a` untouched) when the entry names a different number of columns. A tested column the
// table does not have, or one of text or times, is a layout error (Failure, kUsageFailure) at the
// entry's line.
bool apply_table_entry(ArrayLayout& a, const ArrayLayout& entry);

}  // namespace flysplit
