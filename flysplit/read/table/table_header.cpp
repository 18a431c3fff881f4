/*
 * Turns the four header lines of a table file into a TableHeader, and a header into the array
 * layout of its columns. parse_table_header splits each line with FieldSplitter, makes each field
 * printable, and fails on the file when the TOA5 mark or the field names are missing, or when the
 * counts of units or processing words differ from the names'. table_array walks the fields in
 * order, skips the TIMESTAMP field, names RECORD `record` and other fields by cf_name_part, and
 * attaches units, cell methods and long names; one set of taken names keeps the column names
 * unique. apply_table_entry lays a layout entry's names and metadata over such an array.
 */
#include "flysplit/read/table/table_header.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "flysplit/failure.hpp"
#include "flysplit/layout/cf_names.hpp"
#include "flysplit/layout/qc_parse.hpp"
#include "flysplit/read/table/quoted_fields.hpp"
#include "flysplit/text/printable_text.hpp"

namespace flysplit {

namespace {

// Only `a` is upper-cased, so `b` must already be upper case: "timestamp" and "Timestamp" match
// "TIMESTAMP", but a lower-case `b` never matches a letter.
bool is_word(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == y;
           });
}

// `no` is the header line's number from 1, used only in the failure message; each field's text is
// passed through printable_text before it is stored.
std::vector<std::string> fields_of(const std::string& line, const std::string& file, int no) {
    FieldSplitter s;
    if (!s.split(line)) {
        fail_on_file(file, "header line " + std::to_string(no) + ": a quote is not closed");
    }
    std::vector<std::string> out;
    for (const Field& f : s.fields()) out.push_back(printable_text(f.text));
    return out;
}

// std::to_chars without a format gives the shortest text that reads back as the same double:
// 1800.0 gives "1800 s", 0.5 gives "0.5 s".
std::string interval_text(double seconds) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds);
    return std::string(buf, end) + " s";
}

// Processing "Avg" with an interval of 60 gives "time: mean (interval: 60 s)"; "Smp" gives "time:
// point" with no interval; an unknown word gives "" even when there is an interval.
std::string cell_method(std::string_view processing, const std::optional<double>& interval) {
    std::string m(processing_cell_method(processing));
    if (!m.empty() && interval && m != "time: point") {
        m += " (interval: " + interval_text(*interval) + ")";
    }
    return m;
}

// Names made unique in the order of the fields: a second "a" becomes "a_2".
std::string unique_name(std::string name, std::set<std::string>& taken) {
    // Each candidate is inserted as it is tried, so fields named a, a, a give a, a_2, a_3, and a
    // later field written "a_2" gets "a_2_2".
    if (taken.insert(name).second) return name;
    for (int k = 2;; ++k) {
        std::string candidate = name + "_" + std::to_string(k);
        if (taken.insert(candidate).second) return candidate;
    }
}

}  // namespace

// TIMESTAMP counts only as the first field, in any case; a TIMESTAMP elsewhere is an ordinary
// column.
std::optional<std::size_t> TableHeader::time_field() const {
    if (!names.empty() && is_word(names[0], "TIMESTAMP")) return 0;
    return std::nullopt;
}

// RECORD counts only right after TIMESTAMP, or first when there is no TIMESTAMP.
std::optional<std::size_t> TableHeader::record_field() const {
    std::size_t at = time_field() ? 1 : 0;
    if (at < names.size() && is_word(names[at], "RECORD")) return at;
    return std::nullopt;
}

TableHeader parse_table_header(const std::array<std::string, kTableHeaderLines>& lines,
                               const std::string& file) {
    TableHeader h;
    h.environment = fields_of(lines[0], file, 1);
    // The mark is compared as written, with case, after printable_text.
    if (h.environment.empty() || h.environment[0] != "TOA5") {
        fail_on_file(file, "header line 1: no table file mark \"TOA5\"");
    }
    h.names = fields_of(lines[1], file, 2);
    h.units = fields_of(lines[2], file, 3);
    h.processing = fields_of(lines[3], file, 4);
    const std::size_t n = h.names.size();
    // An empty names line still splits into one empty field, so that case is caught here too.
    if (n == 0 || (n == 1 && h.names[0].empty())) {
        fail_on_file(file, "header line 2: no field names");
    }
    if (h.units.size() != n) {
        fail_on_file(file, "header line 3: " + std::to_string(h.units.size()) + " units for " +
                               std::to_string(n) + " field names");
    }
    if (h.processing.size() != n) {
        fail_on_file(file, "header line 4: " + std::to_string(h.processing.size()) +
                               " processing words for " + std::to_string(n) + " field names");
    }
    return h;
}

