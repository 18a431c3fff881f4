// The failure codes of run-time error stops raised by the library, each named once.
// Group IO is input and output, group FM the record format notation.
//   ERROR_STOP(kMissingFile, "file does not exist: infile")
//     prints "*ERR* IO-21 file does not exist: infile"
#pragma once

#include <string_view>

#include "recio/items.hpp"
#include "recio/number/number_parse.hpp"

namespace recio {

// A number text or field that is no valid number of its item's kind.
inline constexpr std::string_view kInvalidNumber = "IO-07";
// A system failure, or an end of file that the read statement gives no branch for.
inline constexpr std::string_view kSystemFailure = "IO-09";
// An item whose kind does not match its edit descriptor.
inline constexpr std::string_view kWrongItemKind = "IO-10";
// A free-field value of another kind (a quoted text, a truth value) where a number stands.
inline constexpr std::string_view kValueOfOtherKind = "IO-11";
// No file name, or an "old" file that does not exist.
inline constexpr std::string_view kMissingFile = "IO-21";
// A channel number outside 0 to 999.
inline constexpr std::string_view kBadUnit = "IO-24";
// A field reaching past the record length.
inline constexpr std::string_view kPastRecordLength = "IO-27";
// An open attribute that is not one of its keywords, or a negative record length.
inline constexpr std::string_view kBadOpenAttribute = "IO-28";
// A write to a channel open for reading only.
inline constexpr std::string_view kReadOnlyChannel = "IO-30";
// An integer outside the 4-byte range.
inline constexpr std::string_view kIntegerRange = "IO-37";
// A real outside the normal range of an 8-byte real.
inline constexpr std::string_view kRealRange = "IO-38";

// A malformed record format.
inline constexpr std::string_view kBadFormat = "FM-10";
// A literal in a record format used for input.
inline constexpr std::string_view kLiteralOnInput = "FM-18";
// Items left but no data descriptor after the reversion point.
inline constexpr std::string_view kNoDescriptorAfterReversion = "FM-19";

// The failure code of a number that did not parse, by its item's kind; empty for ok.
//   parse_failure_code(ParseStatus::range, ItemKind::real) == "IO-38"
constexpr std::string_view parse_failure_code(ParseStatus status, ItemKind kind) {
    switch (status) {
        case ParseStatus::ok:
            return {};
        case ParseStatus::invalid:
            return kInvalidNumber;
        case ParseStatus::range:
            break;
    }
    return kind == ItemKind::integer ? kIntegerRange : kRealRange;
}

}  // namespace recio
