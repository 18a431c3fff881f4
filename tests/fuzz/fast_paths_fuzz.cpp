// Fuzz target: the record library's fast paths against the general code they stand in
// for, on the input and on many values derived from it: Fw.d and Iw edits against the
// exact edits, runs of them against the edits one by one, the padded free-field real and
// integer readers against the plain ones. Any difference
// aborts with the input that made it.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recio/channel/text_field.hpp"
#include "recio/format/field_runs.hpp"
#include "recio/number/digit_tables.hpp"
#include "recio/number/number_edit.hpp"
#include "recio/number/number_edit_exact.hpp"
#include "recio/number/number_parse.hpp"
#include "recio/number/number_parse_padded.hpp"

namespace {

// Values derived from one seed: the seed's own bits, flight-like values with few
// decimals, the ties at d decimals and their neighbours.
constexpr int kDerived = 64;

[[noreturn]] void mismatch(const std::string& what, const std::string& fast,
                           const std::string& general) {
    std::fprintf(stderr, "%s: fast path '%s', general '%s'\n", what.c_str(), fast.c_str(),
                 general.c_str());
    std::abort();
}

void compare_fixed(double v, int w, int d) {
    std::string fast(static_cast<std::size_t>(w) + 2, '#');
    std::string exact(static_cast<std::size_t>(w), '#');
    recio::edit_fixed(v, w, d, fast.data() + 1);
    recio::detail::edit_fixed_exact(v, w, d, exact.data());
    if (fast.front() != '#' || fast.back() != '#' || fast.substr(1, exact.size()) != exact) {
        char what[80];
        std::snprintf(what, sizeof what, "F%d.%d of %a", w, d, v);
        mismatch(what, fast, exact);
    }
}

void compare_integer(std::int32_t v, int w) {
    std::string fast(static_cast<std::size_t>(w) + 2, '#');
    std::string general(static_cast<std::size_t>(w), '#');
    recio::edit_integer(v, w, fast.data() + 1);
    recio::detail::edit_integer_general(v, w, general.data());
    if (fast.front() != '#' || fast.back() != '#' || fast.substr(1, general.size()) != general) {
        mismatch("I" + std::to_string(w) + " of " + std::to_string(v), fast, general);
    }
}

// A run of n fields, `gap` columns apart, against the fields edited one by one.
void compare_run(const recio::OutItem* items, std::size_t n, int w, int d, std::size_t gap) {
    const std::size_t pitch = static_cast<std::size_t>(w) + gap;
    std::string run(n * pitch + 2, '#');
    std::string one(n * pitch + 2, '#');
    const bool real = items[0].kind == recio::ItemKind::real;
    const recio::detail::RunEdit edit =
        real ? recio::detail::fixed_run_for(w, d) : recio::detail::integer_run_for(w);
    const std::size_t done = edit(items, n, w, d, pitch, run.data() + 1);
    for (std::size_t k = 0; k < n; ++k) {
        char* field = one.data() + 1 + k * pitch;
        if (real) {
            recio::edit_fixed(items[k].real, w, d, field);
        } else {
            recio::edit_integer(items[k].integer, w, field);
        }
    }
    if (done != n || run != one) {
        char what[80];
        std::snprintf(what, sizeof what, "run of %zu %c%d.%d, %zu apart", n, real ? 'F' : 'I', w, d,
                      gap);
        mismatch(what, run, one);
    }
}

void compare_integer_text(const char* text, std::size_t n) {
    std::string padded(text, n);
    padded.append(recio::kReadAhead, '5');
    const char* b = padded.data();
    const auto fast = recio::parse_free_integer_padded(b, b + n);
    const auto plain = recio::parse_free_integer_at(b, b + n);
    const bool same = fast.status == plain.status && fast.end == plain.end &&
                      (fast.status != recio::ParseStatus::ok || fast.value == plain.value);
    if (!same) mismatch("integer text '" + std::string(text, n) + "'", "", "");
}

void compare_real_text(const char* text, std::size_t n) {
    std::string padded(text, n);
    padded.append(recio::kReadAhead, '5');
    const char* b = padded.data();
    const auto fast = recio::parse_free_real_padded(b, b + n);
    const auto plain = recio::parse_free_real_at(b, b + n);
    const bool same =
        fast.status == plain.status && fast.end == plain.end &&
        (fast.status != recio::ParseStatus::ok ||
         std::bit_cast<std::uint64_t>(fast.value) == std::bit_cast<std::uint64_t>(plain.value));
    if (!same) mismatch("real text '" + std::string(text, n) + "'", "", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    std::uint64_t seed = 0;
    std::memcpy(&seed, data, 8);
    const int w = 1 + data[8] % 20;
    const int d = data[9] % 16;
    compare_fixed(std::bit_cast<double>(seed), w, d);
    compare_integer(static_cast<std::int32_t>(seed), 1 + data[10] % 18);
    std::uint64_t s = seed;
    std::vector<recio::OutItem> reals;
    std::vector<recio::OutItem> integers;
    for (int k = 0; k < kDerived; ++k) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;  // one LCG step
        const double cents = static_cast<double>(static_cast<std::int64_t>(s >> 20) % 2000000000);
        const int places = static_cast<int>(s % 5);
        const double flight = cents / static_cast<double>(recio::detail::kPow10[places]);
        const double tie = (static_cast<double>(s >> 40) + 0.5) / 1000.0;
        compare_fixed(k % 2 == 0 ? flight : -flight, w, k % 4);
        reals.emplace_back(k % 2 == 0 ? flight : -flight);
        integers.emplace_back(static_cast<std::int32_t>(s >> 32) >> (s % 32));
        compare_fixed(tie, w, 3);
        compare_fixed(std::nextafter(tie, 0.0), w, 3);
        compare_integer(static_cast<std::int32_t>(s >> 32) >> (s % 32),
                        1 + static_cast<int>(s % 18));
    }
    const std::size_t gap = data[11] % 3;
    compare_run(reals.data(), reals.size(), w, d, gap);
    compare_run(integers.data(), integers.size(), w, 0, gap);
    compare_real_text(reinterpret_cast<const char*>(data) + 11, size - 11);
    compare_integer_text(reinterpret_cast<const char*>(data) + 11, size - 11);
    return 0;
}
