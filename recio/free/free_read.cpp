// Free-field reading of integers, reals and texts.
//
// The reader follows the rules of free_field.hpp one value at a time: skip to the value
// (over blanks and blank records), then a text for a text item, else a repeat count, a
// null value or a slash, and a number for as many items as the count says.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/channel/read_failure.hpp"
#include "recio/free/free_field.hpp"
#include "recio/free/free_read_rest.hpp"
#include "recio/number/number_parse.hpp"
#include "recio/number/number_parse_padded.hpp"
#include "recio/run/failure_codes.hpp"

namespace recio {

namespace {

constexpr int kInternal = -2;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_sign(char c) {
    return c == '+' || c == '-';
}
bool is_truth_letter(char c) {
    return c == 'T' || c == 't' || c == 'F' || c == 'f';
}

// What one value did: the items it filled or passed over, or the end of the read.
struct Step {
    std::size_t items = 0;
    std::optional<Outcome> finish;  // set: the read ends with this outcome
};

Step advance(std::size_t items) {
    return {items, std::nullopt};
}
Step finish_with(Outcome o) {
    return {0, o};
}

// A repeat count: an integer directly followed by '*', inside the value text.
struct Repeat {
    long count = 1;
    bool given = false;
};

class Reader {
  public:
    Reader(int unit, std::string_view internal, bool padded = false)
        : unit_(unit), internal_(internal), padded_(padded) {}

    Outcome run(std::span<const InItem> items, Branches branches) {
        if (!next_record()) return fail_end(branches);
        return values(items, 0, branches);
    }

    // Goes on with an internal record whose items before `first` were read, up to column
    // `col`, by the plain loop (free_read_padded.cpp).
    Outcome go_on(std::span<const InItem> items, std::size_t first, std::size_t col,
                  Branches branches) {
        next_record();
        col_ = col;
        return values(items, first, branches);
    }

  private:
    bool at(std::size_t col, bool (*test)(char)) const {
        return col < rec_.size() && test(rec_[col]);
    }
    char current() const { return col_ < rec_.size() ? rec_[col_] : ' '; }

    bool next_record() {
        col_ = 0;
        if (unit_ == kInternal) {
            if (internal_given_) return false;
            internal_given_ = true;
            rec_ = internal_;
            return true;
        }
        const Outcome s = read_record(unit_, rec_);
        if (s == Outcome::error) read_failed_ = true;
        return s == Outcome::done;
    }

    // Moves to the next value, passing over blanks and blank or empty records. False at
    // the end of the source.
    bool skip_to_value() {
        for (;;) {
            while (at(col_, is_blank)) ++col_;
            if (col_ < rec_.size()) return true;
            if (!next_record()) return false;
        }
    }

    // Moves past the blanks after a value and one comma after them.
    void end_value() {
        while (at(col_, is_blank)) ++col_;
        if (col_ < rec_.size() && rec_[col_] == ',') ++col_;
    }

    // The value at the current column, for the number items[i] and the ones after it when
    // the value has a repeat count: a null value, a slash, a number or no valid value.
    Step value(std::span<const InItem> items, std::size_t i, Branches branches) {
        const Repeat repeat = repeat_count();
        if (repeat.given && repeat.count < 1) {
            return finish_with(fail(branches, kInvalidNumber, "repeat count below 1"));
        }
        const auto n = static_cast<std::size_t>(std::min<long>(repeat.count, items.size() - i));
        const char c = current();
        if (c == '/') return finish_with(Outcome::done);
        if (c == ',' || (repeat.given && (col_ == rec_.size() || is_blank(c)))) {
            if (col_ < rec_.size()) ++col_;  // a null value: items keep their values
            return advance(n);
        }
        if (starts_number()) return numbers(items.subspan(i, n), branches);
        return finish_with(not_a_number(branches));
    }

    // The common case: a valid number for one item, no repeat count. Reads it, moves past
    // it and a comma after it, and returns true; otherwise changes nothing. After the
    // `last` item the read is done: the rest of the record is not looked at.
    bool one_number(const InItem& item, bool last) {
        const char* const base = rec_.data();
        const char* const end = base + rec_.size();
        const char* stop = nullptr;
        if (item.kind == ItemKind::integer) {
            const Parsed<std::int32_t> r = parse_free_integer_at(base + col_, end);
            if (r.status != ParseStatus::ok) return false;
            *item.integer = r.value;
            stop = r.end;
        } else {
            const Parsed<double> r = padded_ ? parse_free_real_padded(base + col_, end)
                                             : parse_free_real_at(base + col_, end);
            if (r.status != ParseStatus::ok) return false;
            *item.real = r.value;
            stop = r.end;
        }
        col_ = static_cast<std::size_t>(stop - base);
        if (!last) end_value();
        return true;
    }

    // Reads items from `i` on, one value at a time.
    Outcome values(std::span<const InItem> items, std::size_t i, Branches branches) {
        while (i < items.size()) {
            if (!skip_to_value()) return fail_end(branches);
            if (items[i].kind == ItemKind::text) {
                read_text(items[i++]);
            } else if (one_number(items[i], i + 1 == items.size())) {
                ++i;  // the common case, kept out of the general steps
            } else {
                const Step step = value(items, i, branches);
                if (step.finish) return *step.finish;
                i += step.items;
            }
        }
        return Outcome::done;
    }

