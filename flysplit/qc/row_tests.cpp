// Vectors pass between this file's inlined helpers only, never across a call that another
// build could make: the compilers' note that their passing changed with AVX does not apply.
#if defined(__clang__)
#if __has_warning("-Wpsabi")
#pragma clang diagnostic ignored "-Wpsabi"
#endif
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "flysplit/qc/row_tests.hpp"

#include <bit>
#include <cstring>
#include <limits>

#include "flysplit/qc/flag_codes.hpp"
#include "flysplit/qc/flat_line.hpp"

namespace flysplit {

using row_lanes::Doubles;
using row_lanes::holds;
using row_lanes::kLanes;
using row_lanes::Words;

namespace {

// The tests' results as Result values (0 unknown, 1 good, 2 suspect, 3 fail) by arithmetic,
// not branches: values of a noisy column pass or fail at random, and four columns are
// taken at once. A comparison of lanes gives all ones where it holds: subtracting it adds 1.

[[gnu::always_inline]] inline Doubles magnitude(Doubles d) {
    constexpr std::uint64_t kNoSign = ~(std::uint64_t{1} << 63);
    return std::bit_cast<Doubles>(std::bit_cast<Words>(d) & kNoSign);
}

//   fail [-10, 10], suspect [-5, 5]: 7 -> 2 (suspect), 11 -> 3 (fail)
[[gnu::always_inline]] inline Words gross_range(Doubles x, const RowTests::Block& b) {
    const Words f = holds(x < b.gross_fail_low) | holds(x > b.gross_fail_high);
    const Words s = holds(x < b.gross_suspect_low) | holds(x > b.gross_suspect_high);
    return 1 - (f | s) - f;
}

// The spike test of value x between its neighbours p and n.
[[gnu::always_inline]] inline Words spike(Doubles p, Doubles x, Doubles n,
                                          const RowTests::Block& b) {
    // Halves first: no overflow for values near the largest double.
    const Doubles d = magnitude(x - (0.5 * p + 0.5 * n));
    const Words f = holds(d > b.spike_fail);
    const Words s = holds(d > b.spike_suspect);
    // NaN (infinities of either sign) is unknown.
    return 0 - holds(d == d) - (f | s) - f;
}

[[gnu::always_inline]] inline Words rate_of_change(Doubles p, Doubles x, Doubles seconds,
                                                   const RowTests::Block& b) {
    const Doubles rate = magnitude(x - p) / seconds;
    // NaN (infinities of one sign) is unknown.
    return 0 - holds(rate == rate) - holds(rate > b.rate_suspect);
}

// How a row stands to the pending row (RowTests::Join) as masks (all ones: so), the same in
// every lane.
struct JoinLanes {
    Words done, joined, rate_ok, flat_ok, timed;
    Doubles seconds;

