/*
 * Turns a column's plan and counts into text. flag_summary gives one line: how many values got
 * each aggregate flag, then, per test, its counts of unknown, suspect and fail.
 * flag_variable_suffix and ancillary_variables name the flag variables. flag_attributes gives each
 * flag variable its attributes: names, flag values and meanings, then the test's settings or
 * sentinels, and a gap limit for tests that look at neighbouring rows.
 */
#include "flysplit/qc/flag_text.hpp"

namespace flysplit {

namespace {

// Read at the same index i as kFlags[i] and n.aggregate[i] in flag_summary.
constexpr std::array<std::string_view, 5> kMeaning{"GOOD", "UNKNOWN", "SUSPECT", "FAIL", "MISSING"};

// 9812 -> "9,812"
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i when the digits from i to the end number a multiple of
        // three: for 1234567, before i = 1 and i = 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string flag_number(Flag f) {
    return std::to_string(static_cast<int>(f));
}

// A test's flags 2, 3 and 4 that occur: "2: 2, 3: 12", or "-".
std::string worth_a_look(const std::array<std::uint64_t, 5>& n) {
    std::string out;
    for (Flag f : {Flag::unknown, Flag::suspect, Flag::fail}) {
        const std::uint64_t k = n[flag_index(f)];
        if (k == 0) continue;
        // The separator goes before every part but the first.
        out.append(out.empty() ? "" : ", ").append(flag_number(f)).append(": ").append(grouped(k));
    }
    return out.empty() ? "-" : out;
}

std::vector<double> one(double v) {
    return {v};
}

void add_settings(std::vector<FlagAttribute>& out, const ColumnTests& s, QcTest test) {
    auto range = [&](const char* name, const std::optional<Bounds>& b) {
        // A range gives its low and high bounds as a list of two values.
        if (b) out.push_back({name, std::vector<double>{b->low, b->high}});
    };
    auto number = [&](const char* name, const std::optional<double>& v) {
        if (v) out.push_back({name, one(*v)});
    };
    switch (test) {
        case QcTest::gross_range:
            range("fail_range", s.gross_range->fail);
            range("suspect_range", s.gross_range->suspect);
            break;
        case QcTest::spike:
            number("suspect_threshold", s.spike->suspect);
            number("fail_threshold", s.spike->fail);
            break;
        case QcTest::rate_of_change:
            number("suspect_threshold", s.rate_of_change->suspect);
            break;
        case QcTest::flat_line:
            number("tolerance", s.flat_line->tolerance);
            number("suspect_seconds", s.flat_line->suspect_seconds);
            number("fail_seconds", s.flat_line->fail_seconds);
            break;
        // The sentinel test has no settings here: flag_attributes gives it the plan's sentinel
        // values instead.
        case QcTest::sentinel:
            break;
    }
}

bool looks_at_neighbours(QcTest t) {
    return t == QcTest::spike || t == QcTest::rate_of_change || t == QcTest::flat_line;
}

}  // namespace

std::string flag_summary(std::string_view array, const FlaggedColumn& c, const FlagCounts& n) {
    std::string out = "qc ";
    out.append(array).append(".").append(c.name).append(": ");
    std::string aggregate;
    for (std::size_t i = 0; i < kFlags.size(); ++i) {
        if (n.aggregate[i] == 0) continue;
        aggregate.append(aggregate.empty() ? "" : ", ")
            .append(flag_number(kFlags[i]))
            .append(" ")
            .append(kMeaning[i])
            .append(" ")
            .append(grouped(n.aggregate[i]));
    }
    // When no count is above zero, the line says so and leaves out the per-test parts.
    if (aggregate.empty()) return out + "no values";
    out += aggregate;
    // One part per test the column runs, in the plan's order, each with only the flags that
    // occurred, or "-".
    for (QcTest t : c.tests) {
        out.append("; ")
            .append(kQcTestNames[static_cast<std::size_t>(t)].name)
            .append(" ")
            .append(worth_a_look(n.by_test[static_cast<std::size_t>(t)]));
    }
    return out;
}

std::string flag_variable_suffix(std::optional<QcTest> test) {
    std::string out = "_qc";
    if (test) out.append("_").append(kQcTestNames[static_cast<std::size_t>(*test)].name);
    return out;
}

// The aggregate's name comes first, then one per test: a column with one test gets the variable
// with _qc, then with _qc_ and the test's name.
std::string ancillary_variables(std::string_view variable, const FlaggedColumn& c) {
    std::string out(variable);
    out += flag_variable_suffix(std::nullopt);
    for (QcTest t : c.tests) out.append(" ").append(variable).append(flag_variable_suffix(t));
    return out;
}

std::vector<FlagAttribute> flag_attributes(const FlagPlan& plan, const FlaggedColumn& c,
                                           std::optional<QcTest> test) {
    std::vector<FlagAttribute> out;
    const QcTestName* name = test ? &kQcTestNames[static_cast<std::size_t>(*test)] : nullptr;
    // "air_t gross range test quality flag", "air_t aggregate quality flag"
    std::string what = name ? std::string(name->name) + " test" : "aggregate";
    // Underscores in the test's name become spaces, so long_name reads as words.
    for (char& ch : what) ch = ch == '_' ? ' ' : ch;
    const std::string long_name = c.name + " " + what + " quality flag";
    out.push_back({"long_name", long_name});
    const std::string_view standard = name ? name->standard_name : "aggregate_quality_flag";
    // A test whose standard name is empty gets no standard_name attribute.
    if (!standard.empty()) out.push_back({"standard_name", std::string(standard)});
    std::vector<std::int8_t> values;
    for (Flag f : kFlags) values.push_back(static_cast<std::int8_t>(f));
    out.push_back({"flag_values", values});
    out.push_back({"flag_meanings", std::string(kFlagMeanings)});
    // The aggregate variable stops here, with no settings or gap limit.
    if (!test) return out;
    if (*test == QcTest::sentinel) {
        // The sentinel test lists only the over-range sentinels, those past the array's first.
        out.push_back({"sentinel_values", plan.over_range});
    } else {
        add_settings(out, c.settings, *test);
    }
    // Spike, rate of change and flat line compare a row with the rows next to it, so only they get
    // the gap limit, and only when the plan sets one.
    if (looks_at_neighbours(*test) && plan.max_gap_seconds) {
        out.push_back({"max_gap_seconds", one(*plan.max_gap_seconds)});
    }
    return out;
}

}  // namespace flysplit
