// Record formats: the notation for fixed-column records, parsed once into a reusable
// form, and the formatted write and read statements that run it over an item list.
//
// Notation: a parenthesised, comma-separated list of Aw, A, Iw, Fw.d, nX, 'literal',
// repeated descriptors (16F6.3) and groups with or without a count (36(I1,1X)); case
// does not matter. At the end of the format, items still left make the record end and
// format control go on at the last top-level group (reversion), or at the start.
//   write "(2X,I5,F15.3)" with 1, 2.5, 2, 3.0 -> "      1          2.500" and
//                                                 "      2          3.000"
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/items.hpp"

namespace recio {

namespace detail {
struct FormatPlan;
}

class Format {
  public:
    enum class Op : std::uint8_t { a, aw, iw, fwd, skip, literal, group_begin, group_end };
    struct Element {
        Op op = Op::a;
        int width = 0;     // w of Aw, Iw, Fw.d; n of nX
        int decimals = 0;  // d of Fw.d
        int repeat = 1;    // count of a repeated descriptor or a group
        std::string literal;
    };

    // Groups nest at most this deep.
    static constexpr std::size_t kMaxGroupDepth = 16;

    // Parses `text`; on a malformed format the run ends with FM-10 naming the fault.
    explicit Format(std::string_view text);
    // Parses `text`, or returns nothing and the reason in `why`.
    static std::optional<Format> parse(std::string_view text, std::string* why = nullptr);

    const std::vector<Element>& elements() const { return elements_; }
    std::size_t reversion_point() const { return reversion_; }
    const std::string& text() const { return text_; }
    // The format laid out once for writing (format_plan.hpp); null for a format whose
    // passes are too long to lay out, which writes walk instead.
    const detail::FormatPlan* plan() const { return plan_.get(); }

  private:
    Format() = default;
    std::vector<Element> elements_;
    std::size_t reversion_ = 0;
    std::string text_;
    std::shared_ptr<const detail::FormatPlan> plan_;
};

// Edits the items into one or more records and writes each to `unit` (kConsole for the
// console). Every call writes at least one record. Failures end the run.
void FORMAT_WRITE(int unit, const Format& format, std::span<const OutItem> items);
inline void FORMAT_WRITE(int unit, const Format& format, std::initializer_list<OutItem> items) {
    FORMAT_WRITE(unit, format, std::span<const OutItem>(items.begin(), items.size()));
}

// Reads one or more records from `unit` into the items. End of file and I/O errors go
// to the branches given, else end the run (IO-09 "end of file", or the error's code).
Outcome FORMAT_READ(int unit, const Format& format, std::span<const InItem> items,
                    Branches branches = kNoBranch);
inline Outcome FORMAT_READ(int unit, const Format& format, std::initializer_list<InItem> items,
                           Branches branches = kNoBranch) {
    return FORMAT_READ(unit, format, std::span<const InItem>(items.begin(), items.size()),
                       branches);
}

// Reads the text `record` as an internal record: one record as long as the text.
Outcome FORMAT_READ(std::string_view record, const Format& format, std::span<const InItem> items,
                    Branches branches = kNoBranch);
inline Outcome FORMAT_READ(std::string_view record, const Format& format,
                           std::initializer_list<InItem> items, Branches branches = kNoBranch) {
    return FORMAT_READ(record, format, std::span<const InItem>(items.begin(), items.size()),
                       branches);
}

}  // namespace recio
