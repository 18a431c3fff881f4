// Column entries with metadata, and the names of status bits.
#include <set>

#include "flysplit/layout/metadata_parse.hpp"
#include "flysplit/text/printable_text.hpp"
#include "flysplit/layout/units.hpp"

namespace flysplit {

namespace {

// A word of flag_meanings: no blanks, since the words are blank-separated.
bool is_word(std::string_view s) {
    // Takes 1 to 100 characters from letters, digits and _ - . + @: "sea_water_temperature"
    // passes, while "air temp" fails on the blank.
    if (s.empty() || s.size() > 100) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.' || c == '+' || c == '@';
        if (!ok) return false;
    }
    return true;
}

// Needs a TOML string that is non-empty and passes metadata_text, and returns a copy of it. Both
// name lists and metadata keys are read through here.
std::string text(const toml::node& n, const std::string& key, const LayoutErrors& err) {
    if (!n.is_string()) err.at(n, key, "wrong type: a text is needed");
    std::string s = *n.value<std::string>();
    if (s.empty() || !metadata_text(s)) {
        err.at(n, key, "must be printable text (line ends and tabs allowed), not empty");
    }
    return s;
}

}  // namespace

// An entry that is no table is returned as it is, so a plain column name passes through untouched.
// For a table, meta is filled from its known keys and the node of its "name" key is returned for
// the caller to read.
const toml::node& column_entry(const toml::node& e, const std::string& key, ColumnMeta& meta,
                               const LayoutErrors& err) {
    const toml::table* t = e.as_table();
    if (t == nullptr) return e;
    for (auto&& [k, v] : *t) {
        const std::string name(k.str());
        const std::string where = key + "." + name;
        if (name == "name") continue;
        // Units are checked twice: UDUNITS-2 must know them, and time_units_problem must return an
        // empty string, where any non-empty result is the reason put in the message.
        if (name == "units") {
            meta.units = text(v, where, err);
            if (!known_unit(meta.units)) {
                err.at(v, where, "'" + meta.units + "' is no unit UDUNITS-2 knows");
            }
            if (const std::string why = time_units_problem(meta.units); !why.empty()) {
                err.at(v, where, "'" + meta.units + "': " + why);
            }
        } else if (name == "long_name") {
            meta.long_name = text(v, where, err);
        } else if (name == "standard_name") {
            meta.standard_name = text(v, where, err);
            if (!is_word(meta.standard_name)) err.at(v, where, "must be one word");
        } else if (name == "cell_methods") {
            meta.cell_methods = text(v, where, err);
        } else {
            // Unknown keys are reported at the key's own line, because the value may sit
            // elsewhere.
            err.at_line(k.source().begin.line, where, "unknown key");
        }
    }
    // The name is looked up after the loop, so the metadata keys are checked before a missing name
    // is reported.
    const toml::node* name = t->get("name");
    if (name == nullptr) err.at(e, key, "a column table needs a name");
    return *name;
}

// Needs one distinct word per bit, so bits = 12 needs exactly 12 names. Each name goes through
// text (non-empty, printable), then is_word, then the duplicate check.
std::vector<std::string> bit_names(const toml::node& n, const std::string& key, int bits,
                                   const LayoutErrors& err) {
    const toml::array* arr = n.as_array();
    if (arr == nullptr) err.at(n, key, "wrong type: a list of names is needed");
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const toml::node& e : *arr) {
        std::string name = text(e, key, err);
        if (!is_word(name)) {
            err.at(e, key, "'" + name + "' is no word (letters, digits, _ - . + @)");
        }
        if (!seen.insert(name).second) err.at(e, key, "'" + name + "' twice");
        names.push_back(std::move(name));
    }
    // The count is compared after every name is checked, and the message gives both numbers, such
    // as "11 names for 12 bits".
    if (static_cast<int>(names.size()) != bits) {
        err.at(n, key,
               std::to_string(names.size()) + " names for " + std::to_string(bits) + " bits");
    }
    return names;
}

}  // namespace flysplit