ArrayLayout table_array(const TableHeader& h, const TableShape& shape, const std::string& name,
                        const UnitSpellings& extra_units) {
    ArrayLayout a;
    a.name = name;
    a.table = h.table();
    // Missing values come from the text "NAN", not from a sentinel number, so no sentinels are
    // kept.
    a.sentinels.clear();  // a table marks missing values "NAN"
    // "time" starts out taken, so a column whose name comes out as "time" becomes "time_2".
    std::set<std::string> taken{"time"};
    const std::optional<std::size_t> time = h.time_field();
    const std::optional<std::size_t> record = h.record_field();
    for (std::size_t i = 0; i < h.names.size(); ++i) {
        if (time && i == *time) continue;
        ColumnMeta m;
        // `i` is the field's index, the time field included; fields past the end of kinds or
        // storage keep number kind and the default storage.
        m.kind = i < shape.kinds.size() ? shape.kinds[i] : ColumnMeta::Kind::number;
        if (i < shape.storage.size()) m.storage = shape.storage[i];
        std::string column;
        if (record && i == *record) {
            column = "record";
            m.long_name = "record number";
            m.record = true;
        } else {
            column = cf_name_part(h.names[i]);
            m.cell_methods = cell_method(h.processing[i], shape.median_interval);
        }
        // A time-valued column (such as TMx output) gets epoch-second units and loses the cell
        // method set above.
        if (m.kind == ColumnMeta::Kind::timestamp) {
            m.units = "seconds since 1970-01-01 00:00:00";
            m.cell_methods.clear();
        } else if (!(record && i == *record)) {
            if (std::optional<std::string> u = logger_unit_to_udunits(h.units[i], extra_units)) {
                m.units = *u;
            } else {
                m.logger_units = h.units[i];
            }
        }
        a.columns.push_back(unique_name(column, taken));
        // The name as written, wherever the column's differs from it.
        if (!(record && i == *record) && a.columns.back() != h.names[i]) {
            m.long_name = h.names[i];
        }
        a.column_meta.push_back(std::move(m));
    }
    // The count excludes the time field, since it got no column.
    a.values = static_cast<int>(a.columns.size());
    return a;
}

bool apply_table_entry(ArrayLayout& a, const ArrayLayout& entry) {
    // Both counts are checked before anything is written, so a false return leaves `a` unchanged;
    // empty columns or factors in the entry skip their check.
    if (!entry.columns.empty() && entry.columns.size() != a.columns.size()) return false;
    if (!entry.factors.empty() && entry.factors.size() != a.columns.size()) return false;
    for (std::size_t i = 0; i < entry.columns.size(); ++i) {
        a.columns[i] = entry.columns[i];
        // Entries with fewer metadata items than columns leave the rest as the header set them;
        // within an item, empty texts keep the header's value.
        if (i >= entry.column_meta.size()) continue;
        const ColumnMeta& e = entry.column_meta[i];
        ColumnMeta& m = a.column_meta[i];
        if (!e.units.empty()) {
            m.units = e.units;
            // A given unit replaces the unmapped written unit, so the column no longer carries
            // logger_units.
            m.logger_units.clear();
        }
        if (!e.long_name.empty()) m.long_name = e.long_name;
        if (!e.standard_name.empty()) m.standard_name = e.standard_name;
        if (!e.cell_methods.empty()) m.cell_methods = e.cell_methods;
    }
    // These are replaced as a whole, even by empty values, and even when the entry names no
    // columns.
    a.sentinels = entry.sentinels;
    a.factors = entry.factors;
    for (std::size_t i = 0; i < a.factors.size() && i < a.column_meta.size(); ++i) {
        // A factor other than 1.0 turns the column's storage to real64.
        if (a.factors[i] != 1.0) a.column_meta[i].storage = ColumnMeta::Storage::real64;
    }
    a.keep_raw = entry.keep_raw;
    a.qc = entry.qc;
    check_tested_columns(a, entry.table);
    return true;
}

}  // namespace flysplit