    // A repeat count at the current column, which then moves past the '*'. Only a value
    // text that starts like a number and holds a '*' can have one.
    Repeat repeat_count() {
        const char* const base = rec_.data();
        if (!at(col_, is_digit) && !at(col_, is_sign)) return {};
        const char* value_end = free_value_end(base + col_, base + rec_.size());
        if (std::memchr(base + col_, '*', value_end - (base + col_)) == nullptr) return {};
        std::size_t p = col_;
        const bool negative = rec_[p] == '-';
        if (is_sign(rec_[p])) ++p;
        const std::size_t digits_start = p;
        long v = 0;
        for (; at(p, is_digit); ++p) {
            if (v < 1000000000L) v = v * 10 + (rec_[p] - '0');
        }
        if (p == digits_start || p >= rec_.size() || rec_[p] != '*') return {};
        col_ = p + 1;
        return {negative ? -v : v, true};
    }

    // A number starts here: a digit, a sign, or a point that does not begin a truth value
    // (".T.", ".F.").
    bool starts_number() const {
        const char c = current();
        if (is_digit(c) || is_sign(c)) return true;
        return c == '.' && !at(col_ + 1, is_truth_letter);
    }

    // Assigns the number text at the current column to `items`, then moves past it. When
    // it is no valid number of an item's kind, that item and later ones keep their values.
    Step numbers(std::span<const InItem> items, Branches branches) {
        const char* const base = rec_.data();
        const char* value_end = free_value_end(base + col_, base + rec_.size());
        const std::string_view text(base + col_, static_cast<std::size_t>(value_end - base) - col_);
        col_ += text.size();
        for (const InItem& it : items) {
            const ParseStatus s = store_number(it, text);
            if (s != ParseStatus::ok) {
                const char* what = s == ParseStatus::invalid      ? "invalid number '"
                                   : it.kind == ItemKind::integer ? "integer out of range '"
                                                                  : "real out of range '";
                return finish_with(
                    fail(branches, parse_failure_code(s, it.kind), what + std::string(text) + "'"));
            }
        }
        end_value();
        return advance(items.size());
    }

    // A text item among the items of a repeated number takes no number.
    static ParseStatus store_number(const InItem& it, std::string_view text) {
        if (it.kind == ItemKind::text) return ParseStatus::invalid;
        if (it.kind == ItemKind::integer) {
            std::int32_t v = 0;
            const ParseStatus s = parse_free_integer(text, v);
            if (s == ParseStatus::ok) *it.integer = v;
            return s;
        }
        double v = 0.0;
        const ParseStatus s = parse_free_real(text, v);
        if (s == ParseStatus::ok) *it.real = v;
        return s;
    }

    // A value that is no number where a number stands.
    Outcome not_a_number(Branches branches) {
        const char c = current();
        if (c == '\'' || c == '(' || is_truth_letter(c) || c == '.') {
            return fail(branches, kValueOfOtherKind,
                        "a value of another kind where a number stands");
        }
        return fail(branches, kInvalidNumber, std::string("invalid character '") + c + "'");
    }

    // A text value: quoted, with doubled quotes inside, or up to a blank, tab or comma.
    // A comma alone is a null value.
    void read_text(const InItem& item) {
        const char c = rec_[col_];
        if (c == ',') {
            ++col_;
            return;
        }
        std::string value = c == '\'' || c == '"' ? quoted_text(c) : plain_text();
        const std::size_t n = std::min(value.size(), item.length);
        std::memcpy(item.text, value.data(), n);
        std::memset(item.text + n, ' ', item.length - n);
        end_value();
    }

    std::string quoted_text(char quote) {
        std::string value;
        ++col_;
        while (col_ < rec_.size()) {
            if (rec_[col_] != quote) {
                value.push_back(rec_[col_++]);
            } else if (col_ + 1 < rec_.size() && rec_[col_ + 1] == quote) {
                value.push_back(quote);
                col_ += 2;
            } else {
                ++col_;
                break;
            }
        }
        return value;
    }

    std::string plain_text() {
        const std::size_t start = col_;
        while (col_ < rec_.size() && !is_blank(rec_[col_]) && rec_[col_] != ',') ++col_;
        return std::string(rec_.substr(start, col_ - start));
    }

    std::string source() const {
        return unit_ == kInternal ? "an internal record" : describe_unit(unit_);
    }
    Outcome fail_end(Branches b) {
        if (read_failed_)
            return detail::read_error(b, kSystemFailure, "read failure on " + source());
        return detail::end_of_file(b, source());
    }
    Outcome fail(Branches b, std::string_view code, const std::string& what) {
        return detail::read_error(b, code, what + " reading " + source());
    }

    int unit_;
    std::string_view internal_;
    bool padded_;  // the internal record is readable for kReadAhead bytes after its end
    bool internal_given_ = false;
    bool read_failed_ = false;
    std::string_view rec_;
    std::size_t col_ = 0;
};

}  // namespace

Outcome FREE_READ(int unit, std::span<const InItem> items, Branches branches) {
    return Reader(unit, {}).run(items, branches);
}

Outcome FREE_READ(std::string_view record, std::span<const InItem> items, Branches branches) {
    return Reader(kInternal, record).run(items, branches);
}

namespace detail {

Outcome free_read_rest(std::string_view record, std::span<const InItem> items, std::size_t first,
                       std::size_t col, Branches branches) {
    return Reader(kInternal, record, true).go_on(items, first, col, branches);
}

}  // namespace detail

}  // namespace recio
