// The quality flags of an array of two columns, streamed row by row, against each test
// computed directly from its definition: the input picks the tests and their thresholds,
// the times (steps, repeats, steps back, gaps, none) and the values, on a grid of 0.05 so
// that values meet the tolerances' edges, with empty cells, sentinels and infinities. Any
// flag byte that differs stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "flysplit/failure.hpp"
#include "flysplit/layout/layout_file.hpp"
#include "flysplit/qc/array_flagger.hpp"
#include "support/direct_flags.hpp"

using namespace flysplit;
using namespace direct_flags;

namespace {

constexpr std::size_t kColumns = 2;

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool done() const { return p_ == end_; }
    unsigned next() { return p_ == end_ ? 0 : *p_++; }

  private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// A value of the grid: tenths and twentieths from -3 to 3.
double grid(unsigned b) {
    return 0.05 * (static_cast<double>(b % 121) - 60.0);
}

Settings settings_of(Bytes& in) {
    Settings s;
    const unsigned which = 1 + in.next() % 15;  // at least one test
    s.gross = (which & 1U) != 0;
    s.spike = (which & 2U) != 0;
    s.rate = (which & 4U) != 0;
    s.flat = (which & 8U) != 0;
    const double edge = std::fabs(grid(in.next()));
    const unsigned sides = in.next();
    s.gross_suspect = {(sides & 1U) != 0 ? -kInf : -edge, edge};
    s.gross_fail = {s.gross_suspect.low - 0.5, (sides & 2U) != 0 ? kInf : edge + 0.5};
    s.spike_fail = std::fabs(grid(in.next()));
    s.spike_suspect = (sides & 4U) != 0 ? kInf : s.spike_fail / 2;
    s.rate_suspect = std::fabs(grid(in.next()));
    s.tolerance = std::vector<double>{0, 0.05, 0.1, 0.15, 0.25, 0.3, 1}[in.next() % 7];
    s.flat_suspect = static_cast<double>(in.next() % 40);
    s.flat_fail = (sides & 8U) != 0 ? kInf : s.flat_suspect + static_cast<double>(in.next() % 40);
    return s;
}

// Rows: a byte of time step, then a byte per column (a grid value, or now and then an empty
// cell, a sentinel, an infinity, or the value before).
Series series_of(Bytes& in) {
    Series out;
    double t = 0;
    std::vector<double> last(kColumns, 0.0);
    while (!in.done() && out.rows.size() < 4096) {
        const unsigned step = in.next();
        t += step < 8 ? 0.0 : step < 12 ? -1.5 : step < 16 ? 10.0 : static_cast<double>(step % 3);
        out.times.push_back(step == 255 ? std::numeric_limits<double>::quiet_NaN() : t);
        std::vector<Cell> row(kColumns);
        for (std::size_t c = 0; c < kColumns; ++c) {
            const unsigned b = in.next();
            if (b >= 121 && b < 200) {
                row[c].v = last[c];  // the value before: runs of equal values
            } else if (b >= 200 && b < 240) {
                row[c].v = last[c] + 0.05 * (static_cast<double>(b % 5) - 2.0);
            } else if (b == 240 || b == 241) {
                row[c].v = b == 240 ? kInf : -kInf;
            } else if (b >= 242 && b < 245) {
                row[c] = {kNaN, static_cast<std::uint8_t>(b - 241)};
            } else if (b >= 245) {
                row[c].v = kNaN;
            } else {
                row[c].v = grid(b);
            }
            if (std::isfinite(row[c].v)) last[c] = row[c].v;
        }
        out.rows.push_back(row);
    }
    return out;
}

[[noreturn]] void differs(const Series& s, const Difference& d, const FlaggedColumn& c,
                          const Settings& settings) {
    std::fprintf(stderr, "flags differ at row %zu of %zu, column %s: %s\n", d.row, s.rows.size(),
                 c.name.c_str(), tests_text(settings).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    std::vector<Settings> settings;
    std::string text = "[1]\ncolumns = [\"a\", \"b\"]\nsentinels = [-6999, 6999, 7999]\n[1.qc]\n";
    const bool gaps = in.next() % 2 == 0;
    if (gaps) text += "max_gap_seconds = 3\n";
    for (std::size_t c = 0; c < kColumns; ++c) {
        settings.push_back(settings_of(in));
        text +=
            std::string(1, static_cast<char>('a' + c)) + " = " + tests_text(settings.back()) + "\n";
    }
    const Series s = series_of(in);
    FlagPlan plan;
    try {
        plan = plan_flags(parse_layout(text, "t.toml", ".").arrays.at(0));
    } catch (const Failure&) {
        return 0;  // thresholds the layout refuses
    }
    const std::optional<Difference> d =
        first_difference(plan, settings, s, gaps ? std::optional<double>(3.0) : std::nullopt);
    if (d) differs(s, *d, plan.columns[d->column], settings[d->column]);
    return 0;
}
