/*
 * Groups the table files among the inputs into logger tables, one for each kind and header that
 * same_table matches, then turns each into an array appended to the layout and builds its reader.
 * The constructor does both passes, so every table's array, name and reader exist before open is
 * called. open maps a file's path back to its table; notes and add_environment_attributes read the
 * tables' headers in the order the tables were first met.
 */
#include "flysplit/read/logger_tables.hpp"

#include <algorithm>
#include <set>

namespace flysplit {

namespace {

// A table's name as part of a file name: letters, digits, '_', '-', '.'; others become '_'.
std::string file_name_part(std::string_view table) {
    std::string out;
    for (char c : table) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        out += ok ? c : '_';
    }
    // A name that is empty or starts with a dot gets "table" put before it, so "" becomes "table"
    // and ".x" becomes "table.x". The result is cut to 100 characters; "Sap Flow/1" becomes
    // "Sap_Flow_1".
    if (out.empty() || out.front() == '.') out.insert(0, "table");
    return out.substr(0, 100);
}

std::string unique_array_name(const std::string& base, const Layout& layout) {
    auto taken = [&](const std::string& n) {
        if (n == "log") return true;
        return std::any_of(layout.arrays.begin(), layout.arrays.end(),
                           [&](const ArrayLayout& a) { return a.name == n; });
    };
    if (!taken(base)) return base;
    // Tries base_2, base_3 and so on until one is neither "log" nor an array already in the
    // layout.
    for (int k = 2;; ++k) {
        std::string n = base + "_" + std::to_string(k);
        if (!taken(n)) return n;
    }
}

const ArrayLayout* entry_for(const std::vector<ArrayLayout>& entries, const std::string& table) {
    for (const ArrayLayout& e : entries) {
        if (e.table == table) return &e;
    }
    return nullptr;
}

}  // namespace

LoggerTables::LoggerTables(const std::vector<InputFile>& inputs, Layout& layout,
                           const std::vector<ArrayLayout>& entries, std::int64_t offset_seconds) {
    for (const InputFile& f : inputs) {
        if (f.kind == InputKind::mixed_array) continue;
        // same is the table of this kind whose header matches. changed_from is the last file of
        // the latest table with this station and table name; it is kept only when no table
        // matches, so a new table records the file it followed.
        LoggerTable* same = nullptr;
        std::string changed_from;
        for (auto& t : tables_) {
            if (t->kind == f.kind && t->header.same_table(f.header)) same = t.get();
            if (t->header.station() == f.header.station() &&
                t->header.table() == f.header.table()) {
                changed_from = t->files.back();
            }
        }
        if (same == nullptr) {
            tables_.push_back(std::make_unique<LoggerTable>());
            same = tables_.back().get();
            same->kind = f.kind;
            same->header = f.header;
            same->changed_from = changed_from;
        }
        // A path given twice is listed once, so each file is read once.
        if (std::find(same->files.begin(), same->files.end(), f.path) == same->files.end()) {
            same->files.push_back(f.path);
        }
    }
    for (auto& t : tables_) {
        const InputKindOps& ops = kind_ops(t->kind);
        const std::string& table = t->header.table();
        const ArrayLayout* entry = entry_for(entries, table);
        // The layout entry's name is used only when it differs from the table name; otherwise the
        // table name, made fit for a file name, is used.
        std::string base =
            entry != nullptr && entry->name != entry->table ? entry->name : file_name_part(table);
        TableShape shape = ops.shape(t->files, t->header, offset_seconds);
        ArrayLayout a =
            table_array(t->header, shape, unique_array_name(base, layout), layout.unit_spellings);
        // When the entry cannot be applied, the array keeps the header's names, and a note gives
        // both column counts.
        if (entry != nullptr && !apply_table_entry(a, *entry)) {
            entry_notes_.push_back("layout entry [" + table + "] names " +
                                   std::to_string(entry->columns.size()) + " columns (" +
                                   std::to_string(entry->factors.size()) + " factors), table " +
                                   a.name + " has " + std::to_string(a.columns.size()) +
                                   ": the header's names are used");
        }
        // The index is taken before push_back, so it is the new array's index in layout.arrays.
        t->array = layout.arrays.size();
        t->name = a.name;
        layout.arrays.push_back(std::move(a));
        t->reader = ops.reader(t->header, layout.arrays.back(), offset_seconds);
    }
    add_environment_attributes(layout);
}

LoggerTables::~LoggerTables() = default;

LoggerTable* LoggerTables::table_of(const std::string& path) {
    for (auto& t : tables_) {
        if (std::find(t->files.begin(), t->files.end(), path) != t->files.end()) return t.get();
    }
    return nullptr;
}

std::unique_ptr<RowSource> LoggerTables::open(const InputFile& f) {
    // f must be a table file given to the constructor, because table_of returns null for any other
    // path.
    LoggerTable& t = *table_of(f.path);
    return t.reader->open(t, f.path);
}

// The environment lines as global attributes, each the distinct values of the tables in
// the order met; a layout's own attributes of the same name stand.
void LoggerTables::add_environment_attributes(Layout& layout) const {
    static constexpr std::pair<std::size_t, const char*> kFields[] = {
        {1, "logger_station"}, {2, "logger_model"},   {3, "logger_serial_number"},
        {4, "logger_os"},      {5, "logger_program"}, {6, "logger_program_signature"},
        {7, "logger_table"},
    };
    for (const auto& [field, name] : kFields) {
        const std::string_view key = name;
        auto has = [key](const auto& kv) { return kv.first == key; };
        if (std::any_of(layout.attributes.begin(), layout.attributes.end(), has)) continue;
        std::string value;
        std::set<std::string> seen;
        for (const auto& s : tables_) {
            std::string v = s->header.environment_field(field);
            // Empty and repeated values are skipped: tables of stations A, A and B give "A, B".
            if (v.empty() || !seen.insert(v).second) continue;
            value += (value.empty() ? "" : ", ") + v;
        }
        if (!value.empty()) layout.attributes.emplace_back(std::string(key), value);
    }
}

std::vector<std::string> LoggerTables::notes(const Layout& layout) const {
    // Notes on layout entries come first, then each table's lines in the order the tables were
    // met.
    std::vector<std::string> out = entry_notes_;
    for (const auto& s : tables_) {
        const TableHeader& h = s->header;
        out.push_back("table " + s->name + ": station " + h.station() + ", " +
                      h.environment_field(2) + " " + h.environment_field(3) + " (" +
                      h.environment_field(4) + "), program " + h.environment_field(5) +
                      " (signature " + h.environment_field(6) + "), table " + h.table());
        // changed_from is set only on a table made after a table with the same station and name
        // that it does not match.
        if (!s->changed_from.empty()) {
            out.push_back("header changed: table " + h.table() + " after " + s->changed_from +
                          " continues as " + s->name + " from " + s->files.front());
        }
        const ArrayLayout& a = layout.arrays[s->array];
        for (std::size_t i = 0; i < a.column_meta.size(); ++i) {
            if (a.column_meta[i].logger_units.empty()) continue;
            out.push_back("units not mapped: " + s->name + "." + a.columns[i] + " '" +
                          a.column_meta[i].logger_units + "' (kept in logger_units)");
        }
    }
    return out;
}

}  // namespace flysplit
