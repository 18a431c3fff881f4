// Parsing of the record format notation into its element list.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "recio/format/format.hpp"
#include "recio/format/format_plan.hpp"
#include "recio/run/failure_codes.hpp"
#include "recio/run/stop.hpp"

namespace recio {

namespace {

// Counts above this are refused: no record can hold that many fields.
constexpr long kMaxCount = 1000000;
// A format whose one pass takes more steps than this is refused.
constexpr std::uint64_t kMaxItemPositions = 10000000;

// Scans the text in one pass with pos_ as its only cursor: run drives the loop, element reads a
// count and dispatches on the descriptor letter, and each handler moves pos_ past what it read and
// appends one element. A fault records its reason through fail and returns false, and every caller
// hands that false straight up, so why_ holds exactly one reason.
class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    // expect_item says whether the next token must be an element (true) or a ',' or ')' (false);
    // open holds the indices of group_begin elements not yet closed.
    bool run(std::vector<Format::Element>& out, std::size_t& reversion) {
        skip_blanks();
        if (!eat('(')) return fail("a record format must begin with '('");
        std::vector<std::size_t> open;  // indices of open group_begin elements
        std::size_t last_top_group = 0;
        bool has_top_group = false;
        bool expect_item = true;
        for (;;) {
            skip_blanks();
            if (at_end()) return fail("missing ')'");
            char c = s_[pos_];
            if (c == ')') {
                // A ')' right after a ',' is refused, but "()" and an empty group such as
                // "(I2,())" pass, since then out is empty or ends in group_begin.
                if (expect_item && !out.empty() && out.back().op != Format::Op::group_begin) {
                    return fail("',' before ')'");
                }
                ++pos_;
                // The outermost ')' closes the format itself, which has no group_begin element, so
                // nothing is appended for it.
                if (open.empty()) break;
                std::size_t begin = open.back();
                open.pop_back();
                Format::Element end;
                end.op = Format::Op::group_end;
                out.push_back(end);
                // Only a group that closes back to depth zero counts for reversion, and each one
                // overwrites the last: "(I2,(F5.1),(A3))" gives elements iw, begin, fwd, end,
                // begin, aw, end and reversion 4.
                if (open.empty()) {
                    last_top_group = begin;
                    has_top_group = true;
                }
                expect_item = false;
                continue;
            }
            // Blanks are already skipped, so two elements side by side, as in "(I2 I3)", fail
            // here.
            if (!expect_item) {
                if (c != ',') return fail("',' expected");
                ++pos_;
                expect_item = true;
                continue;
            }
            if (!element(out, open)) return false;
            // After a group's '(' the next token must be an element or ')', so expect_item stays
            // true; after any other element a ',' or ')' must follow.
            expect_item = out.back().op == Format::Op::group_begin;
        }
        skip_blanks();
        if (!at_end()) return fail("text after the closing ')'");
        reversion = has_top_group ? last_top_group : 0;
        return true;
    }

    const std::string& why() const { return why_; }

