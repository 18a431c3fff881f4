// Free-field reading of integers, reals and texts.
#include <cstring>
#include <string>

#include "recio/channel.hpp"
#include "recio/free_field.hpp"
#include "recio/number_parse.hpp"
#include "recio/read_failure.hpp"

namespace recio {

namespace {

// Marks the reader that reads the text given to it as its only record, not a unit.
constexpr int kInternal = -2;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_truth_letter(char c) {
    return c == 'T' || c == 't' || c == 'F' || c == 'f';
}

// Where the value text of a number that starts at `col` ends.
std::size_t number_end(std::string_view rec, std::size_t col) {
    // free_value_end works on pointers; this turns its result back into a column of `rec`.
    return static_cast<std::size_t>(free_value_end(rec.data() + col, rec.data() + rec.size()) -
                                    rec.data());
}

// One read statement: rec_ is the current record, col_ the column in it; run goes from value to
// value until every item is filled or the read ends.
class Reader {
  public:
    Reader(int unit, std::string_view internal) : unit_(unit), internal_(internal) {}

    Outcome run(std::span<const InItem> items, Branches branches) {
        // The first record is fetched before any item; none gives end of file, or a read failure
        // when the read failed.
        if (!next_record()) return fail_end(branches);
        std::size_t i = 0;
        while (i < items.size()) {
            // Find the next value, passing over blank and empty records.
            for (;;) {
                while (col_ < rec_.size() && is_blank(rec_[col_])) ++col_;
                if (col_ < rec_.size()) break;
                if (!next_record()) return fail_end(branches);
            }
            // A text item takes whatever value comes next, so no repeat count or number check
            // applies to it.
            if (items[i].kind == ItemKind::text) {
                read_text(items[i]);
                ++i;
                continue;
            }
            // Tried first. On failure it has changed nothing, so the general steps below look at
            // the same column again.
            if (one_number(items[i])) {
                ++i;
                continue;
            }
            // A repeat count is an integer directly followed by '*', inside the value text.
            long repeat = 1;
            bool has_repeat = false;
            std::size_t end = std::string_view::npos;
            char first = rec_[col_];
            // Only a value text that starts like a number and holds a '*' is checked for a count.
            // When one is taken the column has moved past the '*', so `end` is cleared and worked
            // out again from there.
            if (is_digit(first) || first == '+' || first == '-') {
                end = number_end(rec_, col_);
                if (std::memchr(rec_.data() + col_, '*', end - col_) != nullptr) {
                    has_repeat = repeat_count(repeat);
                    if (has_repeat) end = std::string_view::npos;
                }
            }
            // "0*5" and "-2*5" end the read here.
            if (has_repeat && repeat < 1)
                return fail(branches, kInvalidNumber, "repeat count below 1");
            char c = col_ < rec_.size() ? rec_[col_] : ' ';
            if (c == '/') return Outcome::done;
            // A null value is a comma alone, or a count followed by a blank or the record's end.
            // "3* 7" with four integers leaves three unchanged and gives 7 to the fourth.
            if (c == ',' || (has_repeat && (col_ == rec_.size() || is_blank(c)))) {
                if (col_ < rec_.size()) ++col_;  // a null value: items keep their values
                // The count is cut to the items left: "5*" with two items left passes over two.
                i += static_cast<std::size_t>(std::min<long>(repeat, items.size() - i));
                continue;
            }
            // ".T" or ".f" begins a truth value, which is no number.
            bool point_truth =
                c == '.' && col_ + 1 < rec_.size() && is_truth_letter(rec_[col_ + 1]);
            if (is_digit(c) || c == '+' || c == '-' || (c == '.' && !point_truth)) {
                if (end == std::string_view::npos) end = number_end(rec_, col_);
                std::string_view text = rec_.substr(col_, end - col_);
                col_ = end;
                std::size_t n = static_cast<std::size_t>(std::min<long>(repeat, items.size() - i));
                Outcome o;
                // `o` holds the failure outcome when number returns false.
                if (!number(items, i, n, text, branches, o)) return o;
                i += n;
                while (col_ < rec_.size() && is_blank(rec_[col_])) ++col_;
                if (col_ < rec_.size() && rec_[col_] == ',') ++col_;
                continue;
            }
            // A quote, a parenthesis or a truth value is reported as a value of another kind; any
            // other character is an invalid character.
            if (c == '\'' || c == '(' || is_truth_letter(c) || point_truth) {
                return fail(branches, kValueOfOtherKind,
                            "a value of another kind where a number stands");
            }
            return fail(branches, kInvalidNumber, std::string("invalid character '") + c + "'");
        }
        return Outcome::done;
    }

  private:
    bool next_record() {
        col_ = 0;
        // The internal record is given once; the second call returns false, which ends the read as
        // end of file.
        if (unit_ == kInternal) {
            if (internal_given_) return false;
            internal_given_ = true;
            rec_ = internal_;
            return true;
        }
        Outcome s = read_record(unit_, rec_);
        if (s == Outcome::error) {
            // read_failed_ makes fail_end report a read failure instead of an end of file.
            read_failed_ = true;
            return false;
        }
        return s == Outcome::done;
    }

