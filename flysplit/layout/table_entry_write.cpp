// A table file's table as a layout entry (for --infer on table files and --show-layout):
// its columns one a line, with the metadata its header gave, and comments on what the
// entry cannot say (text and time columns, units not mapped).
#include <charconv>
#include <string>

#include "flysplit/layout/layout_file.hpp"
#include "flysplit/layout/toml_text.hpp"

namespace flysplit {

namespace {

std::string column_entry(const std::string& name, const ColumnMeta* m) {
    std::string out = "{ name = " + toml_string(name);
    if (m != nullptr) {
        auto key = [&](const char* k, const std::string& v) {
            if (!v.empty()) out += std::string(", ") + k + " = " + toml_string(v);
        };
        if (m->kind != ColumnMeta::Kind::timestamp) key("units", m->units);
        key("long_name", m->long_name);
        key("standard_name", m->standard_name);
        key("cell_methods", m->cell_methods);
    }
    out += " },";
    if (m == nullptr) return out;
    if (m->kind == ColumnMeta::Kind::text) out += "  # text";
    if (m->kind == ColumnMeta::Kind::timestamp) out += "  # time";
    if (!m->logger_units.empty())
        out += "  # logger units " + toml_string(m->logger_units) + " not mapped";
    return out;
}

}  // namespace

void write_table_entry(std::string& out, const ArrayLayout& a) {
    out += "\n[" + toml_key(a.table) + "]\n";
    if (a.name != a.table) out += "name = " + toml_string(a.name) + "\n";
    if (!a.columns.empty()) {
        out += "columns = [\n";
        for (std::size_t i = 0; i < a.columns.size(); ++i) {
            const ColumnMeta* m = i < a.column_meta.size() ? &a.column_meta[i] : nullptr;
            out += "    " + column_entry(a.columns[i], m) + "\n";
        }
        out += "]\n";
    }
    if (!a.sentinels.empty()) {
        out += "sentinels = [";
        for (std::size_t i = 0; i < a.sentinels.size(); ++i) {
            out += (i ? ", " : "") + toml_number(a.sentinels[i]);
        }
        out += "]\n";
    }
    if (!a.factors.empty()) {
        out += "calibration = { factors = [";
        for (std::size_t i = 0; i < a.factors.size(); ++i) {
            out += (i ? ", " : "") + toml_number(a.factors[i]);
        }
        out += std::string("], keep_raw = ") + (a.keep_raw ? "true" : "false") + " }\n";
    }
    write_qc_table(out, toml_key(a.table), a.qc);
}

}  // namespace flysplit
