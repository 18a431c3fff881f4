// An array's `qc` table: each test's settings read and checked, so that a run never flags
// with thresholds that contradict each other.
#include "flysplit/layout/qc_parse.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "flysplit/failure.hpp"
#include "flysplit/layout/toml_text.hpp"

namespace flysplit {

namespace {

// Carries one LayoutErrors for every test reader. Each call receives the dotted key path so far
// and extends it, so a message names a full path such as "3.qc.air_t.spike.fail".
class QcReader {
  public:
    explicit QcReader(const LayoutErrors& err) : err_(err) {}

    ColumnTests column(const toml::node& n, const std::string& k) const;

  private:
    void keys(const toml::table& t, const std::string& k,
              std::initializer_list<std::string_view> allowed, const char* what) const;
    const toml::table& table(const toml::node& n, const std::string& k, const char* example) const;
    double threshold(const toml::node& n, const std::string& k) const;
    std::optional<double> optional_threshold(const toml::table& t, const std::string& k,
                                             const char* name) const;
    Bounds bounds(const toml::node& n, const std::string& k) const;
    GrossRangeTest gross_range(const toml::node& n, const std::string& k) const;
    SpikeTest spike(const toml::node& n, const std::string& k) const;
    RateOfChangeTest rate_of_change(const toml::node& n, const std::string& k) const;
    FlatLineTest flat_line(const toml::node& n, const std::string& k) const;
    void ordered(const toml::node& n, const std::string& k, std::optional<double> suspect,
                 std::optional<double> fail) const;

