// Fuzz target: the record library's fast paths against the general code they stand in
// for, on the input and on many values derived from it: Fw.d and Iw edits against the
// exact edits, runs of them against the edits one by one, the padded free-field real and
// integer readers against the plain ones, free-field reads of padded records and of
// records read more than once against reads of the text, planned writes that repeat the
// head of the record before against writes that walk the format, and lines read by a lone
// A descriptor against the format cursor. Any difference aborts with the input that made it.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recio/channel/channel.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/format/field_runs.hpp"
#include "recio/format/format.hpp"
#include "recio/format/format_write_walk.hpp"
#include "recio/free/free_field.hpp"
#include "recio/free/free_record.hpp"
#include "recio/number/digit_tables.hpp"
#include "recio/number/number_edit.hpp"
#include "recio/number/number_edit_exact.hpp"
#include "recio/number/number_parse.hpp"
#include "recio/number/number_parse_padded.hpp"
#include "recio/run/stop_testing.hpp"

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

bool same_value(std::int32_t a, std::int32_t b) {
    return a == b;
}
bool same_value(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A padded read of the n characters at `text` against the plain read of them.
template <typename Fast, typename Plain>
void compare_text(const char* what, Fast fast_read, Plain plain_read, const char* text,
                  std::size_t n) {
    std::string padded(text, n);
    padded.append(recio::kReadAhead, '5');
    const char* b = padded.data();
    const auto fast = fast_read(b, b + n);
    const auto plain = plain_read(b, b + n);
    const bool same =
        fast.status == plain.status && fast.end == plain.end &&
        (fast.status != recio::ParseStatus::ok || same_value(fast.value, plain.value));
    if (!same) mismatch(std::string(what) + " text '" + std::string(text, n) + "'", "", "");
}

void compare_integer_text(const char* text, std::size_t n) {
    compare_text("integer", recio::parse_free_integer_padded, recio::parse_free_integer_at, text,
                 n);
}

void compare_real_text(const char* text, std::size_t n) {
    compare_text("real", recio::parse_free_real_padded, recio::parse_free_real_at, text, n);
}

// The storage of one free-field read's items, of the kinds `kinds` names ('i', 'r', 't'),
// with the same values before every read, and the read's outcome.
class Targets {
  public:
    static constexpr std::size_t kMax = 9;
    explicit Targets(std::string_view kinds) {
        ints_.fill(-77);
        reals_.fill(-7.5);
        std::memset(texts_, 'o', sizeof texts_);
        for (std::size_t k = 0; k < kinds.size() && k < kMax; ++k) {
            if (kinds[k] == 'i') {
                items_.emplace_back(ints_[k]);
            } else if (kinds[k] == 'r') {
                items_.emplace_back(reals_[k]);
            } else {
                items_.emplace_back(texts_[k], sizeof texts_[k]);
            }
        }
    }
    Targets(const Targets&) = delete;
    Targets& operator=(const Targets&) = delete;

    const std::vector<recio::InItem>& items() const { return items_; }
    recio::Outcome outcome = recio::Outcome::done;

    bool same(const Targets& o) const {
        return outcome == o.outcome && ints_ == o.ints_ &&
               std::memcmp(reals_.data(), o.reals_.data(), sizeof(double) * kMax) == 0 &&
               std::memcmp(texts_, o.texts_, sizeof texts_) == 0;
    }
    std::string shown() const {
        std::string s = std::to_string(static_cast<int>(outcome)) + ":";
        for (std::size_t k = 0; k < kMax; ++k) {
            s += " " + std::to_string(ints_[k]) + "/" + std::to_string(reals_[k]) + "/" +
                 std::string(texts_[k], sizeof texts_[k]);
        }
        return s;
    }

  private:
    std::array<std::int32_t, kMax> ints_{};
    std::array<double, kMax> reals_{};
    char texts_[kMax][4] = {};
    std::vector<recio::InItem> items_;
};

// Item kinds from the bits of `seed`: up to 9 items, numbers mostly.
std::string kinds_of(std::uint64_t seed) {
    std::string kinds;
    const auto n = static_cast<std::size_t>(seed % 10);
    for (std::size_t k = 0; k < n; ++k) kinds += "iirrrrrt"[(seed >> (4 + 3 * k)) % 8];
    return kinds;
}

void expect_same(const Targets& fast, std::string_view record, std::string_view kinds,
                 const char* what) {
    Targets plain(kinds);
    plain.outcome = recio::FREE_READ(record, plain.items(), recio::kEndErrBranches);
    if (!fast.same(plain)) {
        mismatch(std::string(what) + " of '" + std::string(record) + "' for " + std::string(kinds),
                 fast.shown(), plain.shown());
    }
}

// The record read as a padded text, and by three reads of one FreeRecord, against plain
// reads of the text.
void compare_free_reads(std::string_view record, std::uint64_t seed) {
    std::string padded(record);
    padded.append(recio::kReadAhead, static_cast<char>('0' + seed % 10));
    const recio::PaddedText text{std::string_view(padded.data(), record.size())};
    const std::string kinds = kinds_of(seed);
    Targets once(kinds);
    once.outcome = recio::FREE_READ(text, once.items(), recio::kEndErrBranches);
    expect_same(once, record, kinds, "padded read");
    recio::FreeRecord r(text);
    for (int read = 0; read < 3; ++read) {
        const std::string k = read == 0 ? kinds.substr(0, 1) : kinds_of(seed >> (16 * read));
        Targets t(k);
        t.outcome = recio::FREE_READ(r, t.items(), recio::kEndErrBranches);
        expect_same(t, record, k, "read of a FreeRecord");
    }
}

constexpr int kPlannedUnit = 61;
constexpr int kWalkedUnit = 62;
std::filesystem::path scratch;  // a folder of this process's own

// What the statements of `write` leave in a file on `unit` (records of 80 columns), and
// the code of the error stop that ended them.
template <class Write>
std::string written(int unit, Write write) {
    const std::filesystem::path path = scratch / ("out" + std::to_string(unit));
    recio::OpenAttrs attrs;
    attrs.record_length = 80;
    recio::OPEN_CHANNEL(unit, path.string(), attrs);
    std::string code;
    try {
        write(unit);
    } catch (const recio::ErrorStopped& e) {
        code = e.code;
    }
    recio::CLOSE_CHANNEL(unit);
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return code + "|" + bytes;
}

// Records whose heads repeat, or change in one item, written by plan and by walking.
void compare_heads(std::uint64_t seed) {
    static const recio::Format formats[] = {
        recio::Format("(F10.1,2X,I3,2X,I2,2X,I2,2X,F5.2,(4F10.2,1X))"),
        recio::Format("(F8.1,2X,I2,2X,I2,2X,F5.2,1X,(20(I1,1X)))"),
        recio::Format("('t',F6.2,I3,2X,(2F9.3))"),
        recio::Format("(I2,I2,I2,I2,I2,I2,I2,I2,I2,F7.1)"), recio::Format("(F30.3,F30.3,F30.3)")};
    const recio::Format& f = formats[seed % std::size(formats)];
    std::uint64_t s = seed;
    std::vector<std::vector<recio::OutItem>> records;
    std::vector<recio::OutItem> items;
    for (int r = 0; r < 6; ++r) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        if (items.empty() || s % 5 == 0) {
            items.clear();
            for (std::size_t k = 0; k < (s >> 8) % 14; ++k) {
                const std::uint64_t b = s >> (k % 48);
                if (b % 4 == 0) {
                    items.emplace_back(static_cast<std::int32_t>(b % 300) - 20);
                } else {
                    items.emplace_back(
                        static_cast<double>(static_cast<std::int64_t>(b % 2000003) - 1000000) /
                        64.0);
                }
            }
        } else if (s % 3 == 0) {
            const std::uint64_t b = s >> 20;
            items[b % items.size()] = b % 2 == 0
                                          ? recio::OutItem(static_cast<std::int32_t>(b % 99))
                                          : recio::OutItem(static_cast<double>(b % 9999) / 8.0);
        }
        records.push_back(items);
    }
    const std::string planned = written(kPlannedUnit, [&](int unit) {
        for (const auto& r : records) recio::FORMAT_WRITE(unit, f, r);
    });
    const std::string walked = written(kWalkedUnit, [&](int unit) {
        for (const auto& r : records) recio::detail::format_write_walking(unit, f, r);
    });
    if (planned != walked) mismatch("records with repeated heads", planned, walked);
}

