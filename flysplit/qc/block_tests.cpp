// Vectors pass between this file's inlined helpers only, never across a call that another
// build could make: the compilers' note that their passing changed with AVX does not apply.
#if defined(__clang__)
#if __has_warning("-Wpsabi")
#pragma clang diagnostic ignored "-Wpsabi"
#endif
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "flysplit/qc/block_tests.hpp"

#include <algorithm>
#include <cstring>

#include "flysplit/qc/flat_line.hpp"

namespace flysplit {

namespace {

// Four lanes of doubles, and of 64-bit masks and codes (GCC's and Clang's vector types).
using Doubles = double __attribute__((vector_size(32)));
using Words = std::uint64_t __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 4;

// All ones where a comparison of lanes holds (it gives all ones already).
template <class Compared>
[[gnu::always_inline]] inline Words holds(Compared lanes) {
    return std::bit_cast<Words>(lanes);
}
// A cell's rules (block_cell()), without a branch: all ones when it holds a value, else zero;
[[gnu::always_inline]] inline Words held_mask(Doubles x) {
    return holds(x == x);
}
// and the code of a cell without a value: missing, or over range.
static_assert(kOverRangeCode == kMissingCode + 1);
[[gnu::always_inline]] inline Words empty_code(Doubles x) {
    return kMissingCode - holds(std::bit_cast<Words>(x) == kOverRangeBits);
}

// The tests' results as Result values (0 unknown, 1 good, 2 suspect, 3 fail) by arithmetic,
// not branches: values of a noisy column pass or fail at random, and four columns are taken at
// once. A comparison of lanes gives all ones where it holds: subtracting it adds 1.

// Four columns' settings, a lane each.
struct Lanes {
    Doubles gross_fail_low{}, gross_fail_high{}, gross_suspect_low{}, gross_suspect_high{},
        spike_suspect{}, spike_fail{}, rate_suspect{}, reach_base{}, reach_slope{};
    Words gross_mask{}, spike_mask{}, rate_mask{}, flat_good{}, flat_steps{};

    explicit Lanes(const ColumnSettings* s) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            gross_fail_low[k] = s[k].gross_fail_low;
            gross_fail_high[k] = s[k].gross_fail_high;
            gross_suspect_low[k] = s[k].gross_suspect_low;
            gross_suspect_high[k] = s[k].gross_suspect_high;
            spike_suspect[k] = s[k].spike_suspect;
            spike_fail[k] = s[k].spike_fail;
            rate_suspect[k] = s[k].rate_suspect;
            const FlatReach reach = flat_reach_of(s[k].flat_reach);
            reach_base[k] = reach.base;
            reach_slope[k] = reach.slope;
            gross_mask[k] = s[k].gross_mask;
            spike_mask[k] = s[k].spike_mask;
            rate_mask[k] = s[k].rate_mask;
            flat_good[k] = s[k].flat_good;
            flat_steps[k] = s[k].flat_steps ? ~std::uint64_t{0} : 0;
        }
    }
};

[[gnu::always_inline]] inline Doubles magnitude(Doubles d) {
    constexpr std::uint64_t kNoSign = ~(std::uint64_t{1} << 63);
    return std::bit_cast<Doubles>(std::bit_cast<Words>(d) & kNoSign);
}

//   fail [-10, 10], suspect [-5, 5]: 7 -> 2 (suspect), 11 -> 3 (fail)
[[gnu::always_inline]] inline Words gross_range(Doubles x, const Lanes& s) {
    const Words f = holds(x < s.gross_fail_low) | holds(x > s.gross_fail_high);
    const Words u = holds(x < s.gross_suspect_low) | holds(x > s.gross_suspect_high);
    return 1 - (f | u) - f;
}

// The spike test of value x between its neighbours p and n.
[[gnu::always_inline]] inline Words spike(Doubles p, Doubles x, Doubles n, const Lanes& s) {
    // Halves first: no overflow for values near the largest double.
    const Doubles d = magnitude(x - (0.5 * p + 0.5 * n));
    const Words f = holds(d > s.spike_fail);
    const Words u = holds(d > s.spike_suspect);
    // NaN (infinities of either sign) is unknown.
    return 0 - holds(d == d) - (f | u) - f;
}

// The rate of change, given the change |x - p|.
[[gnu::always_inline]] inline Words rate_of_change(Doubles change, Doubles seconds,
                                                   const Lanes& s) {
    const Doubles rate = change / seconds;
    // NaN (infinities of one sign) is unknown.
    return 0 - holds(rate == rate) - holds(rate > s.rate_suspect);
}

// x in every lane (Doubles{} + x would add 0.0: not x for -0.0).
[[gnu::always_inline]] inline Doubles splat(double x) {
    return Doubles{x, x, x, x};
}

