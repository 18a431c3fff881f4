#include "flysplit/qc/row_tests.hpp"

#include <algorithm>
#include <cmath>

#include "flysplit/qc/flag_codes.hpp"
#include "flysplit/qc/flat_line.hpp"

namespace flysplit {

namespace {

// The tests' results as Result values (0 unknown, 1 good, 2 suspect, 3 fail) by arithmetic,
// not branches: values of a noisy column pass or fail at random, and several columns are
// taken at once.

//   fail [-10, 10], suspect [-5, 5]: 7 -> 2 (suspect), 11 -> 3 (fail)
std::uint64_t gross_range(double x, double fail_low, double fail_high, double suspect_low,
                          double suspect_high) {
    const auto f = static_cast<std::uint64_t>((x < fail_low) | (x > fail_high));
    const auto s = static_cast<std::uint64_t>((x < suspect_low) | (x > suspect_high));
    return 1 + (f | s) + f;
}

// The spike test of value x between its neighbours p and n.
std::uint64_t spike(double p, double x, double n, double suspect, double fail) {
    // Halves first: no overflow for values near the largest double.
    const double d = std::fabs(x - (0.5 * p + 0.5 * n));
    const auto f = static_cast<std::uint64_t>(d > fail);
    const auto s = static_cast<std::uint64_t>(d > suspect);
    // NaN (infinities of either sign) is unknown.
    return static_cast<std::uint64_t>(d == d) + (f | s) + f;
}

std::uint64_t rate_of_change(double p, double x, double seconds, double suspect) {
    const double rate = std::fabs(x - p) / seconds;
    // NaN (infinities of one sign) is unknown.
    return static_cast<std::uint64_t>(rate == rate) + static_cast<std::uint64_t>(rate > suspect);
}

constexpr std::uint64_t mask(bool b) {
    return 0 - static_cast<std::uint64_t>(b);
}

}  // namespace

void RowTests::add(const Settings& s) {
    gross_fail_low_.push_back(s.gross_fail_low);
    gross_fail_high_.push_back(s.gross_fail_high);
    gross_suspect_low_.push_back(s.gross_suspect_low);
    gross_suspect_high_.push_back(s.gross_suspect_high);
    spike_suspect_.push_back(s.spike_suspect);
    spike_fail_.push_back(s.spike_fail);
    rate_suspect_.push_back(s.rate_suspect);
    flat_reach_.push_back(s.flat_reach);
    gross_mask_.push_back(s.gross_mask);
    spike_mask_.push_back(s.spike_mask);
    rate_mask_.push_back(s.rate_mask);
    flat_good_.push_back(s.flat_good);
    flat_steps_.push_back(s.flat_steps);
    any_test_ = any_test_ || (s.gross_mask | s.spike_mask | s.rate_mask | s.flat_good) != 0;
    any_flat_ = any_flat_ || s.flat_good != 0;
    value_.push_back(0.0);
    before_.push_back(0.0);
    held_.push_back(0);
    before_held_.push_back(0);
    code_.push_back(kMissingCode);
    flat_step_.push_back(0);
    columns_ = Columns{gross_fail_low_.data(),
                       gross_fail_high_.data(),
                       gross_suspect_low_.data(),
                       gross_suspect_high_.data(),
                       spike_suspect_.data(),
                       spike_fail_.data(),
                       rate_suspect_.data(),
                       flat_reach_.data(),
                       gross_mask_.data(),
                       spike_mask_.data(),
                       rate_mask_.data(),
                       flat_good_.data(),
                       flat_steps_.data(),
                       value_.data(),
                       before_.data(),
                       held_.data(),
                       before_held_.data(),
                       code_.data(),
                       flat_step_.data()};
}

namespace {

// A row's masks (all ones: so).
struct JoinMasks {
    std::uint64_t done, joined, rate_ok, flat_ok, timed;
    double seconds;
};

// Where the processor has AVX2 the loop runs on four columns at once; the default version
// runs on any x86-64. ThreadSanitizer cannot run the code that picks one, which runs before
// it starts: its builds take the default.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define FLYSPLIT_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FLYSPLIT_AVX2_CLONES
#endif

// Column k of a row, without a branch; the flat line's first look only with kFlat.
template <bool kFlat>
[[gnu::always_inline]] inline void step_column(const RowTests::Columns& c, std::size_t k,
                                               const double* __restrict x,
                                               const std::uint64_t* __restrict sentinel,
                                               std::uint64_t* __restrict done, const JoinMasks& j) {
    const double v = x[k];
    const std::uint64_t held = RowTests::held_mask(sentinel[k], v);
    // The pending row, completed by its spike test.
    const std::uint64_t evaluated = c.held[k] & c.before_held[k] & j.joined & held;
    const std::uint64_t spiked =
        spike(c.before[k], c.value[k], v, c.spike_suspect[k], c.spike_fail[k]);
    done[k] = (c.code[k] | ((spiked << code_shift(QcTest::spike)) & c.spike_mask[k] & evaluated)) &
              j.done;
    // This row begun.
    const std::uint64_t before_held = j.joined & c.held[k];
    const double p = c.value[k];
    c.before_held[k] = before_held;
    c.before[k] = p;
    c.held[k] = held;
    c.value[k] = v;
    const std::uint64_t gross = gross_range(v, c.gross_fail_low[k], c.gross_fail_high[k],
                                            c.gross_suspect_low[k], c.gross_suspect_high[k]);
    const std::uint64_t rated = rate_of_change(p, v, j.seconds, c.rate_suspect[k]);
    std::uint64_t tests =
        ((gross << code_shift(QcTest::gross_range)) & c.gross_mask[k]) |
        ((rated << code_shift(QcTest::rate_of_change)) & c.rate_mask[k] & before_held & j.rate_ok);
    if constexpr (kFlat) {
        tests |= c.flat_good[k] & j.timed;
        const std::uint64_t near = mask(!(std::fabs(v - p) > flat_reach_of(c.flat_reach[k], p)));
        c.flat_step[k] = held & before_held & j.flat_ok & c.flat_steps[k] & near;
    }
    c.code[k] = (tests & held) | (empty_code(sentinel[k]) & ~held);
}

// One loop over the columns, with the flat line's first look and without.
FLYSPLIT_AVX2_CLONES void step_columns(RowTests::Columns c, std::size_t n,
                                       const double* __restrict x,
                                       const std::uint64_t* __restrict sentinel,
                                       std::uint64_t* __restrict done, JoinMasks j) {
    for (std::size_t k = 0; k < n; ++k) step_column<true>(c, k, x, sentinel, done, j);
}
FLYSPLIT_AVX2_CLONES void step_columns_without_flat(RowTests::Columns c, std::size_t n,
                                                    const double* __restrict x,
                                                    const std::uint64_t* __restrict sentinel,
                                                    std::uint64_t* __restrict done, JoinMasks j) {
    for (std::size_t k = 0; k < n; ++k) step_column<false>(c, k, x, sentinel, done, j);
}

}  // namespace

void RowTests::step(Cells row, std::uint64_t* done, Join join) {
    const bool joined = join.joined;
    const JoinMasks j{.done = mask(join.ready),
                      .joined = mask(joined),
                      .rate_ok = mask(joined && join.rate_ok),
                      .flat_ok = mask(joined && join.flat_ok && join.timed),
                      .timed = mask(join.timed),
                      .seconds = join.seconds};
    if (any_flat_) {
        step_columns(columns_, value_.size(), row.x, row.sentinel, done, j);
    } else {
        step_columns_without_flat(columns_, value_.size(), row.x, row.sentinel, done, j);
    }
}

namespace {

// 64 steps (all ones or zero) or fewer as the bits of a word. Each step's bit is its own,
// kept by a mask; eight at a time, so that the masks are constants.
FLYSPLIT_AVX2_CLONES std::uint64_t step_bits(const std::uint64_t* __restrict step,
                                             std::size_t count) {
    std::uint64_t bits = 0;
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        const std::uint64_t* const s = step + j;
        const std::uint64_t eight = (s[0] & 1) | (s[1] & 2) | (s[2] & 4) | (s[3] & 8) |
                                    (s[4] & 16) | (s[5] & 32) | (s[6] & 64) | (s[7] & 128);
        bits |= eight << j;
    }
    for (; j < count; ++j) bits |= step[j] & (std::uint64_t{1} << j);
    return bits;
}

}  // namespace

void RowTests::flat_taking(std::uint64_t* words) const {
    const std::size_t n = flat_step_.size();
    for (std::size_t first = 0; first < n; first += 64) {
        words[first / 64] =
            step_bits(flat_step_.data() + first, std::min<std::size_t>(64, n - first));
    }
}

}  // namespace flysplit
