// Layout files: TOML text to a checked Layout. Every error names the file, the line and
// the key, and ends the run with the usage exit status.
#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "flysplit/failure.hpp"
#include "flysplit/layout/config_file.hpp"
#include "flysplit/layout/layout_file.hpp"
#include "flysplit/layout/metadata_parse.hpp"
#include "flysplit/layout/qc_parse.hpp"
#include "flysplit/layout/units.hpp"
#include "flysplit/text/printable_text.hpp"

namespace flysplit {

namespace {

// Upper bound for an array's `values` and for any time position, checked by integer() before
// either is used.
constexpr int kMaxValues = 10000;
// Upper bound for status.bits, so a status word's bit columns run from _b0 to _b30 at most.
constexpr int kMaxStatusBits = 31;

// Turns parsed TOML into a Layout. parse() walks the top-level keys and hands each to the
// layout-key, table-entry or array readers, which check types, ranges and cross-key rules. Every
// fault is reported through error(), which never returns.
class Parser {
  public:
    // errors_ is built from source_, which is declared before it and so already holds the moved-in
    // name; the metadata and quality-test readers get errors_, so their messages carry the same
    // file name as error() here.
    Parser(std::string source, std::string base_dir)
        : source_(std::move(source)), base_dir_(std::move(base_dir)), errors_(source_) {}

    Layout parse(std::string_view text);

  private:
    [[noreturn]] void error(const toml::node& at, const std::string& key,
                            const std::string& what) const {
        error_at(at.source().begin.line, key, what);
    }
    // Same message form as LayoutErrors::at_line: source:line: key: what, thrown with the usage
    // exit status.
    [[noreturn]] void error_at(std::size_t line, const std::string& key,
                               const std::string& what) const {
        throw Failure(kUsageFailure,
                      source_ + ":" + std::to_string(line) + ": " + key + ": " + what);
    }

    std::int64_t integer(const toml::node& n, const std::string& key, std::int64_t lo,
                         std::int64_t hi) const;
    double number(const toml::node& n, const std::string& key) const;
    std::vector<double> numbers(const toml::node& n, const std::string& key) const;
    void check_keys(const toml::table& t, const std::string& where,
                    std::initializer_list<std::string_view> allowed) const;

    bool layout_key(Layout& layout, const std::string& key, const toml::node& v) const;
    ArrayLayout array(std::int32_t id, const toml::table& t, const std::string& key);
    bool table_key(Layout& layout, const std::string& key, const toml::node& v) const;
    ArrayLayout table_entry(const toml::table& t, const std::string& key) const;
    void unit_spellings(Layout& layout, const toml::node& n, const std::string& key) const;
    void time_fields(ArrayLayout& a, const toml::table& t, const std::string& key) const;
    void columns(ArrayLayout& a, const toml::table& t, const std::string& key) const;
    void column_list(ArrayLayout& a, const toml::node& n, const std::string& key) const;
    void calibration(ArrayLayout& a, const toml::node& n, const std::string& key) const;
    std::vector<double> factor_file(const toml::node& n, const std::string& key) const;
    void status(ArrayLayout& a, const toml::node& n, const std::string& key) const;
    void unique_names(const ArrayLayout& a, const toml::table& t, const std::string& key) const;
    void entry_name(ArrayLayout& a, const toml::table& t, const std::string& k) const;

