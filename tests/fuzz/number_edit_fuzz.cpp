// Fuzz target: Fw.d and Iw editing of arbitrary values and widths against a reference
// written here from the editing rules, on the exact decimal expansion of the 8-byte real.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recio/number/number_edit.hpp"

namespace {

// Decimal digits (most significant first) times `factor`.
void multiply(std::string& digits, std::int64_t factor) {
    std::int64_t carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        std::int64_t v = (*it - '0') * factor + carry;
        *it = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    while (carry > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
}

// Digits times base^count, a power at a time.
void multiply_power(std::string& digits, int base, int count, int step) {
    std::int64_t power = 1;
    for (int i = 0; i < step; ++i) power *= base;
    for (; count >= step; count -= step) multiply(digits, power);
    for (; count > 0; --count) multiply(digits, base);
}

// The exact value of finite |v|: integer digits and fraction digits.
void exact_expansion(double v, std::string& int_part, std::string& fraction) {
    int exp = 0;
    double m = std::frexp(std::fabs(v), &exp);  // |v| = m * 2^exp, 0.5 <= m < 1
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 53));
    exp -= 53;
    std::string digits = std::to_string(mantissa);
    if (exp >= 0) {
        multiply_power(digits, 2, exp, 30);
        int_part = digits;
        fraction.clear();
        return;
    }
    // mantissa / 2^k = mantissa * 5^k / 10^k
    const int k = -exp;
    multiply_power(digits, 5, k, 13);
    if (static_cast<int>(digits.size()) <= k) digits.insert(0, k + 1 - digits.size(), '0');
    int_part = digits.substr(0, digits.size() - k);
    fraction = digits.substr(digits.size() - k);
}

std::string right_justified(const std::string& text, int w) {
    if (static_cast<int>(text.size()) > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
}

// Fw.d by the rules: round half away from zero at the d-th decimal, or at the 20th
// significant digit when that comes first (later places 0); sign only when not all zeros;
// a leading 0 dropped when one column too wide; asterisks when still too wide.
std::string reference_fixed(double v, int w, int d) {
    if (std::isnan(v)) return right_justified("NaN", w);
    if (std::isinf(v)) return right_justified(v < 0 ? "-Inf" : "Inf", w);
    std::string ip, fr;
    exact_expansion(v, ip, fr);
    const long long int_len = 1 + static_cast<long long>(ip.size());
    fr.resize(std::max<std::size_t>(fr.size(), static_cast<std::size_t>(d)), '0');
    std::string all = "0" + ip + fr;  // the leading 0 takes a carry
    long long first = 0;
    while (first < static_cast<long long>(all.size()) && all[first] == '0') ++first;
    const long long keep = std::min(int_len + d, first + 20);
    if (keep < static_cast<long long>(all.size())) {
        bool up = all[keep] >= '5';
        for (long long i = keep; i < static_cast<long long>(all.size()); ++i) all[i] = '0';
        for (long long i = keep - 1; up; --i) {
            if (all[i] == '9') {
                all[i] = '0';
            } else {
                ++all[i];
                up = false;
            }
        }
    }
    std::string integer = all.substr(0, int_len);
    std::string decimals = all.substr(int_len, d);
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    const bool zero = integer.empty() && decimals.find_first_not_of('0') == std::string::npos;
    std::string sign = v < 0 && !zero ? "-" : "";
    std::string text = sign + (integer.empty() ? "0" : integer) + "." + decimals;
    if (static_cast<int>(text.size()) > w && integer.empty()) text = sign + "." + decimals;
    return right_justified(text, w);
}

std::string reference_integer(std::int32_t v, int w) {
    return right_justified(std::to_string(v), w);
}

[[noreturn]] void mismatch(const char* what, const std::string& got, const std::string& want) {
    std::fprintf(stderr, "%s: got '%s', want '%s'\n", what, got.c_str(), want.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 15) return 0;
    double v = 0;
    std::memcpy(&v, data, 8);
    const int w = 1 + data[8] % 48;
    const int d = data[9] % 40;
    std::int32_t i = 0;
    std::memcpy(&i, data + 10, 4);
    const int iw = 1 + data[14] % 14;

    std::string got(static_cast<std::size_t>(w), '?');
    recio::edit_fixed(v, w, d, got.data());
    std::string want = reference_fixed(v, w, d);
    if (got != want) {
        char what[96];
        std::snprintf(what, sizeof what, "F%d.%d of %.17g", w, d, v);
        mismatch(what, got, want);
    }
    std::string got_i(static_cast<std::size_t>(iw), '?');
    recio::edit_integer(i, iw, got_i.data());
    std::string want_i = reference_integer(i, iw);
    if (got_i != want_i) mismatch(("I" + std::to_string(iw)).c_str(), got_i, want_i);
    return 0;
}