  private:
    // The count is read before the letter, so "(3" fails as an unfinished element rather than a
    // bad count.
    bool element(std::vector<Format::Element>& out, std::vector<std::size_t>& open) {
        long count = 0;
        const bool has_count = number(count);
        if (at_end()) return fail("unfinished element");
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_])));
        // number caps its value just above kMaxCount, so a count of any length is caught here; a
        // count of 0 is refused too.
        if (has_count && (count < 1 || count > kMaxCount)) return fail("count out of range");
        Format::Element e;
        e.repeat = has_count ? static_cast<int>(count) : 1;
        switch (c) {
            case '(':
                return group(e, out, open);
            case 'X':
                return skip(e, has_count, out);
            case '\'':
                return literal(e, has_count, out);
            case 'A':
                return text(e, out);
            case 'I':
                return integer(e, out);
            case 'F':
                return real(e, out);
            default:
                return fail(std::string("unknown edit descriptor '") + s_[pos_] + "'");
        }
    }

    // n(...): a group, repeated n times.
    bool group(Format::Element e, std::vector<Format::Element>& out,
               std::vector<std::size_t>& open) {
        // A new group is refused once 15 are open, so format control never needs more than its
        // kMaxGroupDepth group slots.
        if (open.size() + 1 >= Format::kMaxGroupDepth) return fail("groups nested too deep");
        ++pos_;
        e.op = Format::Op::group_begin;
        open.push_back(out.size());
        out.push_back(e);
        return true;
    }

    // nX: n columns skipped.
    bool skip(Format::Element e, bool has_count, std::vector<Format::Element>& out) {
        ++pos_;
        if (!has_count) return fail("nX needs its count");
        e.op = Format::Op::skip;
        // The count moves from repeat to width and repeat becomes 1, so "3X" is one step that
        // skips 3 columns.
        e.width = e.repeat;
        e.repeat = 1;
        out.push_back(e);
        return true;
    }

    // 'text': written as it stands.
    bool literal(Format::Element e, bool has_count, std::vector<Format::Element>& out) {
        if (has_count) return fail("a literal takes no count");
        // The literal ends at the next quote, so it cannot contain one; "''" gives an empty
        // literal.
        const std::size_t close = s_.find('\'', pos_ + 1);
        if (close == std::string_view::npos) return fail("unterminated literal");
        e.op = Format::Op::literal;
        e.literal = std::string(s_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        out.push_back(e);
        return true;
    }

    // A or Aw.
    bool text(Format::Element e, std::vector<Format::Element>& out) {
        ++pos_;
        long w = 0;
        // A bare A stays op a with width 0.
        if (number(w)) {
            if (w < 1 || w > kMaxCount) return fail("width out of range");
            e.op = Format::Op::aw;
            e.width = static_cast<int>(w);
        } else {
            e.op = Format::Op::a;
        }
        out.push_back(e);
        return true;
    }

    // Iw.
    bool integer(Format::Element e, std::vector<Format::Element>& out) {
        ++pos_;
        long w = 0;
        // "I" without a width and "I0" are both refused.
        if (!number(w) || w < 1 || w > kMaxCount) return fail("Iw needs a width");
        e.op = Format::Op::iw;
        e.width = static_cast<int>(w);
        out.push_back(e);
        return true;
    }

    // Fw.d.
    bool real(Format::Element e, std::vector<Format::Element>& out) {
        ++pos_;
        long w = 0, d = 0;
        if (!number(w) || w < 1 || w > kMaxCount) return fail("Fw.d needs a width");
        // The decimals may be 0 but must be written: "F10.2" gives width 10 and decimals 2, while
        // "F10" fails.
        if (!eat('.') || !number(d) || d > kMaxCount) return fail("Fw.d needs '.d'");
        e.op = Format::Op::fwd;
        e.width = static_cast<int>(w);
        e.decimals = static_cast<int>(d);
        out.push_back(e);
        return true;
    }

    // Consumes every digit but stops growing the value once it passes kMaxCount, so a long cannot
    // overflow: "99999999999" yields 9999999. Returns whether any digit was seen.
    bool number(long& value) {
        std::size_t start = pos_;
        value = 0;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            if (value <= kMaxCount) value = value * 10 + (s_[pos_] - '0');
            ++pos_;
        }
        return pos_ > start;
    }
    bool eat(char c) {
        if (!at_end() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Only spaces are skipped; any other character, a tab included, is read as a token.
    void skip_blanks() {
        while (!at_end() && s_[pos_] == ' ') ++pos_;
    }
    bool at_end() const { return pos_ >= s_.size(); }
    bool fail(std::string why) {
        why_ = std::move(why);
        return false;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::string why_;
};

// The steps format control takes through one pass of the format: each descriptor as
// often as its count, each group's content (at least one step) as often as the group's
// count, multiplied through the nesting. Saturates above `limit`.
std::uint64_t item_positions(const std::vector<Format::Element>& els, std::uint64_t limit) {
    struct Open {
        std::uint64_t sum;     // steps of the group's content so far
        std::uint64_t repeat;  // the group's count
    };
    std::vector<Open> open{{0, 1}};  // the format itself is the outermost group
    for (const Format::Element& e : els) {
        auto repeat = static_cast<std::uint64_t>(e.repeat);
        if (e.op == Format::Op::group_begin) {
            open.push_back({0, repeat});
            continue;
        }
        std::uint64_t steps = repeat;
        if (e.op == Format::Op::group_end) {
            const Open group = open.back();
            open.pop_back();
            // An empty group counts one step per repeat, so nested empty groups with large counts
            // cannot pass as zero.
            std::uint64_t inner = std::max<std::uint64_t>(group.sum, 1);
            // Dividing before multiplying keeps the product from overflowing; repeat is at least 1
            // because the parser refuses a count of 0. Content of 2 steps with count 3 gives 6.
            steps = inner > limit / group.repeat ? limit + 1 : inner * group.repeat;
        }
        // Capping each sum at limit + 1 keeps any saturated value above the limit all the way out:
        // "(2X,3(I1,F2.1))" gives 1 + 6 = 7.
        open.back().sum = std::min(open.back().sum + steps, limit + 1);
    }
    return open.front().sum;
}

}  // namespace

// The text is kept even though parsing may fail, and the element list and reversion point are
// filled in place by run.
std::optional<Format> Format::parse(std::string_view text, std::string* why) {
    Format f;
    f.text_ = std::string(text);
    Parser p(text);
    if (!p.run(f.elements_, f.reversion_)) {
        if (why != nullptr) *why = p.why();
        return std::nullopt;
    }
    // Checked after a successful parse, since item_positions relies on groups being balanced.
    if (item_positions(f.elements_, kMaxItemPositions) > kMaxItemPositions) {
        // Counts multiplied through groups could keep one statement going without end.
        if (why != nullptr) {
            *why = "counts multiplied through the groups give more than " +
                   std::to_string(kMaxItemPositions) + " item positions";
        }
        return std::nullopt;
    }
    // plan_format returns null for a format whose passes lay out past its step limit, which leaves
    // plan() null.
    f.plan_ = detail::plan_format(f);
    return f;
}

// Delegates to parse and ends the run with kBadFormat and the parser's reason on failure;
// otherwise the parsed format is moved into this one.
Format::Format(std::string_view text) {
    std::string why;
    std::optional<Format> f = parse(text, &why);
    if (!f) ERROR_STOP(kBadFormat, "invalid record format " + std::string(text) + ": " + why);
    *this = std::move(*f);
}

}  // namespace recio