    std::string source_;
    std::string base_dir_;
    LayoutErrors errors_;
};

// Reads a key as an array ID: an optional '+', then digits (with from_chars' optional '-') that
// fit in 32 bits; "101" and "+101" give 101, while "101a", "", "+" or "99999999999" give false.
bool parse_id(std::string_view s, std::int32_t& id) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// A name that is safe in a file name: letters, digits, '_', '-', '.', not starting with '.'.
bool safe_file_name(std::string_view s) {
    // The 100-character cap and the ban on a leading '.' keep names such as ".." and hidden names
    // out of output file names.
    if (s.empty() || s.size() > 100 || s.front() == '.') return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Only TOML integers pass, never a float such as 3.0; the value must lie within lo..hi inclusive,
// else error() names both bounds.
std::int64_t Parser::integer(const toml::node& n, const std::string& key, std::int64_t lo,
                             std::int64_t hi) const {
    std::optional<std::int64_t> v = n.is_integer() ? n.value<std::int64_t>() : std::nullopt;
    if (!v) error(n, key, "wrong type: an integer is needed");
    if (*v < lo || *v > hi) {
        error(n, key,
              std::to_string(*v) + " is out of range " + std::to_string(lo) + " to " +
                  std::to_string(hi));
    }
    return *v;
}

double Parser::number(const toml::node& n, const std::string& key) const {
    if (!n.is_number()) error(n, key, "wrong type: a number is needed");
    return *n.value<double>();
}

// Each element must itself be a number; the first that is not is reported under the list's key.
std::vector<double> Parser::numbers(const toml::node& n, const std::string& key) const {
    const toml::array* arr = n.as_array();
    if (arr == nullptr) error(n, key, "wrong type: a list of numbers is needed");
    std::vector<double> out;
    for (const toml::node& e : *arr) out.push_back(number(e, key));
    return out;
}

// Each key of t must be one of `allowed`; an unknown one is reported at its own line as where+key,
// so a misspelt key stops the run instead of being passed over.
void Parser::check_keys(const toml::table& t, const std::string& where,
                        std::initializer_list<std::string_view> allowed) const {
    for (auto&& [k, v] : t) {
        bool known = false;
        for (std::string_view a : allowed) known = known || k.str() == a;
        if (!known) {
            error_at(k.source().begin.line, where + std::string(k.str()), "unknown key");
        }
    }
}

// The keys of the whole layout, not of an array; false for any other key.
bool Parser::layout_key(Layout& layout, const std::string& key, const toml::node& v) const {
    if (key == "utc_offset") {
        layout.utc_offset = number(v, key);
        // The range test is written negated so that a NaN offset, which fails every comparison, is
        // refused too.
        if (!(layout.utc_offset >= -24.0 && layout.utc_offset <= 24.0)) {
            error(v, key, "out of range -24 to 24 hours");
        }
    } else if (key == "year") {
        layout.year = static_cast<int>(integer(v, key, 1, 9999));
    } else if (key == "attributes") {
        layout.attributes = global_attributes(v, errors_);
    } else if (key == "position") {
        layout.position = position(v, errors_);
    } else if (key == "units") {
        unit_spellings(layout, v, key);
    } else {
        return false;
    }
    return true;
}

// A table file's table: a table under a key that is no ID.
bool Parser::table_key(Layout& layout, const std::string& key, const toml::node& v) const {
    std::int32_t id = 0;
    // Keys that parse as an ID are arrays, and non-table values are left for parse() to report;
    // only a non-numeric key holding a table becomes a table file's entry.
    if (parse_id(key, id) || !v.is_table()) return false;
    // An entry's table name tells it from an array's entry: an empty one would make it one.
    if (key.empty()) error(v, "''", "a table file's table is keyed by its name, which is empty");
    layout.arrays.push_back(table_entry(*v.as_table(), key));
    return true;
}

// Refuses too-deep text with its line before the TOML parser sees it. Then reads the top-level
// keys in file order, trying layout keys, table entries, then arrays by ID, with unique IDs and
// names. The position is checked last.
Layout Parser::parse(std::string_view text) {
    if (std::optional<DepthFault> deep = toml_too_deep(text)) {
        error_at(deep->line, "(syntax)", deep->condition);
    }
    toml::table top;
    try {
        // A syntax error becomes a usage failure at the parser's line.
        top = toml::parse(text, source_);
    } catch (const toml::parse_error& e) {
        error_at(e.source().begin.line, "(syntax)", std::string(e.description()));
    }
    Layout layout;
    layout.source = source_;
    std::set<std::int32_t> ids;
    // In the order of the file (a table iterates its keys sorted).
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto&& [k, v] : top) entries.emplace_back(&k, &v);
    const toml::node* position_node = nullptr;
    // Sorting by the key's line restores the file's order, so entries keep the order they were
    // written in and the topmost fault is met first; keys on one line keep their relative order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first->source().begin.line < b.first->source().begin.line;
    });
    for (auto [kp, vp] : entries) {
        const toml::key& k = *kp;
        const toml::node& v = *vp;
        std::string key(k.str());
        // Only remembered here; checked after the loop, once every array and table entry is in the
        // layout.
        if (key == "position") position_node = &v;
        if (layout_key(layout, key, v) || table_key(layout, key, v)) continue;
        std::int32_t id = 0;
        if (!parse_id(key, id)) {
            error_at(k.source().begin.line, key,
                     "unknown key (an array is keyed by its ID, a table file's table by its "
                     "name)");
        }
        if (!v.is_table()) error(v, key, "wrong type: an array is a table, [" + key + "]");
        // Quoted keys "101" and "+101" both parse to 101, so the set catches one array keyed
        // twice.
        if (!ids.insert(id).second) error(v, key, "duplicate ID " + std::to_string(id));
        layout.arrays.push_back(array(id, *v.as_table(), key));
        // Names make file names: one per array, and "log" is the log's.
        const std::string& name = layout.arrays.back().name;
        // Compares the new entry's name with every earlier entry's, table entries included; the
        // new one is last, hence the i + 1 bound.
        for (std::size_t i = 0; i + 1 < layout.arrays.size(); ++i) {
            if (layout.arrays[i].name == name) error(v, key, "name '" + name + "' twice");
        }
        if (name == "log") error(v, key, "name 'log' is the log's");
    }
    // A layout holding only [units] is accepted; anything else needs at least one array or table
    // entry.
    if (layout.arrays.empty() && layout.unit_spellings.empty()) {
        error_at(1, "(layout)",
                 "no arrays: add a table [ID] per array (or [name] per table of table files)");
    }
    if (position_node != nullptr) check_position(layout, *position_node, errors_);
    return layout;
}

