// Quality flags computed directly from each test's definition, one value at a time and
// looking back as far as a test needs: the reference the streaming flags are checked
// against, in the tests and the fuzzing.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/qc/array_flagger.hpp"
#include "flysplit/qc/flag_plan.hpp"
#include "flysplit/qc/quality_flags.hpp"

namespace direct_flags {

using flysplit::Bounds;
using flysplit::Flag;
using flysplit::FlaggedColumn;
using flysplit::QcTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Cell {
    double v = kNaN;
    std::uint8_t sentinel = 0;  // 0 none, 1 missing, 2 and 3 over range
    bool held() const { return sentinel == 0 && !std::isnan(v); }
};

struct Series {
    std::vector<double> times;
    std::vector<std::vector<Cell>> rows;  // rows x columns
};

// The settings of one column, as the layout gives them; infinite where it gives none.
struct Settings {
    bool gross = false, spike = false, rate = false, flat = false;
    Bounds gross_fail{-kInf, kInf}, gross_suspect{-kInf, kInf};
    double spike_suspect = kInf, spike_fail = kInf, rate_suspect = kInf;
    double tolerance = 0, flat_suspect = kInf, flat_fail = kInf;
};

inline std::string number(double d) {
    // The shortest text that reads back to d: the layout's thresholds are the reference's.
    char buf[32];
    return std::isinf(d) ? (d > 0 ? "inf" : "-inf")
                         : std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
}

inline std::string tests_text(const Settings& s) {
    std::vector<std::string> parts;
    if (s.gross) {
        parts.push_back("gross_range = { fail = [" + number(s.gross_fail.low) + ", " +
                        number(s.gross_fail.high) + "], suspect = [" + number(s.gross_suspect.low) +
                        ", " + number(s.gross_suspect.high) + "] }");
    }
    if (s.spike) {
        std::string t = "spike = { fail = " + number(s.spike_fail);
        if (std::isfinite(s.spike_suspect)) t += ", suspect = " + number(s.spike_suspect);
        parts.push_back(t + " }");
    }
    if (s.rate) parts.push_back("rate_of_change = { suspect = " + number(s.rate_suspect) + " }");
    if (s.flat) {
        parts.push_back("flat_line = { tolerance = " + number(s.tolerance) +
                        ", suspect_seconds = " + number(s.flat_suspect) +
                        ", fail_seconds = " + number(s.flat_fail) + " }");
    }
    std::string out = "{ ";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? ", " : "") + parts[i];
    return out + " }";
}

// A test's result on a held value as a flag: fail, suspect, good, or unknown for NaN.
inline Flag judged(double d, double suspect, double fail) {
    if (d > fail) return Flag::fail;
    if (d > suspect) return Flag::suspect;
    return std::isnan(d) ? Flag::unknown : Flag::good;
}

struct Direct {
    const Series& s;
    std::size_t column;
    std::optional<double> gap;

    const Cell& at(std::size_t i) const { return s.rows[i][column]; }
    // Row i follows row i - 1 without a gap.
    bool joined(std::size_t i) const {
        if (i == 0) return false;
        const double dt = s.times[i] - s.times[i - 1];
        return !gap || (dt >= 0 && dt <= *gap);
    }
    Flag gross(std::size_t i, const Settings& c) const {
        const double x = at(i).v;
        if (c.gross_fail.outside(x)) return Flag::fail;
        return c.gross_suspect.outside(x) ? Flag::suspect : Flag::good;
    }
    Flag rate(std::size_t i, const Settings& c) const {
        const double dt = s.times[i] - s.times[i - (i > 0 ? 1 : 0)];
        if (!joined(i) || !at(i - 1).held() || !(dt > 0)) return Flag::unknown;
        return judged(std::fabs(at(i).v - at(i - 1).v) / dt, c.rate_suspect, kInf);
    }
    Flag spike(std::size_t i, const Settings& c) const {
        if (i + 1 >= s.rows.size() || !joined(i) || !joined(i + 1)) return Flag::unknown;
        if (!at(i - 1).held() || !at(i + 1).held()) return Flag::unknown;
        const double d = std::fabs(at(i).v - (0.5 * at(i - 1).v + 0.5 * at(i + 1).v));
        return judged(d, c.spike_suspect, c.spike_fail);
    }
    // The span of equal values (within the tolerance) ending at row i, looked up directly.
    Flag flat(std::size_t i, const Settings& c) const {
        if (std::isnan(s.times[i])) return Flag::unknown;
        const double x = at(i).v;
        std::size_t start = i;
        while (start > 0 && joined(start) && s.times[start] - s.times[start - 1] >= 0 &&
               at(start - 1).held() && at(start - 1).v >= x - c.tolerance &&
               at(start - 1).v <= x + c.tolerance) {
            --start;
        }
        const double span = s.times[i] - s.times[start];
        return span > c.flat_fail ? Flag::fail : span > c.flat_suspect ? Flag::suspect : Flag::good;
    }
    Flag of(QcTest t, std::size_t i, const Settings& c) const {
        switch (t) {
            case QcTest::gross_range:
                return gross(i, c);
            case QcTest::spike:
                return spike(i, c);
            case QcTest::rate_of_change:
                return rate(i, c);
            case QcTest::flat_line:
                return flat(i, c);
            case QcTest::sentinel:
                return Flag::good;
        }
        return Flag::unknown;
    }
};

