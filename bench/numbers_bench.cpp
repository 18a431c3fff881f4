// Number editing and parsing against the standard library on the same inputs:
//   BM_edit_fixed_F10_2 / BM_to_chars_fixed_2, BM_edit_fixed_F15_3 / BM_to_chars_fixed_3,
//   BM_parse_free_real / BM_from_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "recio/number/number_edit.hpp"
#include "recio/number/number_parse.hpp"

namespace {

// About a thousand values like those the programs write: instrument readings, small
// negatives, pressures, zeros, large values and exact ties at the rounding place.
const std::vector<double>& value_mix() {
    // The vector is built once, on the first call, by a lambda that runs at once. Every edit and
    // to_chars benchmark then walks the same 1000 values in the same order, so their timings
    // compare like with like.
    static const std::vector<double> values = [] {
        const double fixed[] = {23.456, -0.0127, 1013.25, 0.0,  123456.789, -42.5,
                                0.125,  2.5,     -1.375,  7.0,  -273.15,    0.0005,
                                99.995, 0.75,    -6999.0, 1e-3, 3.0e-5,     987654.321};
        std::vector<double> v;
        // A fixed seed makes the mix the same on every run and every machine.
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> reading(-100.0, 100.0);
        std::uniform_real_distribution<double> pressure(950.0, 1050.0);
        std::uniform_int_distribution<int> eighths(-8000, 8000);
        std::uniform_real_distribution<double> large(1e4, 1e6);
        for (int i = 0; i < 1000; ++i) {
            // The index modulo 6 picks each kind of value in turn, so 1000 values give 167 each of
            // kinds 0 to 3 and 166 each of kinds 4 and 5.
            switch (i % 6) {
                case 0:
                    // The index i / 6 steps through the 18-entry table and wraps around. For
                    // example, i = 0, 6 and 12 take entries 0, 1 and 2, and i = 108 takes entry 0
                    // again.
                    v.push_back(fixed[(i / 6) % (sizeof fixed / sizeof fixed[0])]);
                    break;
                case 1:
                    v.push_back(reading(rng));
                    break;
                case 2:
                    v.push_back(pressure(rng));
                    break;
                case 3:
                    // These are values from -1000 to 1000 in steps of 0.125, all exact in binary.
                    // Many of them, such as 0.125 or -1.375, lie exactly halfway at the second
                    // decimal place.
                    v.push_back(eighths(rng) / 8.0);
                    break;
                case 4:
                    v.push_back(large(rng));
                    break;
                default:
                    // Readings are scaled down to at most 0.1 in size, so at 2 or 3 decimals few
                    // or no significant digits are left.
                    v.push_back(reading(rng) / 1000.0);
                    break;
            }
        }
        return v;
    }();
    return values;
}

// Value texts as they appear in free-field records.
const std::vector<std::string>& text_mix() {
    static const std::vector<std::string> texts = [] {
        const char* const samples[] = {
            "23.456", "-0.0127",  "1013.25",    ".75", "-.22",    "6999", "-6999", "12.5E+02",
            "3.0e-5", "0.000123", "123456.789", "0.0", "-273.15", "42",   "1.5e3", "998.7"};
        std::vector<std::string> t;
        const std::size_t n = sizeof samples / sizeof samples[0];
        // Stepping the index by 7 over the 16 samples visits every sample once in each run of 16
        // entries, in the order 0, 7, 14, 5, 12 and so on. The 1024 texts hold each sample 64
        // times.
        for (std::size_t i = 0; i < 1024; ++i) t.emplace_back(samples[(i * 7) % n]);
        return t;
    }();
    return texts;
}

void edit_fixed_loop(benchmark::State& state, int w, int d) {
    const auto& values = value_mix();
    char out[32];
    for (auto _ : state) {
        for (const double v : values) {
            recio::edit_fixed(v, w, d, out);
            // Both calls after each edit keep the compiler from dropping or merging the writes
            // into out.
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        }
    }
    // Items are counted per value, so every benchmark reports values per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void to_chars_loop(benchmark::State& state, int precision) {
    const auto& values = value_mix();
    char out[64];
    for (auto _ : state) {
        for (const double v : values) {
            const auto res =
                std::to_chars(out, out + sizeof out, v, std::chars_format::fixed, precision);
            benchmark::DoNotOptimize(res.ptr);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

// Each edit_fixed benchmark takes a field width and a number of decimals. Its to_chars partner
// takes the same decimals but has no field width.
void BM_edit_fixed_F10_2(benchmark::State& state) {
    edit_fixed_loop(state, 10, 2);
}
void BM_to_chars_fixed_2(benchmark::State& state) {
    to_chars_loop(state, 2);
}
void BM_edit_fixed_F15_3(benchmark::State& state) {
    edit_fixed_loop(state, 15, 3);
}
void BM_to_chars_fixed_3(benchmark::State& state) {
    to_chars_loop(state, 3);
}

void BM_parse_free_real(benchmark::State& state) {
    const auto& texts = text_mix();
    for (auto _ : state) {
        for (const auto& t : texts) {
            double v = 0.0;
            // The status and v are both kept alive, so the whole parse is timed.
            const auto status = recio::parse_free_real(t, v);
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}

void BM_from_chars(benchmark::State& state) {
    const auto& texts = text_mix();
    for (auto _ : state) {
        for (const auto& t : texts) {
            double v = 0.0;
            // The same texts as BM_parse_free_real are parsed in from_chars' default general
            // format, so the two timings compare directly.
            const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
            benchmark::DoNotOptimize(res.ptr);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}

BENCHMARK(BM_edit_fixed_F10_2);
BENCHMARK(BM_to_chars_fixed_2);
BENCHMARK(BM_edit_fixed_F15_3);
BENCHMARK(BM_to_chars_fixed_3);
BENCHMARK(BM_parse_free_real);
BENCHMARK(BM_from_chars);

}  // namespace

BENCHMARK_MAIN();