// The entry's `name`, when it gives one: a part of the output file names.
void Parser::entry_name(ArrayLayout& a, const toml::table& t, const std::string& k) const {
    const toml::node* n = t.get("name");
    if (n == nullptr) return;
    if (!n->is_string()) error(*n, k + "name", "wrong type: a text is needed");
    a.name = *n->value<std::string>();
    if (!safe_file_name(a.name)) {
        error(*n, k + "name",
              "'" + a.name + "' is no safe file name part (letters, digits, _ - .)");
    }
}

// Reads an array entry in a fixed order. Time comes before columns, because columns() counts the
// time fields. Status and calibration follow columns, since they check against values and the
// column count. unique_names runs once every column, _raw and _b name is set.
ArrayLayout Parser::array(std::int32_t id, const toml::table& t, const std::string& key) {
    const std::string k = key + ".";
    check_keys(t, k,
               {"name", "values", "time", "columns", "sentinels", "calibration", "status", "qc"});
    ArrayLayout a;
    a.id = id;
    // The ID as text is the default name; entry_name replaces it when `name` is given.
    a.name = std::to_string(id);
    entry_name(a, t, k);
    if (const toml::node* n = t.get("values")) {
        a.values = static_cast<int>(integer(*n, k + "values", 1, kMaxValues));
    }
    time_fields(a, t, k);
    columns(a, t, k);
    if (const toml::node* n = t.get("sentinels")) a.sentinels = numbers(*n, k + "sentinels");
    if (const toml::node* n = t.get("status")) status(a, *n, k + "status");
    if (const toml::node* n = t.get("calibration")) calibration(a, *n, k + "calibration");
    unique_names(a, t, key);
    if (const toml::node* n = t.get("qc")) {
        a.qc = quality_tests(*n, key, source_, errors_);
        // Run after unique_names, so the tests are checked against the final column names.
        check_tested_columns(a, key);
    }
    return a;
}