// The flag bytes of row i of one column: aggregate first, then its tests' in plan order.
inline std::vector<std::uint8_t> direct_bytes(const Direct& d, std::size_t i,
                                              const FlaggedColumn& f, const Settings& c) {
    std::vector<std::uint8_t> out(1 + f.tests.size());
    const Cell& cell = d.at(i);
    Flag worst = Flag::unknown;
    for (std::size_t k = 0; k < f.tests.size(); ++k) {
        const QcTest t = f.tests[k];
        Flag flag = Flag::missing;
        if (cell.held()) {
            flag = d.of(t, i, c);
        } else if (cell.sentinel >= 2) {
            flag = t == QcTest::sentinel ? Flag::fail : Flag::unknown;
        }
        out[1 + k] = static_cast<std::uint8_t>(flag);
        worst = flysplit::worse(worst, flag);
    }
    out[0] = static_cast<std::uint8_t>(cell.held() || cell.sentinel >= 2 ? worst : Flag::missing);
    return out;
}

// Where flags streamed row by row first differ from the direct ones.
struct Difference {
    std::size_t row = 0, column = 0;
    std::vector<std::uint8_t> got, expected;
};

// Streams the series through the flags of `plan` (column c of the series its flagged column
// c, with settings[c]; gap: max_gap_seconds) and compares every row's flag bytes with the
// direct ones. Nothing when all agree (and every row got its flags).
inline std::optional<Difference> first_difference(const flysplit::FlagPlan& plan,
                                                  const std::vector<Settings>& settings,
                                                  const Series& s, std::optional<double> gap) {
    const std::size_t columns = plan.columns.size();
    flysplit::ArrayFlagger f(plan);
    std::vector<double> cells(columns);
    std::vector<std::uint8_t> sentinel(columns);
    std::size_t row = 0;
    std::optional<Difference> found;
    auto check = [&](std::size_t ready) {
        for (std::size_t i = 0; i < ready && !found; ++i, ++row) {
            const auto flags = f.flags(i);
            for (std::size_t c = 0; c < columns && !found; ++c) {
                const FlaggedColumn& col = plan.columns[c];
                std::vector<std::uint8_t> expected =
                    direct_bytes(Direct{s, c, gap}, row, col, settings[c]);
                std::vector<std::uint8_t> got(flags.begin() + col.offset,
                                              flags.begin() + col.offset + expected.size());
                if (got != expected) {
                    found = Difference{row, c, std::move(got), std::move(expected)};
                }
            }
        }
    };
    for (std::size_t i = 0; i < s.rows.size() && !found; ++i) {
        for (std::size_t c = 0; c < columns; ++c) {
            cells[c] = s.rows[i][c].v;
            sentinel[c] = s.rows[i][c].sentinel;
        }
        check(f.push(s.times[i], cells, sentinel));
    }
    check(f.finish());
    if (!found && row != s.rows.size()) found = Difference{row, 0, {}, {}};
    return found;
}

}  // namespace direct_flags
