// Fuzz target: free-field reading of an arbitrary record into integer and real items,
// against a plain reference reader written here from the reading rules: the outcome and
// every item's value must agree.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "recio/free/free_field.hpp"

namespace {

constexpr double kOld = -7.25;  // every item's value before the read
constexpr std::int32_t kOldInt = -7;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An integer value text: optional sign, digits, within the 4-byte range.
bool reference_integer(std::string_view t, std::int32_t& v) {
    std::size_t i = t.size() > 0 && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size()) return false;
    long long n = 0;
    for (std::size_t j = i; j < t.size(); ++j) {
        if (!is_digit(t[j])) return false;
        n = std::min(n * 10 + (t[j] - '0'), 1LL << 40);
    }
    if (t[0] == '-') n = -n;
    if (n < INT32_MIN || n > INT32_MAX) return false;
    v = static_cast<std::int32_t>(n);
    return true;
}

// A real value text: sign, digits with at most one point, optional exponent (E, D or Q,
// or a sign alone); the first 20 significant digits count, later ones keep their place.
bool reference_real(std::string_view t, double& v) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::string digits;
    long long point_shift = 0;  // decimal exponent of the last digit kept
    bool point = false, any = false;
    for (; i < t.size() && (is_digit(t[i]) || t[i] == '.'); ++i) {
        if (t[i] == '.') {
            if (point) return false;
            point = true;
            continue;
        }
        any = true;
        if (digits.empty() && t[i] == '0') {
            if (point) --point_shift;
            continue;
        }
        if (digits.size() < 20) {
            digits.push_back(t[i]);
            if (point) --point_shift;
        } else if (!point) {
            ++point_shift;
        }
    }
    if (!any) return false;
    long long exp = 0;
    if (i < t.size()) {
        char c = t[i];
        if (std::strchr("EeDdQq", c) != nullptr)
            ++i;
        else if (c != '+' && c != '-')
            return false;
        bool exp_negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negative = t[i++] == '-';
        if (i == t.size()) return false;
        for (; i < t.size(); ++i) {
            if (!is_digit(t[i])) return false;
            exp = std::min(exp * 10 + (t[i] - '0'), 1000000LL);
        }
        if (exp_negative) exp = -exp;
    }
    if (digits.empty()) {
        v = negative ? -0.0 : 0.0;
        return true;
    }
    std::string text = digits + "e" + std::to_string(exp + point_shift);
    errno = 0;
    v = std::strtod(text.c_str(), nullptr);
    if (std::isinf(v) || !std::isnormal(v)) return false;
    if (negative) v = -v;
    return true;
}

enum class Kind { integer, real };

struct Result {
    recio::Outcome outcome = recio::Outcome::done;
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
};

// Assigns the value text to `count` items from `first` on; false when it is no number of
// the first item's kind (or a later repeated item's).
bool assign(std::string_view text, const std::vector<Kind>& kinds, std::size_t first,
            std::size_t count, Result& r) {
    for (std::size_t k = first; k < first + count && k < kinds.size(); ++k) {
        if (kinds[k] == Kind::integer) {
            std::int32_t v;
            if (!reference_integer(text, v)) return false;
            r.ints[k] = v;
        } else {
            double v;
            if (!reference_real(text, v)) return false;
            r.reals[k] = v;
        }
    }
    return true;
}

// The repeat count at `col`: digits (and a sign) directly followed by '*'. 0 when none;
// -1 when it is 0 or less.
long long repeat_count(std::string_view rec, std::size_t& col) {
    std::size_t i = col;
    if (i < rec.size() && (rec[i] == '+' || rec[i] == '-')) ++i;
    std::size_t digits = i;
    long long n = 0;
    while (i < rec.size() && is_digit(rec[i])) n = std::min(n * 10 + (rec[i++] - '0'), 1LL << 40);
    if (i == digits || i >= rec.size() || rec[i] != '*') return 0;
    if (rec[col] == '-' || n == 0) return -1;
    col = i + 1;
    return n;
}

Result reference_read(std::string_view rec, const std::vector<Kind>& kinds) {
    Result r;
    r.ints.assign(kinds.size(), kOldInt);
    r.reals.assign(kinds.size(), kOld);
    std::size_t col = 0;
    for (std::size_t item = 0; item < kinds.size();) {
        while (col < rec.size() && is_blank(rec[col])) ++col;
        if (col == rec.size()) {
            r.outcome = recio::Outcome::end;
            return r;
        }
        long long rep = repeat_count(rec, col);
        if (rep < 0) {
            r.outcome = recio::Outcome::error;
            return r;
        }
        std::size_t count = rep == 0 ? 1 : static_cast<std::size_t>(std::min(rep, 1LL << 20));
        char c = col < rec.size() ? rec[col] : '\0';
        if (col < rec.size() && c == '/') return r;
        if (c == ',' || (rep > 0 && (col == rec.size() || is_blank(c)))) {
            if (col < rec.size()) ++col;
            item += count;
            continue;
        }
        bool point_value = c == '.' && col + 1 < rec.size() && std::strchr("TtFf", rec[col + 1]);
        if (!(is_digit(c) || c == '+' || c == '-' || (c == '.' && !point_value))) {
            r.outcome = recio::Outcome::error;
            return r;
        }
        std::size_t end = col;
        while (end < rec.size() && !is_blank(rec[end]) && std::strchr(",/)", rec[end]) == nullptr) {
            ++end;
        }
        if (!assign(rec.substr(col, end - col), kinds, item, count, r)) {
            r.outcome = recio::Outcome::error;
            return r;
        }
        col = end;
        while (col < rec.size() && is_blank(rec[col])) ++col;
        if (col < rec.size() && rec[col] == ',') ++col;
        item += count;
    }
    return r;
}

bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the items: bit k set makes item k a real.
    std::vector<Kind> kinds;
    for (int k = 0; k < 1 + data[0] % 7; ++k) {
        kinds.push_back((data[0] >> k) & 1 ? Kind::real : Kind::integer);
    }
    std::string_view rec(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (rec.find('\0') != std::string_view::npos) return 0;  // NUL ends no text here

    Result got;
    got.ints.assign(kinds.size(), kOldInt);
    got.reals.assign(kinds.size(), kOld);
    std::vector<recio::InItem> items;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (kinds[k] == Kind::integer)
            items.emplace_back(got.ints[k]);
        else
            items.emplace_back(got.reals[k]);
    }
    got.outcome = recio::FREE_READ(rec, items, recio::kEndErrBranches);

    Result want = reference_read(rec, kinds);
    bool ok = got.outcome == want.outcome;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        ok = ok && got.ints[k] == want.ints[k] && same(got.reals[k], want.reals[k]);
    }
    if (!ok) {
        std::fprintf(stderr, "record '%.*s': outcome %d, want %d\n", static_cast<int>(rec.size()),
                     rec.data(), static_cast<int>(got.outcome), static_cast<int>(want.outcome));
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            std::fprintf(stderr, "  item %zu: %d %.17g, want %d %.17g\n", k, got.ints[k],
                         got.reals[k], want.ints[k], want.reals[k]);
        }
        std::abort();
    }
    return 0;
}