// A table file's table, keyed by its name: its columns (the fields after TIMESTAMP, in
// order) renamed and described, sentinels and calibration; the rest comes from its header.
ArrayLayout Parser::table_entry(const toml::table& t, const std::string& key) const {
    const std::string k = key + ".";
    check_keys(t, k, {"name", "columns", "sentinels", "calibration", "qc"});
    ArrayLayout a;
    a.table = key;
    a.name = key;
    // A table entry starts with no sentinels, unlike an array's default -6999 and 6999; only a
    // `sentinels` key gives it some.
    a.sentinels.clear();
    entry_name(a, t, k);
    // columns() is called only when the key exists, because without a list it demands `values`,
    // which a table entry cannot have.
    if (t.get("columns") != nullptr) columns(a, t, k);
    if (const toml::node* n = t.get("sentinels")) a.sentinels = numbers(*n, k + "sentinels");
    if (const toml::node* n = t.get("calibration")) {
        // Factors are matched to columns by count, so calibration needs the names given here
        // rather than from the header.
        if (a.columns.empty()) error(*n, k + "calibration", "give the table's columns too");
        calibration(a, *n, k + "calibration");
    }
    unique_names(a, t, key);
    // Without columns the table's header names them: checked once it is read.
    if (const toml::node* n = t.get("qc")) {
        a.qc = quality_tests(*n, key, source_, errors_);
        if (!a.columns.empty()) check_tested_columns(a, key);
    }
    return a;
}

// [units]: "logger spelling" = "UDUNITS-2 unit", tried before the built-in table.
void Parser::unit_spellings(Layout& layout, const toml::node& n, const std::string& key) const {
    const toml::table* t = n.as_table();
    if (t == nullptr) error(n, key, "wrong type: a table such as [units] \"Deg C\" = \"degC\"");
    for (auto&& [from, to] : *t) {
        if (!to.is_string()) {
            error(to, key + "." + std::string(from.str()), "wrong type: a unit (text) is needed");
        }
        std::string unit = *to.value<std::string>();
        // Each unit must pass known_unit here, so a bad spelling fails when the layout loads.
        if (!known_unit(unit)) {
            error(to, key + "." + std::string(from.str()),
                  "'" + unit + "' is no unit UDUNITS-2 knows");
        }
        layout.unit_spellings.emplace_back(std::string(from.str()), unit);
    }
}

// Time positions are checked against `values` once the column list has fixed it.
void Parser::time_fields(ArrayLayout& a, const toml::table& t, const std::string& k) const {
    const toml::node* n = t.get("time");
    if (n == nullptr) return;
    const toml::table* tt = n->as_table();
    if (tt == nullptr) error(*n, k + "time", "wrong type: a table such as { day = 1 } is needed");
    check_keys(*tt, k + "time.", {"year", "day", "hhmm", "seconds"});
    // Positions seen so far: day = 2 and hhmm = 2 would put two time fields in one value, which is
    // refused.
    std::set<std::int64_t> used;
    for (auto&& [field, pos] : *tt) {
        std::string fk = k + "time." + std::string(field.str());
        std::int64_t p = integer(pos, fk, 1, kMaxValues);
        if (!used.insert(p).second) {
            error(pos, fk, "position " + std::to_string(p) + " holds a time field twice");
        }
        // check_keys has already limited the keys to the four fields, so any key that is not year,
        // day or hhmm is seconds.
        int& slot = field.str() == "year"   ? a.time.year
                    : field.str() == "day"  ? a.time.day
                    : field.str() == "hhmm" ? a.time.hhmm
                                            : a.time.seconds;
        slot = static_cast<int>(p);
    }
}

// The names of `columns`, and their metadata when any entry is a table.
void Parser::column_list(ArrayLayout& a, const toml::node& n, const std::string& k) const {
    const toml::array* arr = n.as_array();
    if (arr == nullptr) error(n, k + "columns", "wrong type: a list of names is needed");
    // meta is sized to the list and indexed by a.columns.size(), which before each push_back is
    // the current entry's index; it is kept only when some entry is a table, so a list of plain
    // names leaves column_meta empty.
    std::vector<ColumnMeta> meta(arr->size());
    bool any_meta = false;
    for (const toml::node& entry : *arr) {
        const toml::node& e = column_entry(entry, k + "columns", meta[a.columns.size()], errors_);
        if (!e.is_string()) error(e, k + "columns", "wrong type: a name (text) is needed");
        std::string name = *e.value<std::string>();
        if (name.empty() || has_control(name)) {
            error(e, k + "columns", "a name must be printable text, not empty");
        }
        a.columns.push_back(name);
        any_meta = any_meta || entry.is_table();
    }
    if (any_meta) a.column_meta = std::move(meta);
}

