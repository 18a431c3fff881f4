// Run edits: one loop over the items of a run, the field's edit inlined, and for the
// common Fw.d fields w and d fixed at compile time.
#include "recio/format/field_runs.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "recio/number/number_edit.hpp"
#include "recio/number/number_edit_fast.hpp"

namespace recio::detail {

namespace {

template <int kW, int kD>
std::size_t fixed_run_wd(const OutItem* items, std::size_t n, int /*w*/, int /*d*/,
                         std::size_t pitch, char* out) {
    for (std::size_t k = 0; k < n; ++k) {
        if (items[k].kind != ItemKind::real) return k;
        edit_fixed_field<kW, kD>(items[k].real, out + k * pitch);
    }
    return n;
}

std::size_t fixed_run(const OutItem* items, std::size_t n, int w, int d, std::size_t pitch,
                      char* out) {
    const FixedEdit edit = fixed_edit_for(w, d);
    for (std::size_t k = 0; k < n; ++k) {
        if (items[k].kind != ItemKind::real) return k;
        edit(items[k].real, w, d, out + k * pitch);
    }
    return n;
}

// The Fw.d runs with w and d fixed, by w - 1 and d, for the widths the fast paths take.
constexpr int kTableDecimals = 4;
template <std::size_t... kI>
constexpr std::array<RunEdit, sizeof...(kI)> fixed_run_table(std::index_sequence<kI...>) {
    return {fixed_run_wd<static_cast<int>(kI / kTableDecimals) + 1,
                         static_cast<int>(kI % kTableDecimals)>...};
}
constexpr auto kFixedRuns =
    fixed_run_table(std::make_index_sequence<kFastWidth * kTableDecimals>());

// Iw with w fixed: one to three digits, as in status bits, clock times and days of the
// year, written in place.
template <int kW>
std::size_t integer_run_w(const OutItem* items, std::size_t n, int /*w*/, int /*d*/,
                          std::size_t pitch, char* out) {
    for (std::size_t k = 0; k < n; ++k) {
        if (items[k].kind != ItemKind::integer) return k;
        const auto v = static_cast<std::uint32_t>(items[k].integer);
        char* field = out + k * pitch;
        if (v < 10) {
            if constexpr (kW > 1) std::memset(field, ' ', kW - 1);
            field[kW - 1] = static_cast<char>('0' + v);
            continue;
        }
        if constexpr (kW >= 2) {
            if (v < 100) {
                std::memset(field, ' ', kW - 2);
                std::memcpy(field + kW - 2, kDigitPairs + 2 * v, 2);
                continue;
            }
        }
        if constexpr (kW >= 3) {
            if (v < 1000) {
                const std::uint32_t high = v / 100;
                std::memset(field, ' ', kW - 3);
                field[kW - 3] = static_cast<char>('0' + high);
                std::memcpy(field + kW - 2, kDigitPairs + 2 * (v - high * 100), 2);
                continue;
            }
        }
        edit_integer(items[k].integer, kW, field);
    }
    return n;
}

std::size_t integer_run(const OutItem* items, std::size_t n, int w, int /*d*/, std::size_t pitch,
                        char* out) {
    for (std::size_t k = 0; k < n; ++k) {
        if (items[k].kind != ItemKind::integer) return k;
        edit_integer(items[k].integer, w, out + k * pitch);
    }
    return n;
}

// The Iw runs with w fixed, by w - 1.
constexpr int kFixedIntegerWidths = 8;
template <std::size_t... kI>
constexpr std::array<RunEdit, sizeof...(kI)> integer_run_table(std::index_sequence<kI...>) {
    return {integer_run_w<static_cast<int>(kI) + 1>...};
}
constexpr auto kIntegerRuns = integer_run_table(std::make_index_sequence<kFixedIntegerWidths>());

std::size_t text_run_edit(const OutItem* items, std::size_t n, int w, int /*d*/, std::size_t pitch,
                          char* out) {
    for (std::size_t k = 0; k < n; ++k) {
        if (items[k].kind != ItemKind::text) return k;
        edit_text(items[k].text, static_cast<std::size_t>(w), out + k * pitch);
    }
    return n;
}

}  // namespace

void edit_text(std::string_view text, std::size_t w, char* out) {
    const std::size_t len = text.size();
    if (w > len) {
        std::memset(out, ' ', w - len);
        std::memcpy(out + (w - len), text.data(), len);
    } else {
        std::memcpy(out, text.data(), w);
    }
}

RunEdit fixed_run_for(int w, int d) {
    if (w > kFastWidth || d >= kTableDecimals) return fixed_run;
    return kFixedRuns[static_cast<std::size_t>((w - 1) * kTableDecimals + d)];
}

RunEdit integer_run_for(int w) {
    if (w > kFixedIntegerWidths) return integer_run;
    return kIntegerRuns[static_cast<std::size_t>(w - 1)];
}

RunEdit text_run() {
    return text_run_edit;
}

}  // namespace recio::detail
