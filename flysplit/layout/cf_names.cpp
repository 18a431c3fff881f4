/*
 * Applies CF's naming rule: cf_name_part keeps letters, digits and '_', joining kept runs with one
 * '_', and cf_name puts 'v' before a name not starting with a letter.
 */
#include "flysplit/layout/cf_names.hpp"

namespace flysplit {

namespace {

bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool allowed(char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string cf_name_part(std::string_view part) {
    std::string out;
    bool pending = false;  // a run of other characters since the last one kept
    for (char c : part) {
        if (!allowed(c)) {
            // The flag is set only once something is kept, so a leading run adds no '_'. A
            // trailing run is never followed by a kept character, so it adds none either.
            pending = !out.empty();
            continue;
        }
        if (pending) out += '_';
        pending = false;
        out += c;
    }
    return out.empty() ? "v" : out;
}

std::string cf_name(std::string name) {
    if (!name.empty() && letter(name.front())) return name;
    std::string out(1, 'v');
    out += name;
    return out;
}

}  // namespace flysplit
