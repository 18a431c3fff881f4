// Output editing of numbers into fixed-width fields (Iw and Fw.d): the fast paths of
// number_edit_fast.hpp for the common fields, the general edits of number_edit_exact.cpp
// for everything else.
#include "recio/number/number_edit.hpp"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#include "recio/number/number_edit_exact.hpp"
#include "recio/number/number_edit_fast.hpp"

namespace recio {

namespace {

using detail::copy_short;
using detail::kFastWidth;
using detail::lay_out_integer;

// Fw.d with w and d fixed at compile time, as a FixedEdit.
template <int kW, int kD>
void edit_fixed_wd(double value, int /*w*/, int /*d*/, char* out) {
    detail::edit_fixed_field<kW, kD>(value, out);
}

// The edits of the fields up to kFastWidth wide with up to three decimals, by w - 1 and d.
constexpr int kTableDecimals = 4;
template <std::size_t... kI>
constexpr std::array<FixedEdit, sizeof...(kI)> fixed_edit_table(std::index_sequence<kI...>) {
    return {edit_fixed_wd<static_cast<int>(kI / kTableDecimals) + 1,
                          static_cast<int>(kI % kTableDecimals)>...};
}
constexpr auto kFixedEdits =
    fixed_edit_table(std::make_index_sequence<kFastWidth * kTableDecimals>());

}  // namespace

void edit_integer(std::int32_t value, int w, char* out) {
    assert(w >= 1 && out != nullptr);
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // One digit, as in the status bits: blanks and the digit.
    if (static_cast<std::uint32_t>(value) < 10) {
        if (w > 1) std::memset(out, ' ', static_cast<std::size_t>(w - 1));
        out[w - 1] = static_cast<char>('0' + value);
        return;
    }
    if (w <= kFastWidth && magnitude < 100000000) {
        char buf[16];
        if (lay_out_integer(magnitude, negative, buf) <= w) {
            copy_short(out, buf + sizeof buf - w, w);
            return;
        }
    }
    detail::edit_integer_general(value, w, out);
}

FixedEdit fixed_edit_for(int w, int d) {
    assert(w >= 1 && d >= 0);
    if (w > kFastWidth || d >= kTableDecimals) return detail::edit_fixed_exact;
    return kFixedEdits[static_cast<std::size_t>((w - 1) * kTableDecimals + d)];
}

void edit_fixed(double value, int w, int d, char* out) {
    assert(w >= 1 && d >= 0 && out != nullptr);
    fixed_edit_for(w, d)(value, w, d, out);
}

}  // namespace recio