// The input's bytes as a file of lines, read by "(A)" and by "((A))".
void compare_line_reads(std::string_view bytes, std::size_t width) {
    const std::filesystem::path path = scratch / "lines";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string seen[2];
    const char* formats[] = {"(A)", "((A))"};
    for (int k = 0; k < 2; ++k) {
        recio::OpenAttrs attrs;
        attrs.status = "old";
        attrs.record_length = 24;
        recio::OPEN_CHANNEL(kPlannedUnit, path.string(), attrs);
        const recio::Format f(formats[k]);
        recio::TextField field(width);
        for (int line = 0; line < 64; ++line) {
            const recio::Outcome o =
                recio::FORMAT_READ(kPlannedUnit, f, {field}, recio::kEndErrBranches);
            seen[k] += std::to_string(static_cast<int>(o)) + "[" + std::string(field.view()) + "]";
            if (o == recio::Outcome::end) break;
        }
        recio::CLOSE_CHANNEL(kPlannedUnit);
    }
    if (seen[0] != seen[1]) mismatch("lines read by (A)", seen[0], seen[1]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    recio::intercept_error_stops();
    std::string name = (std::filesystem::temp_directory_path() / "fast_paths_fuzz.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    scratch = name;
    return 0;
}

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
    const std::string_view rest(reinterpret_cast<const char*>(data) + 11, size - 11);
    compare_free_reads(rest.substr(0, 96), seed);
    // The checks through files, slower, on some inputs.
    if (seed % 4 == 0) compare_heads(seed >> 2);
    if (seed % 16 == 1) compare_line_reads(rest.substr(0, 256), 1 + data[10] % 30);
    return 0;
}
