// A table file's table as a layout entry (for --infer on table files and --show-layout):
// its columns one a line, with the metadata its header gave, and comments on what the
// entry cannot say (text and time columns, units not mapped).
#include <charconv>
#include <string>

#include "flysplit/layout/layout_file.hpp"

namespace flysplit {

namespace {

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\u00";
            out += kHex[(c >> 4) & 15];
            out += kHex[c & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool bare_key(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string number(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

std::string column_entry(const std::string& name, const ColumnMeta* m) {
    std::string out = "{ name = " + quoted(name);
    if (m != nullptr) {
        auto key = [&](const char* k, const std::string& v) {
            if (!v.empty()) out += std::string(", ") + k + " = " + quoted(v);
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
        out += "  # logger units " + quoted(m->logger_units) + " not mapped";
    return out;
}

}  // namespace

void write_table_entry(std::string& out, const ArrayLayout& a) {
    out += "\n[" + (bare_key(a.table) ? a.table : quoted(a.table)) + "]\n";
    if (a.name != a.table) out += "name = " + quoted(a.name) + "\n";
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
            out += (i ? ", " : "") + number(a.sentinels[i]);
        }
        out += "]\n";
    }
    if (!a.factors.empty()) {
        out += "calibration = { factors = [";
        for (std::size_t i = 0; i < a.factors.size(); ++i) {
            out += (i ? ", " : "") + number(a.factors[i]);
        }
        out += std::string("], keep_raw = ") + (a.keep_raw ? "true" : "false") + " }\n";
    }
}

}  // namespace flysplit