void Parser::columns(ArrayLayout& a, const toml::table& t, const std::string& k) const {
    // Counts the time fields given, each true test adding 1: { day = 1, hhmm = 2 } gives 2.
    int timed = (a.time.year > 0) + (a.time.day > 0) + (a.time.hhmm > 0) + (a.time.seconds > 0);
    const toml::node* n = t.get("columns");
    if (n != nullptr) {
        column_list(a, *n, k);
        // With 3 names and 2 time fields values must be 5; when `values` is not given it is taken
        // as that 5.
        int from_columns = static_cast<int>(a.columns.size()) + timed;
        if (a.values == 0) a.values = from_columns;
        if (a.values != from_columns) {
            error(*n, k + "columns",
                  std::to_string(a.columns.size()) + " names for " + std::to_string(a.values) +
                      " values with " + std::to_string(timed) + " time fields");
        }
    }
    if (a.values == 0) error(t, k + "values", "missing: give values or columns");
    const TimeFields& tf = a.time;
    // Unset fields are 0 and so never past values; day = 7 with values = 5 is refused.
    for (int p : {tf.year, tf.day, tf.hhmm, tf.seconds}) {
        if (p > a.values) {
            error(*t.get("time"), k + "time",
                  "position " + std::to_string(p) + " is past the " + std::to_string(a.values) +
                      " values");
        }
    }
    if (a.values - timed < 0) error(t, k + "values", "fewer values than time fields");
    if (n == nullptr) {
        // Without a `columns` list each non-time value gets a made-up name: values = 5 with 2 time
        // fields gives v1, v2, v3.
        for (int i = 1; i <= a.values - timed; ++i) a.columns.push_back(made_up_column(i));
    }
}

void Parser::calibration(ArrayLayout& a, const toml::node& n, const std::string& k) const {
    const toml::table* t = n.as_table();
    if (t == nullptr) error(n, k, "wrong type: a table such as { file = \"cal.txt\" } is needed");
    check_keys(*t, k + ".", {"factors", "file", "keep_raw"});
    const toml::node* factors = t->get("factors");
    const toml::node* file = t->get("file");
    // Exactly one of the two must be present: both present or both absent make the null tests
    // equal and fail.
    if ((factors == nullptr) == (file == nullptr)) {
        error(n, k, "give either factors or file");
    }
    a.factors = factors != nullptr ? numbers(*factors, k + ".factors") : factor_file(*file, k);
    const toml::node& at = factors != nullptr ? *factors : *file;
    // One factor per column, counted after the names are set, made-up ones included.
    if (a.factors.size() != a.columns.size()) {
        error(at, k,
              std::to_string(a.factors.size()) + " factors for " +
                  std::to_string(a.columns.size()) + " values");
    }
    if (const toml::node* raw = t->get("keep_raw")) {
        if (!raw->is_boolean()) error(*raw, k + ".keep_raw", "wrong type: true or false");
        a.keep_raw = *raw->value<bool>();
    }
}

// A factor file: one factor per line (factor_lines).
std::vector<double> Parser::factor_file(const toml::node& n, const std::string& k) const {
    if (!n.is_string()) error(n, k + ".file", "wrong type: a file name is needed");
    std::filesystem::path p(*n.value<std::string>());
    // A relative file name is taken from base_dir_, the folder given to parse_layout, not from the
    // working directory.
    if (p.is_relative()) p = std::filesystem::path(base_dir_) / p;
    std::string why;
    std::optional<std::string> text = read_config_file(p.string(), why);
    if (!text) error(n, k + ".file", p.string() + ": cannot be read: " + why);
    std::size_t bad_line = 0;
    std::optional<std::vector<double>> factors = factor_lines(*text, bad_line);
    if (!factors) {
        // bad_line counts from 1 within the factor file, so the message points at file:line there,
        // under the layout's key.
        error(n, k + ".file", p.string() + ":" + std::to_string(bad_line) + ": no factor");
    }
    return *factors;
}