[[gnu::always_inline]] inline Doubles doubles_at(const double* p) {
    Doubles v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A group's rows one after another, its settings in registers. Each row reads the cells of
// the rows before and after it again: carried from row to row, they would leave too few
// registers for the settings.
template <bool kTests, bool kFlat>
[[gnu::always_inline]] inline void test_rows(const ColumnSettings* settings, const BlockRows& r,
                                             const double* x, std::size_t stride, std::size_t m,
                                             std::uint64_t* codes, std::uint64_t* taking_out) {
    const Lanes s(settings);
    Words taking{};
    Words bit = Words{} + 1;  // row i's flat-line bit, i - 1
    for (std::size_t i = 1; i <= m; ++i) {
        const Doubles v = doubles_at(x + i * stride);
        const Words held = held_mask(v);
        Words tests{};
        if constexpr (kTests) {
            const Doubles p = doubles_at(x + (i - 1) * stride);
            const Doubles n = doubles_at(x + (i + 1) * stride);
            const Words before_held = (Words{} + r.joined[i]) & held_mask(p);
            const Words evaluated = before_held & (Words{} + r.joined[i + 1]) & held_mask(n);
            const Doubles change = magnitude(v - p);
            tests = ((gross_range(v, s) << code_shift(QcTest::gross_range)) & s.gross_mask) |
                    ((spike(p, v, n, s) << code_shift(QcTest::spike)) & s.spike_mask & evaluated) |
                    ((rate_of_change(change, splat(r.seconds[i]), s)
                      << code_shift(QcTest::rate_of_change)) &
                     s.rate_mask & before_held & (Words{} + r.rate_ok[i])) |
                    (s.flat_good & (Words{} + r.timed[i]));
            if constexpr (kFlat) {
                const Words near = ~holds(change > s.reach_base + s.reach_slope * magnitude(p));
                taking |= held & before_held & (Words{} + r.flat_ok[i]) & near & bit;
                bit <<= 1;
            }
        }
        const Words code = (tests & held) | (empty_code(v) & ~held);
        std::memcpy(codes + i * stride, &code, sizeof code);
    }
    if constexpr (kFlat) {
        taking &= s.flat_steps;
        std::memcpy(taking_out, &taking, sizeof taking);
    }
}

// Where the processor has AVX2 the loop runs on four columns at once; the default version
// runs on any x86-64, two at a time. ThreadSanitizer cannot run the code that picks one,
// which runs before it starts: its builds take the default.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define FLYSPLIT_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FLYSPLIT_AVX2_CLONES
#endif

FLYSPLIT_AVX2_CLONES void test_with_flat(const ColumnSettings* s, const BlockRows& r,
                                         const double* x, std::size_t stride, std::size_t m,
                                         std::uint64_t* codes, std::uint64_t* taking) {
    test_rows<true, true>(s, r, x, stride, m, codes, taking);
}
FLYSPLIT_AVX2_CLONES void test_without_flat(const ColumnSettings* s, const BlockRows& r,
                                            const double* x, std::size_t stride, std::size_t m,
                                            std::uint64_t* codes, std::uint64_t* taking) {
    test_rows<true, false>(s, r, x, stride, m, codes, taking);
}
FLYSPLIT_AVX2_CLONES void codes_alone(const ColumnSettings* s, const BlockRows& r, const double* x,
                                      std::size_t stride, std::size_t m, std::uint64_t* codes,
                                      std::uint64_t* taking) {
    test_rows<false, false>(s, r, x, stride, m, codes, taking);
}

// Cells as take_cells() takes them, four at a time.
[[gnu::always_inline]] inline void copy_cells_of(double* out, const double* cells, std::size_t n) {
    std::size_t k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        const Doubles v = doubles_at(cells + k);
        const Words held = held_mask(v);
        const Words cell =
            (std::bit_cast<Words>(v) & held) | (std::bit_cast<Words>(splat(kEmptyCell)) & ~held);
        std::memcpy(out + k, &cell, sizeof cell);
    }
    for (; k < n; ++k) out[k] = block_cell(cells[k], 0);
}

FLYSPLIT_AVX2_CLONES void copy_cells(double* out, const double* cells, std::size_t n) {
    copy_cells_of(out, cells, n);
}

}  // namespace

void take_cells(double* out, const double* cells, std::size_t n) {
    copy_cells(out, cells, n);
}

void test_group(const ColumnSettings* s, const BlockRows& rows, const double* x, std::size_t stride,
                std::size_t m, std::uint64_t* codes, std::uint64_t* taking) {
    bool tests = false, flat = false;
    for (std::size_t k = 0; k < kLanes; ++k) {
        tests = tests || s[k].any_test();
        flat = flat || s[k].flat_steps;
    }
    std::fill_n(taking, kLanes, 0);
    if (!tests) {
        codes_alone(s, rows, x, stride, m, codes, taking);
    } else if (flat) {
        test_with_flat(s, rows, x, stride, m, codes, taking);
    } else {
        test_without_flat(s, rows, x, stride, m, codes, taking);
    }
}

}  // namespace flysplit
