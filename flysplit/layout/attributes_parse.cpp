// [attributes]: the global attributes a layout gives its netCDF files.
#include <algorithm>
#include <array>

#include "flysplit/layout/metadata_parse.hpp"
#include "flysplit/text/printable_text.hpp"

namespace flysplit {

namespace {

// Attributes that every netCDF file of a run gets from the run itself.
constexpr std::array<std::string_view, 10> kWrittenByTheRun{
    "Conventions",         "featureType",       "history",    "source", "date_created",
    "time_coverage_start", "time_coverage_end", "lines_read", "rows",   "time_backwards"};

// Accepts 1 to 100 ASCII letters, digits and '_', not starting with a digit: "lines_2" passes,
// while "2lines" and "a-b" fail. A leading '_' passes here and is caught by reserved instead.
bool attribute_name(std::string_view s) {
    if (s.empty() || s.size() > 100 || (s.front() >= '0' && s.front() <= '9')) return false;
    for (char c : s) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// CF keeps names that start with '_' for the library (_FillValue, _NCProperties, _Format,
// ...): the library refuses some of them only when the file is written.
bool reserved(std::string_view s) {
    return s.starts_with('_');
}

// Matches the ten fixed names exactly and any name by the "rejected_" prefix, so "rejected_lines"
// is caught while "Source" is not, since the comparison is case-sensitive.
bool written_by_the_run(std::string_view s) {
    return s.starts_with("rejected_") ||
           std::find(kWrittenByTheRun.begin(), kWrittenByTheRun.end(), s) != kWrittenByTheRun.end();
}

}  // namespace

std::vector<std::pair<std::string, AttributeValue>> global_attributes(const toml::node& n,
                                                                      const LayoutErrors& err) {
    const toml::table* t = n.as_table();
    if (t == nullptr) err.at(n, "attributes", "wrong type: a table [attributes] is needed");
    // Entries are sorted by the source line of their key, so the attributes come out in the order
    // the layout writes them. The stable sort keeps the table's own order for keys on one line, as
    // in an inline table.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto&& [k, v] : *t) entries.emplace_back(&k, &v);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first->source().begin.line < b.first->source().begin.line;
    });
    // The count is checked on the whole table before any single entry is looked at.
    if (entries.size() > kMostAttributes) {
        err.at(n, "attributes",
               std::to_string(entries.size()) + " attributes: at most " +
                   std::to_string(kMostAttributes));
    }
    std::vector<std::pair<std::string, AttributeValue>> out;
    for (auto [k, v] : entries) {
        const std::string name(k->str());
        const std::string key = "attributes." + name;
        // The three name checks are independent. "_Format" passes attribute_name but fails
        // reserved, and "history" passes the first two checks but fails the third.
        if (!attribute_name(name)) {
            err.at_line(k->source().begin.line, key,
                        "an attribute name is letters, digits and _, not starting with a digit");
        }
        if (reserved(name)) {
            err.at_line(k->source().begin.line, key,
                        "names that start with _ are kept for the netCDF library");
        }
        if (written_by_the_run(name)) {
            err.at_line(k->source().begin.line, key, "is written by the run itself");
        }
        // Integer is tested before floating point, so 3 is stored as std::int64_t and 3.0 as
        // double. Booleans, dates, arrays and tables get the wrong-type message.
        if (v->is_string()) {
            std::string text = *v->value<std::string>();
            // Unlike a column's text, an attribute's text may be empty; only printability is
            // checked.
            if (!metadata_text(text)) {
                err.at(*v, key, "must be printable text (line ends and tabs allowed)");
            }
            out.emplace_back(name, std::move(text));
        } else if (v->is_integer()) {
            out.emplace_back(name, *v->value<std::int64_t>());
        } else if (v->is_floating_point()) {
            out.emplace_back(name, *v->value<double>());
        } else {
            err.at(*v, key, "wrong type: a text or a number is needed");
        }
    }
    return out;
}

}  // namespace flysplit
