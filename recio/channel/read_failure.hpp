// How a read statement's failures meet its branches: end of file goes to the end
// branch, else the error branch, else the run ends with IO-09 "end of file"; an error
// goes to the error branch, else the run ends with the error's failure code; a fault of
// the record format takes no branch and always ends the run.
#pragma once

#include <string>
#include <string_view>

#include "recio/items.hpp"
#include "recio/run/failure_codes.hpp"
#include "recio/run/stop.hpp"

namespace recio::detail {

// Why a read statement stopped before its last item.
struct ReadFailure {
    enum class Kind {
        none,    // no failure
        end,     // the source ended
        field,   // a system failure or a field or value that does not read
        format,  // the record format cannot be used for this read
    };
    Kind kind = Kind::none;
    std::string_view code;  // for field and format
    std::string message;    // for field and format

    bool failed() const { return kind != Kind::none; }
};

inline Outcome end_of_file(Branches b, const std::string& source) {
    if (b.end) return Outcome::end;
    if (b.error) return Outcome::error;
    ERROR_STOP(kSystemFailure, "end of file reading " + source);
}

inline Outcome read_error(Branches b, std::string_view code, const std::string& message) {
    if (b.error) return Outcome::error;
    ERROR_STOP(code, message);
}

// The outcome of a read that stopped with `f` (Outcome::done when nothing failed).
inline Outcome conclude(const ReadFailure& f, Branches b, const std::string& source) {
    switch (f.kind) {
        case ReadFailure::Kind::none:
            return Outcome::done;
        case ReadFailure::Kind::end:
            return end_of_file(b, source);
        case ReadFailure::Kind::field:
            return read_error(b, f.code, f.message);
        case ReadFailure::Kind::format:
            break;
    }
    ERROR_STOP(f.code, f.message);
}

}  // namespace recio::detail