    const LayoutErrors& err_;
};

// Any key that is not listed in allowed is reported at that key's own line, under k plus the key's
// name.
void QcReader::keys(const toml::table& t, const std::string& k,
                    std::initializer_list<std::string_view> allowed, const char* what) const {
    for (auto&& [name, v] : t) {
        if (std::find(allowed.begin(), allowed.end(), name.str()) == allowed.end()) {
            err_.at_line(name.source().begin.line, k + "." + std::string(name.str()), what);
        }
    }
}

const toml::table& QcReader::table(const toml::node& n, const std::string& k,
                                   const char* example) const {
    const toml::table* t = n.as_table();
    if (t == nullptr) err_.at(n, k, std::string("wrong type: a table such as ") + example);
    return *t;
}

// A threshold: a number, not NaN, not negative (infinity: never reached).
double QcReader::threshold(const toml::node& n, const std::string& k) const {
    // Infinity passes both checks below, so such a threshold is never reached.
    if (!n.is_number()) err_.at(n, k, "wrong type: a number is needed");
    double v = *n.value<double>();
    if (std::isnan(v)) err_.at(n, k, "nan is no threshold");
    if (v < 0) err_.at(n, k, toml_number(v) + " is negative");
    return v;
}

// An absent key yields nullopt rather than an error; each test decides which of its keys are
// required.
std::optional<double> QcReader::optional_threshold(const toml::table& t, const std::string& k,
                                                   const char* name) const {
    const toml::node* n = t.get(name);
    if (n == nullptr) return std::nullopt;
    return threshold(*n, k + "." + name);
}

// [low, high], either of them infinite for a one-sided range.
Bounds QcReader::bounds(const toml::node& n, const std::string& k) const {
    // Both bounds may be infinite, and low may equal high. [50, -40] is rejected as out of order.
    const toml::array* arr = n.as_array();
    if (arr == nullptr || arr->size() != 2 || !(*arr)[0].is_number() || !(*arr)[1].is_number()) {
        err_.at(n, k, "wrong type: a range [low, high] of two numbers is needed");
    }
    Bounds b{*(*arr)[0].value<double>(), *(*arr)[1].value<double>()};
    if (std::isnan(b.low) || std::isnan(b.high)) err_.at(n, k, "nan is no bound");
    if (b.low > b.high) {
        err_.at(n, k, "bounds out of order: " + toml_number(b.low) + " > " + toml_number(b.high));
    }
    return b;
}

// At least one of suspect and fail is required. Equal values are allowed, but suspect 5 with fail
// 2 is rejected.
void QcReader::ordered(const toml::node& n, const std::string& k, std::optional<double> suspect,
                       std::optional<double> fail) const {
    if (!suspect && !fail) err_.at(n, k, "give suspect, fail or both");
    if (suspect && fail && *suspect > *fail) {
        err_.at(n, k, "suspect " + toml_number(*suspect) + " is above fail " + toml_number(*fail));
    }
}

GrossRangeTest QcReader::gross_range(const toml::node& n, const std::string& k) const {
    const toml::table& t = table(n, k, "{ fail = [-40, 50], suspect = [-30, 40] }");
    keys(t, k, {"fail", "suspect"}, "unknown key (fail, suspect)");
    GrossRangeTest g;
    if (const toml::node* f = t.get("fail")) g.fail = bounds(*f, k + ".fail");
    if (const toml::node* s = t.get("suspect")) g.suspect = bounds(*s, k + ".suspect");
    if (!g.fail && !g.suspect) err_.at(n, k, "give suspect, fail or both");
    // The suspect range must lie within the fail range. With fail [-40, 50], suspect [-30, 40]
    // passes but [-45, 40] is reported at the suspect key.
    if (g.fail && g.suspect && (g.suspect->low < g.fail->low || g.suspect->high > g.fail->high)) {
        err_.at(*t.get("suspect"), k + ".suspect",
                "the suspect range is wider than the fail range");
    }
    return g;
}

SpikeTest QcReader::spike(const toml::node& n, const std::string& k) const {
    const toml::table& t = table(n, k, "{ suspect = 2.0, fail = 5.0 }");
    keys(t, k, {"suspect", "fail"}, "unknown key (suspect, fail)");
    SpikeTest s{optional_threshold(t, k, "suspect"), optional_threshold(t, k, "fail")};
    ordered(n, k, s.suspect, s.fail);
    return s;
}

RateOfChangeTest QcReader::rate_of_change(const toml::node& n, const std::string& k) const {
    const toml::table& t = table(n, k, "{ suspect = 0.01 }");
    keys(t, k, {"suspect"}, "unknown key (suspect)");
    std::optional<double> suspect = optional_threshold(t, k, "suspect");
    // Unlike spike, this test has only one level, and suspect is required.
    if (!suspect) err_.at(n, k, "give suspect (units per second)");
    return {*suspect};
}

FlatLineTest QcReader::flat_line(const toml::node& n, const std::string& k) const {
    const toml::table& t =
        table(n, k, "{ tolerance = 0.01, suspect_seconds = 3600, fail_seconds = 7200 }");
    keys(t, k, {"tolerance", "suspect_seconds", "fail_seconds"},
         "unknown key (tolerance, suspect_seconds, fail_seconds)");
    std::optional<double> tolerance = optional_threshold(t, k, "tolerance");
    // A tolerance is always required; of the two durations, ordered() demands at least one.
    if (!tolerance) err_.at(n, k, "give tolerance");
    FlatLineTest f{*tolerance, optional_threshold(t, k, "suspect_seconds"),
                   optional_threshold(t, k, "fail_seconds")};
    ordered(n, k, f.suspect_seconds, f.fail_seconds);
    return f;
}

// Unknown test names are reported before an empty table is. Each test that is present is read
// under its own key path, e.g. "<k>.spike".
ColumnTests QcReader::column(const toml::node& n, const std::string& k) const {
    const toml::table& t = table(n, k, "{ gross_range = { fail = [-40, 50] } }");
    keys(t, k, {"gross_range", "spike", "rate_of_change", "flat_line"},
         "unknown test (gross_range, spike, rate_of_change, flat_line)");
    if (t.empty()) err_.at(n, k, "no test given");
    ColumnTests c;
    if (const toml::node* g = t.get("gross_range"))
        c.gross_range = gross_range(*g, k + ".gross_range");
    if (const toml::node* s = t.get("spike")) c.spike = spike(*s, k + ".spike");
    if (const toml::node* r = t.get("rate_of_change")) {
        c.rate_of_change = rate_of_change(*r, k + ".rate_of_change");
    }
    if (const toml::node* f = t.get("flat_line")) c.flat_line = flat_line(*f, k + ".flat_line");
    return c;
}

}  // namespace

ArrayQc quality_tests(const toml::node& n, const std::string& key, const std::string& source,
                      const LayoutErrors& err) {
    const std::string k = key + ".qc";
    const toml::table* t = n.as_table();
    if (t == nullptr) err.at(n, k, "wrong type: a table [" + k + "] of columns is needed");
    // In the order of the file (a table iterates its keys sorted).
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto&& [name, v] : *t) entries.emplace_back(&name, &v);
    // Sorting by line, then by column, puts two entries on one line into their written order as
    // well.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const toml::source_position pa = a.first->source().begin, pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    ArrayQc qc;
    QcReader reader(err);
    for (auto [name, v] : entries) {
        const std::string column(name->str());
        const std::string ck = k + "." + column;
        // max_gap_seconds is the one key that is not a column. The test !(gap >= 0) rejects both
        // negative values and NaN.
        if (column == "max_gap_seconds") {
            if (!v->is_number()) err.at(*v, ck, "wrong type: a number is needed");
            double gap = *v->value<double>();
            if (!(gap >= 0)) err.at(*v, ck, toml_number(gap) + " is no span of seconds");
            qc.max_gap_seconds = gap;
            continue;
        }
        qc.columns.push_back(reader.column(*v, ck));
        qc.columns.back().column = column;
        // The origin has the form "<source>:<line>", e.g. "site.toml:12"; check_tested_columns
        // later prefixes its messages with it.
        qc.columns.back().origin = source + ":" + std::to_string(name->source().begin.line);
    }
    return qc;
}

// Stops at the first bad column and throws a usage Failure. A column is bad if the array lacks it,
// or if it exists but its index fails holds_numbers.
void check_tested_columns(const ArrayLayout& a, const std::string& key) {
    for (const ColumnTests& c : a.qc.columns) {
        auto at = std::find(a.columns.begin(), a.columns.end(), c.column);
        std::string what;
        if (at == a.columns.end()) {
            what = "no column '" + c.column + "' in " + key;
        } else if (!a.holds_numbers(static_cast<std::size_t>(at - a.columns.begin()))) {
            what = "column '" + c.column + "' holds no numbers to test";
        } else {
            continue;
        }
        throw Failure(kUsageFailure, c.origin + ": " + key + ".qc." + c.column + ": " + what);
    }
}

}  // namespace flysplit
