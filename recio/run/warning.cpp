#include "recio/run/warning.hpp"

#include <unistd.h>

#include <string>

namespace recio {

void warn(std::string_view message) {
    std::string line = "warning: " + shown_escaped(message) + "\n";
    // Standard error is advice only: a failed write there must not end the run.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

void assign_name(TextField& field, std::string_view whole, std::string_view what) {
    field.assign(whole);
    if (trimmed_size(whole) <= field.size()) return;
    warn("the " + std::string(what) + " field holds " + std::to_string(field.size()) +
         " characters and its line goes on; the name is cut to '" + std::string(field.view()) +
         "'");
}

}  // namespace recio