    explicit JoinLanes(const RowTests::Join& join)
        : done(Words{} + holds(join.ready)),
          joined(Words{} + holds(join.joined)),
          rate_ok(Words{} + holds(join.joined && join.rate_ok)),
          flat_ok(Words{} + holds(join.joined && join.flat_ok && join.timed)),
          timed(Words{} + holds(join.timed)),
          seconds(Doubles{} + join.seconds) {}
};

// Where the processor has AVX2 the loop runs on four columns at once; the default version
// runs on any x86-64, two at a time. ThreadSanitizer cannot run the code that picks one,
// which runs before it starts: its builds take the default.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define FLYSPLIT_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FLYSPLIT_AVX2_CLONES
#endif

// Block b of a row, its cells v and sentinels s; its done codes into `done`. Returns the
// flat-line bits of the columns whose states take their value (only with kFlat).
template <bool kFlat>
[[gnu::always_inline]] inline Words step_block(RowTests::Block& b, const Doubles& v, const Words& s,
                                               std::uint64_t* done, const JoinLanes& j) {
    const Words held = row_lanes::held_mask(s, v);
    // The pending row, completed by its spike test.
    const Words evaluated = b.held & b.before_held & j.joined & held;
    const Words spiked = spike(b.before, b.value, v, b);
    const Words completed =
        (b.code | ((spiked << code_shift(QcTest::spike)) & b.spike_mask & evaluated)) & j.done;
    std::memcpy(done, &completed, sizeof completed);
    // This row begun.
    const Words before_held = j.joined & b.held;
    const Doubles p = b.value;
    b.before_held = before_held;
    b.before = p;
    b.held = held;
    b.value = v;
    Words tests = ((gross_range(v, b) << code_shift(QcTest::gross_range)) & b.gross_mask) |
                  ((rate_of_change(p, v, j.seconds, b) << code_shift(QcTest::rate_of_change)) &
                   b.rate_mask & before_held & j.rate_ok);
    Words taking{};
    if constexpr (kFlat) {
        tests |= b.flat_good & j.timed;
        const Words near = ~holds(magnitude(v - p) > flat_reach_of(b.flat_reach, magnitude(p)));
        taking = held & before_held & j.flat_ok & b.flat_bit & near;
    }
    b.code = (tests & held) | (row_lanes::empty_code(s) & ~held);
    return taking;
}

[[gnu::always_inline]] inline std::uint64_t or_lanes(Words w) {
    return w[0] | w[1] | w[2] | w[3];
}

// Every block of a row of n columns; the flat line's bits into `taking`, a word for each 64
// columns (16 blocks). The last block's cells past the row are empty.
template <bool kFlat>
[[gnu::always_inline]] inline void step_blocks(RowTests::Block* blocks, std::size_t n,
                                               const double* x, const std::uint64_t* sentinel,
                                               std::uint64_t* done, const RowTests::Join& join,
                                               std::uint64_t* taking) {
    constexpr std::size_t kBlocksAWord = 64 / kLanes;
    const JoinLanes j(join);  // local: a store into a block cannot change it
    const std::size_t whole = n / kLanes;
    Words word{};
    for (std::size_t b = 0; b < whole; ++b) {
        Doubles v;
        Words s;
        std::memcpy(&v, x + kLanes * b, sizeof v);
        std::memcpy(&s, sentinel + kLanes * b, sizeof s);
        word |= step_block<kFlat>(blocks[b], v, s, done + kLanes * b, j);
        if (kFlat && b % kBlocksAWord == kBlocksAWord - 1) {
            taking[b / kBlocksAWord] = or_lanes(word);
            word = Words{};
        }
    }
    const std::size_t first = whole * kLanes;
    if (first < n) {
        Doubles v = std::numeric_limits<double>::quiet_NaN() - Doubles{};
        Words s{};
        for (std::size_t i = 0; i < n - first; ++i) {
            v[i] = x[first + i];
            s[i] = sentinel[first + i];
        }
        word |= step_block<kFlat>(blocks[whole], v, s, done + first, j);
    }
    if (kFlat && n % 64 != 0) taking[n / 64] = or_lanes(word);
}

FLYSPLIT_AVX2_CLONES void step_columns(RowTests::Block* blocks, std::size_t n, const double* x,
                                       const std::uint64_t* sentinel, std::uint64_t* done,
                                       const RowTests::Join& join, std::uint64_t* taking) {
    step_blocks<true>(blocks, n, x, sentinel, done, join, taking);
}
FLYSPLIT_AVX2_CLONES void step_columns_without_flat(RowTests::Block* blocks, std::size_t n,
                                                    const double* x, const std::uint64_t* sentinel,
                                                    std::uint64_t* done,
                                                    const RowTests::Join& join) {
    step_blocks<false>(blocks, n, x, sentinel, done, join, nullptr);
}

}  // namespace

void RowTests::add(const Settings& s) {
    const std::size_t k = columns_++;
    if (lane(k) == 0) {
        // Lanes past the last column: no value, no test.
        Block& fresh = blocks_.emplace_back();
        std::memset(&fresh, 0, sizeof fresh);
        fresh.code = Words{} + kMissingCode;
    }
    Block& b = blocks_.back();
    const std::size_t i = lane(k);
    b.gross_fail_low[i] = s.gross_fail_low;
    b.gross_fail_high[i] = s.gross_fail_high;
    b.gross_suspect_low[i] = s.gross_suspect_low;
    b.gross_suspect_high[i] = s.gross_suspect_high;
    b.spike_suspect[i] = s.spike_suspect;
    b.spike_fail[i] = s.spike_fail;
    b.rate_suspect[i] = s.rate_suspect;
    b.flat_reach[i] = s.flat_reach;
    b.gross_mask[i] = s.gross_mask;
    b.spike_mask[i] = s.spike_mask;
    b.rate_mask[i] = s.rate_mask;
    b.flat_good[i] = s.flat_good;
    b.flat_bit[i] = s.flat_steps & (std::uint64_t{1} << (k % 64));
    taking_.resize((columns_ + 63) / 64);
    any_test_ = any_test_ || (s.gross_mask | s.spike_mask | s.rate_mask | s.flat_good) != 0;
    any_flat_ = any_flat_ || s.flat_good != 0;
}

void RowTests::step(Cells row, std::uint64_t* done, Join join) {
    if (any_flat_) {
        step_columns(blocks_.data(), columns_, row.x, row.sentinel, done, join, taking_.data());
    } else {
        step_columns_without_flat(blocks_.data(), columns_, row.x, row.sentinel, done, join);
    }
}

void RowTests::pending_codes(std::uint64_t* out) const {
    for (std::size_t k = 0; k < columns_; ++k) out[k] = block(k).code[lane(k)];
}

}  // namespace flysplit