    // The common case: a valid number for one item, no repeat count. Reads it, moves past
    // it and a comma after it, and returns true; otherwise changes nothing.
    bool one_number(const InItem& item) {
        const char* const base = rec_.data();
        const char* const end = base + rec_.size();
        const char* stop = nullptr;
        // The parse sets `stop` after the number's text; no item is written unless it returns ok.
        if (item.kind == ItemKind::integer) {
            std::int32_t v = 0;
            if (parse_free_integer_at(base + col_, end, v, stop) != ParseStatus::ok) return false;
            *item.integer = v;
        } else {
            double v = 0.0;
            if (parse_free_real_at(base + col_, end, v, stop) != ParseStatus::ok) return false;
            *item.real = v;
        }
        col_ = static_cast<std::size_t>(stop - base);
        while (col_ < rec_.size() && is_blank(rec_[col_])) ++col_;
        if (col_ < rec_.size() && rec_[col_] == ',') ++col_;
        return true;
    }

    // An integer directly followed by '*' is a repeat count; the column moves past it.
    bool repeat_count(long& r) {
        // Succeeds only for digits directly followed by '*': "12*" gives 12, while "1.5*2" fails
        // at the '.'.
        std::size_t p = col_;
        bool negative = false;
        if (p < rec_.size() && (rec_[p] == '+' || rec_[p] == '-')) negative = rec_[p++] == '-';
        std::size_t digits_start = p;
        long v = 0;
        while (p < rec_.size() && is_digit(rec_[p])) {
            // Digits after v reaches 1000000000 are not added, so the long cannot overflow.
            if (v < 1000000000L) v = v * 10 + (rec_[p] - '0');
            ++p;
        }
        if (p == digits_start || p >= rec_.size() || rec_[p] != '*') return false;
        col_ = p + 1;
        // A negative count is returned as it is, so run can fail it as below 1.
        r = negative ? -v : v;
        return true;
    }

    // Assigns the number `text` to the n items from `first` on; false with `o` set when
    // the text is no valid number of an item's kind (that item and later ones keep theirs).
    bool number(std::span<const InItem> items, std::size_t first, std::size_t n,
                std::string_view text, Branches branches, Outcome& o) {
        // All n items take the same text, parsed for each item's kind.
        for (std::size_t k = first; k < first + n; ++k) {
            const InItem& it = items[k];
            std::int32_t iv = 0;
            double rv = 0.0;
            // Stays invalid for an item that is neither integer nor real, such as a text item
            // under a count.
            ParseStatus s = ParseStatus::invalid;
            if (it.kind == ItemKind::integer) {
                s = parse_free_integer(text, iv);
            } else if (it.kind == ItemKind::real) {
                s = parse_free_real(text, rv);
            }
            // Items before the failing one already hold their new values.
            if (s != ParseStatus::ok) {
                const char* what = s == ParseStatus::invalid      ? "invalid number '"
                                   : it.kind == ItemKind::integer ? "integer out of range '"
                                                                  : "real out of range '";
                o = fail(branches, parse_failure_code(s, it.kind), what + std::string(text) + "'");
                return false;
            }
            if (it.kind == ItemKind::integer) {
                *it.integer = iv;
            } else {
                *it.real = rv;
            }
        }
        return true;
    }

    void read_text(const InItem& item) {
        std::string value;
        char c = rec_[col_];
        if (c == ',') {
            ++col_;  // a null value
            return;
        }
        if (c == '\'' || c == '"') {
            ++col_;
            // A doubled quote stands for one quote; with no closing quote the value runs to the
            // record's end.
            while (col_ < rec_.size()) {
                if (rec_[col_] == c) {
                    if (col_ + 1 < rec_.size() && rec_[col_ + 1] == c) {
                        value.push_back(c);
                        col_ += 2;
                        continue;
                    }
                    ++col_;
                    break;
                }
                value.push_back(rec_[col_++]);
            }
        } else {
            while (col_ < rec_.size() && !is_blank(rec_[col_]) && rec_[col_] != ',') {
                value.push_back(rec_[col_++]);
            }
        }
        // The value is cut to the item's length or filled out with blanks: "abc" into 5 characters
        // gives "abc" and two blanks.
        std::size_t n = std::min(value.size(), item.length);
        std::memcpy(item.text, value.data(), n);
        std::memset(item.text + n, ' ', item.length - n);
        while (col_ < rec_.size() && is_blank(rec_[col_])) ++col_;
        if (col_ < rec_.size() && rec_[col_] == ',') ++col_;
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
    bool internal_given_ = false;
    bool read_failed_ = false;
    std::string_view rec_;
    std::size_t col_ = 0;
};

}  // namespace

// Reads records from `unit`.
Outcome FREE_READ(int unit, std::span<const InItem> items, Branches branches) {
    return Reader(unit, {}).run(items, branches);
}

// Reads `record` as the one record of the read; a read needing more values ends as end of file.
Outcome FREE_READ(std::string_view record, std::span<const InItem> items, Branches branches) {
    return Reader(kInternal, record).run(items, branches);
}

}  // namespace recio
