// The quality-flag engine on an array of 16 columns of flight-like values, one row a second:
//   BM_all_tests          gross range, spike, rate of change and flat line on every column
//   BM_without_flat_line  the same without the flat line
//   BM_sentinel_only      no layout tests: only the over-range sentinel test of each column
// Each runs 1,000,000 rows (16,000,000 values); the budget is about 10 ns a value.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "flysplit/layout/layout_file.hpp"
#include "flysplit/qc/array_flagger.hpp"

namespace {

constexpr std::size_t kRows = 1'000'000;
constexpr std::size_t kColumns = 16;

// Rows of values as a logger prints them: slow walks with noise, rounded to 2 or 3
// decimals, with a few sentinels (-6999 missing, 6999 over range) and empty cells.
struct Rows {
    std::vector<double> values;          // kRows x kColumns
    std::vector<std::uint8_t> sentinel;  // the same shape
};

const Rows& rows() {
    static const Rows r = [] {
        Rows out;
        out.values.resize(kRows * kColumns);
        out.sentinel.resize(kRows * kColumns);
        std::mt19937_64 rng(25);
        std::normal_distribution<double> normal;
        std::uniform_real_distribution<double> uniform;
        std::vector<double> walk(kColumns, 0.0);
        for (std::size_t i = 0; i < kRows; ++i) {
            for (std::size_t c = 0; c < kColumns; ++c) {
                walk[c] = 0.995 * walk[c] + 0.02 * normal(rng);
                const double scale = c % 2 == 0 ? 100.0 : 1000.0;
                const double v = 10.0 * static_cast<double>(c) + walk[c] + 0.01 * normal(rng);
                const double u = uniform(rng);
                const std::size_t k = i * kColumns + c;
                out.values[k] = std::round(v * scale) / scale;
                if (u < 0.003) {
                    out.values[k] = NAN;
                    out.sentinel[k] = 1;
                } else if (u < 0.0035) {
                    out.values[k] = NAN;
                    out.sentinel[k] = 2;
                } else if (u < 0.0036) {
                    out.values[k] = NAN;
                }
            }
        }
        return out;
    }();
    return r;
}

flysplit::ArrayLayout array_with(const std::string& tests) {
    std::string text = "[1]\ncolumns = [";
    for (std::size_t c = 0; c < kColumns; ++c) {
        text.append(c == 0 ? "\"c" : ", \"c").append(std::to_string(c)).append("\"");
    }
    text += "]\nsentinels = [-6999, 6999]\n[1.qc]\nmax_gap_seconds = 600\n";
    if (!tests.empty()) {
        for (std::size_t c = 0; c < kColumns; ++c) {
            text.append("c").append(std::to_string(c)).append(" = ").append(tests).append("\n");
        }
    }
    return flysplit::parse_layout(text, "bench.toml", ".").arrays.at(0);
}

void run(benchmark::State& state, const std::string& tests) {
    const Rows& r = rows();
    const flysplit::FlagPlan plan = flysplit::plan_flags(array_with(tests));
    for (auto _ : state) {
        flysplit::ArrayFlagger f(plan);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < kRows; ++i) {
            const std::span<const double> cells(&r.values[i * kColumns], kColumns);
            const std::span<const std::uint8_t> s(&r.sentinel[i * kColumns], kColumns);
            const std::size_t ready = f.push(static_cast<double>(i), cells, s);
            for (std::size_t r = 0; r < ready; ++r) sum += f.flags(r)[0];
        }
        const std::size_t ready = f.finish();
        for (std::size_t r = 0; r < ready; ++r) sum += f.flags(r)[0];
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(f.counts().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows * kColumns));
}

const std::string kRange = "gross_range = { fail = [-40, 200], suspect = [-30, 150] }";
const std::string kSpike = "spike = { suspect = 0.05, fail = 0.2 }";
const std::string kRate = "rate_of_change = { suspect = 0.05 }";
const std::string kFlat =
    "flat_line = { tolerance = 0.01, suspect_seconds = 3600, fail_seconds = 7200 }";

// A column's inline table of the tests given.
std::string tests_of(std::initializer_list<std::string> tests) {
    std::string out = "{ ";
    for (const std::string& t : tests) out += (out.size() > 2 ? ", " : "") + t;
    return out + " }";
}

void BM_all_tests(benchmark::State& state) {
    run(state, tests_of({kRange, kSpike, kRate, kFlat}));
}
void BM_without_flat_line(benchmark::State& state) {
    run(state, tests_of({kRange, kSpike, kRate}));
}
void BM_flat_line_only(benchmark::State& state) {
    run(state, tests_of({kFlat}));
}
void BM_sentinel_only(benchmark::State& state) {
    run(state, "");
}

}  // namespace

BENCHMARK(BM_all_tests)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_without_flat_line)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_flat_line_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sentinel_only)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
