#include "flysplit/text/shortest.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "flysplit/text/decimal_text.hpp"

namespace flysplit {

namespace {

constexpr double kScale = 1e6;  // decimals the fast path looks for
constexpr int kDecimals = 6;

}  // namespace

char* write_shortest(double v, char* out) {
    // A value below 1e9 with at most six decimals is n / 1e6 for a whole n of at most 15
    // digits; when that quotient (correctly rounded) is v, n's digits are v's shortest
    // digits, since no two decimals of 15 significant digits make the same double.
    const double scaled = v * kScale;
    if (!(std::fabs(v) < 1e9) || v == 0.0) return std::to_chars(out, out + 32, v).ptr;
    const auto n = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    if (static_cast<double>(n) / kScale != v) return std::to_chars(out, out + 32, v).ptr;
    const std::uint64_t mag = static_cast<std::uint64_t>(n < 0 ? -n : n);
    return write_decimal(out, n < 0, mag, -kDecimals);
}

}  // namespace flysplit
