// A layout written back as layout file text (for --infer and --show-layout).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "flysplit/layout/layout_file.hpp"
#include "flysplit/layout/toml_text.hpp"
#include "recio/channel/text_field.hpp"

namespace flysplit {

namespace {

// A float that reads back as a float, not an integer: "2.0", "1e+30", "nan".
std::string toml_float(double v) {
    // toml_number alone can give integer-looking text, which would read back as an integer. If the
    // text has no point, exponent or 'n' (as in "nan" or "inf"), ".0" is appended: "2" becomes
    // "2.0", while "1e+30" and "nan" are left as they are.
    std::string s = toml_number(v);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Joins each item's text with ", " inside brackets. An empty vector gives "[]", and {1.5, 2} with
// toml_number gives "[1.5, 2]".
template <class T, class F>
std::string list(const std::vector<T>& items, F&& text) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + text(items[i]);
    return out + "]";
}

// A zero field counts as not given and is left out. For year 1, day 2, hhmm 0 and seconds 4, the
// result is "{ year = 1, day = 2, seconds = 4 }".
std::string time_table(const TimeFields& t) {
    std::string out;
    auto field = [&](const char* name, int p) {
        if (p == 0) return;
        out += (out.empty() ? "{ " : ", ") + std::string(name) + " = " + std::to_string(p);
    };
    field("year", t.year);
    field("day", t.day);
    field("hhmm", t.hhmm);
    field("seconds", t.seconds);
    return out + " }";
}

// A column as a name, or as an inline table when it carries metadata.
std::string column_entry(const std::string& name, const ColumnMeta* meta) {
    // An undescribed column is written as its quoted name alone. Otherwise an inline table is
    // built with only the non-empty keys, e.g. { name = "t", units = "K" }.
    if (!meta->described()) return toml_string(name);
    std::string out = "{ name = " + toml_string(name);
    auto key = [&](const char* k, const std::string& v) {
        if (!v.empty()) out += ", " + std::string(k) + " = " + toml_string(v);
    };
    key("units", meta->units);
    key("long_name", meta->long_name);
    key("standard_name", meta->standard_name);
    key("cell_methods", meta->cell_methods);
    return out + " }";
}

// One name per line when a column carries metadata: the same text whether the layout read
// gave its columns as names or as tables of a name alone.
std::string column_list(const ArrayLayout& a) {
    // column_meta is indexed in step with columns, so it must hold at least as many entries as
    // there are columns. When no column is described, all names go on one line, e.g. ["a", "b"].
    if (std::none_of(a.column_meta.begin(), a.column_meta.end(),
                     [](const ColumnMeta& m) { return m.described(); })) {
        return list(a.columns, toml_string);
    }
    // Each entry ends with a comma, including the last one, which TOML arrays allow.
    std::string out = "[\n";
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
        out += "  " + column_entry(a.columns[i], &a.column_meta[i]) + ",\n";
    }
    return out + "]";
}

// A string is quoted and an int64 is written as digits. Anything else is taken to be a double and
// goes through toml_float, so a whole-number double like 3.0 still reads back as a float rather
// than an integer.
std::string attribute_value(const AttributeValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return toml_string(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return toml_float(std::get<double>(v));
}

// A moving position writes the array and column names. A fixed one writes numbers and dereferences
// latitude and longitude, so both must be set whenever moving() is false.
void write_place(std::string& out, const Position& p) {
    out += "\n[position]\n";
    if (p.moving()) {
        out += "array = " + toml_string(p.array) + "\n";
        out += "latitude = " + toml_string(p.latitude_column) + "\n";
        out += "longitude = " + toml_string(p.longitude_column) + "\n";
        if (!p.altitude_column.empty())
            out += "altitude = " + toml_string(p.altitude_column) + "\n";
        return;
    }
    out += "latitude = " + toml_number(*p.latitude) + "\n";
    out += "longitude = " + toml_number(*p.longitude) + "\n";
    if (p.altitude) out += "altitude = " + toml_number(*p.altitude) + "\n";
}

void write_array(std::string& out, const ArrayLayout& a) {
    // Arrays that come from a table file are written by write_table_entry, not as an ID section.
    if (!a.table.empty()) {
        write_table_entry(out, a);
        return;
    }
    // The section header is the array's numeric ID, e.g. "[3]".
    out += "\n[" + std::to_string(a.id) + "]\n";
    out += "name = " + toml_string(a.name) + "\n";
    out += "values = " + std::to_string(a.values) + "\n";
    if (a.time.any()) out += "time = " + time_table(a.time) + "\n";
    out += "columns = " + column_list(a) + "\n";
    // The sentinels are omitted only when they equal exactly {-6999, 6999} in that order; {6999,
    // -6999} would still be written.
    if (a.sentinels != std::vector<double>{-6999.0, 6999.0}) {
        out += "sentinels = " + list(a.sentinels, toml_number) + "\n";
    }
    if (!a.factors.empty()) {
        out += "calibration = { factors = " + list(a.factors, toml_number) +
               ", keep_raw = " + (a.keep_raw ? "true" : "false") + " }\n";
    }
    // The bits and bit_names fields are written only inside a status table, and that table appears
    // only when status positions exist.
    if (!a.status_positions.empty()) {
        auto position = [](int p) { return std::to_string(p); };
        out += "status = { positions = " + list(a.status_positions, position) +
               ", bits = " + std::to_string(a.status_bits);
        if (!a.bit_names.empty()) out += ", bit_names = " + list(a.bit_names, toml_string);
        out += " }\n";
    }
    // The array's qc table comes after all of its own keys, under "[<id>.qc]". write_qc_table
    // writes nothing when qc is empty.
    write_qc_table(out, std::to_string(a.id), a.qc);
}

}  // namespace

// In TOML, top-level keys must come before the first table header. That is why utc_offset and year
// are written first, then the attributes, position and units sections, then each array in layout
// order. utc_offset is always written; year only when it is set.
std::string layout_to_toml(const Layout& layout) {
    // The source may name a file whose name holds a line end or bytes that are no UTF-8: it
    // stays in the comment.
    std::string out =
        "# flysplit layout (" + valid_utf8(recio::shown_escaped(layout.source)) + ")\n";
    out += "utc_offset = " + toml_number(layout.utc_offset) + "\n";
    if (layout.year) out += "year = " + std::to_string(*layout.year) + "\n";
    if (!layout.attributes.empty()) {
        out += "\n[attributes]\n";
        // Attributes are written in the order the vector holds them, which global_attributes fills
        // in file order.
        for (const auto& [name, value] : layout.attributes) {
            out += name + " = " + attribute_value(value) + "\n";
        }
    }
    if (layout.position) write_place(out, *layout.position);
    if (!layout.unit_spellings.empty()) {
        out += "\n[units]\n";
        // Both the spelling read and its replacement are quoted, so either may contain spaces or
        // dots.
        for (const auto& [from, to] : layout.unit_spellings) {
            out += toml_string(from) + " = " + toml_string(to) + "\n";
        }
    }
    for (const ArrayLayout& a : layout.arrays) write_array(out, a);
    return out;
}

}  // namespace flysplit
