// An array's quality tests written back as its `qc` table, in the keys and order the
// reader takes, so that the text loads back the same.
#include <string>

#include "flysplit/layout/layout_file.hpp"
#include "flysplit/layout/toml_text.hpp"

namespace flysplit {

namespace {

std::string range(const Bounds& b) {
    std::string out = "[";
    return out.append(toml_number(b.low)).append(", ").append(toml_number(b.high)).append("]");
}

// "name = { k = v, ... }" of the settings given, or "" when none is.
class InlineTable {
  public:
    void add(const char* key, const std::string& value) {
        text_.append(text_.empty() ? "{ " : ", ").append(key).append(" = ").append(value);
    }
    void add(const char* key, const std::optional<double>& v) {
        if (v) add(key, toml_number(*v));
    }
    std::string text() const { return text_ + " }"; }

  private:
    std::string text_;
};

std::string column_tests(const ColumnTests& c) {
    InlineTable tests;
    if (const auto& g = c.gross_range) {
        InlineTable t;
        if (g->fail) t.add("fail", range(*g->fail));
        if (g->suspect) t.add("suspect", range(*g->suspect));
        tests.add("gross_range", t.text());
    }
    if (const auto& s = c.spike) {
        InlineTable t;
        t.add("suspect", s->suspect);
        t.add("fail", s->fail);
        tests.add("spike", t.text());
    }
    if (const auto& r = c.rate_of_change) {
        InlineTable t;
        t.add("suspect", toml_number(r->suspect));
        tests.add("rate_of_change", t.text());
    }
    if (const auto& f = c.flat_line) {
        InlineTable t;
        t.add("tolerance", toml_number(f->tolerance));
        t.add("suspect_seconds", f->suspect_seconds);
        t.add("fail_seconds", f->fail_seconds);
        tests.add("flat_line", t.text());
    }
    return tests.text();
}

}  // namespace

void write_qc_table(std::string& out, const std::string& entry_key, const ArrayQc& qc) {
    if (qc.empty()) return;
    out += "\n[" + entry_key + ".qc]\n";
    if (qc.max_gap_seconds) out += "max_gap_seconds = " + toml_number(*qc.max_gap_seconds) + "\n";
    for (const ColumnTests& c : qc.columns) {
        out += toml_key(c.column) + " = " + column_tests(c) + "\n";
    }
}

}  // namespace flysplit