void Parser::status(ArrayLayout& a, const toml::node& n, const std::string& k) const {
    const toml::table* t = n.as_table();
    if (t == nullptr) error(n, k, "wrong type: a table such as { positions = [3], bits = 12 }");
    check_keys(*t, k + ".", {"positions", "bits", "bit_names"});
    const toml::node* pos = t->get("positions");
    const toml::node* bits = t->get("bits");
    if (pos == nullptr || bits == nullptr) error(n, k, "give positions and bits");
    a.status_bits = static_cast<int>(integer(*bits, k + ".bits", 1, kMaxStatusBits));
    const toml::array* arr = pos->as_array();
    if (arr == nullptr) error(*pos, k + ".positions", "wrong type: a list of positions");
    for (const toml::node& e : *arr) {
        // The upper bound a.values is already fixed because array() runs columns() before
        // status(); a status word may not sit on a time position or be listed twice.
        int p = static_cast<int>(integer(e, k + ".positions", 1, a.values));
        if (a.time.holds(p))
            error(e, k + ".positions", "position " + std::to_string(p) + " is a time field");
        for (int q : a.status_positions) {
            if (q == p) error(e, k + ".positions", "position " + std::to_string(p) + " twice");
        }
        a.status_positions.push_back(p);
    }
    if (const toml::node* names = t->get("bit_names")) {
        a.bit_names = bit_names(*names, k + ".bit_names", a.status_bits, errors_);
    }
}

// Column names, with the _raw and _b<k> columns they bring, must differ from each other
// and from "time".
void Parser::unique_names(const ArrayLayout& a, const toml::table& t,
                          const std::string& key) const {
    // Seeded with "time" so that no column, nor any _raw or _b name, may take that name.
    std::set<std::string> seen{"time"};
    // positions[i] is the position of column i, since names and non-time positions pair up by
    // index.
    std::vector<int> positions = value_positions(a);
    auto add = [&](const std::string& name) {
        if (!seen.insert(name).second) {
            error(t, key + ".columns", "column name '" + name + "' twice (or 'time')");
        }
    };
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
        add(a.columns[i]);
        if (!a.factors.empty() && a.keep_raw) add(a.columns[i] + "_raw");
        for (int p : a.status_positions) {
            // A status word at a column's position brings that column's bit names: with bits = 3,
            // column flag gives flag_b0, flag_b1, flag_b2, and another column named flag_b1 is
            // then reported.
            if (p != positions[i]) continue;
            for (int b = 0; b < a.status_bits; ++b) add(a.columns[i] + "_b" + std::to_string(b));
        }
    }
}

}  // namespace

// All positions 1..values that hold no time field: values = 5 with day = 1 and hhmm = 2 gives {3,
// 4, 5}.
std::vector<int> value_positions(const ArrayLayout& a) {
    std::vector<int> out;
    for (int p = 1; p <= a.values; ++p) {
        if (!a.time.holds(p)) out.push_back(p);
    }
    return out;
}

Layout parse_layout(std::string_view text, const std::string& source, const std::string& base_dir) {
    return Parser(source, base_dir).parse(text);
}

// A built-in name is used only when no file of that name exists, so a file named basic in the
// working folder wins over the built-in.
Layout load_layout(const std::string& path_or_name) {
    std::string_view builtin = builtin_layout_text(path_or_name);
    if (!builtin.empty() && !std::filesystem::exists(path_or_name)) {
        return parse_layout(builtin, "built-in layout " + path_or_name, ".");
    }
    std::string why;
    std::optional<std::string> text = read_config_file(path_or_name, why);
    if (!text) {
        // A missing file is recognised by its strerror text, and only then does the message list
        // the built-in names.
        const bool missing = why == std::strerror(ENOENT);
        throw Failure(kUsageFailure,
                      path_or_name + ": cannot read the layout: " + why +
                          (missing ? " (and no built-in layout of that name: calibrating, "
                                     "dated, basic)"
                                   : ""));
    }
    // Relative calibration files are looked for next to the layout file; a bare file name has an
    // empty parent and falls back to ".".
    std::string dir = std::filesystem::path(path_or_name).parent_path().string();
    return parse_layout(*text, path_or_name, dir.empty() ? "." : dir);
}

}  // namespace flysplit
