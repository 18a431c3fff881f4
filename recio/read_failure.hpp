// How a read statement's failures meet its branches: end of file goes to the end
// branch, else the error branch, else the run ends with IO-09 "end of file"; an error
// goes to the error branch, else the run ends with the error's failure code.
#pragma once

#include <string>
#include <string_view>

#include "recio/items.hpp"
#include "recio/stop.hpp"

namespace recio {

inline Outcome end_of_file(Branches b, const std::string& source) {
    if (b.end) return Outcome::end;
    if (b.error) return Outcome::error;
    ERROR_STOP("IO-09", "end of file reading " + source);
}

inline Outcome read_error(Branches b, std::string_view code, const std::string& message) {
    if (b.error) return Outcome::error;
    ERROR_STOP(code, message);
}

}  // namespace recio
