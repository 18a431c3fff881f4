#include "flysplit/layout/units.hpp"

#include <udunits2.h>

#include "flysplit/failure.hpp"

namespace flysplit {

namespace {

// The default unit system, read once; UDUNITS-2's own messages on standard error are
// silenced, since a unit it refuses becomes a layout error of ours.
const ut_system* unit_system() {
    static ut_system* const system = [] {
        ut_set_error_message_handler(ut_ignore);
        return ut_read_xml(nullptr);
    }();
    if (system == nullptr) {
        throw Failure(kRunFailure, "UDUNITS-2: cannot read its unit database");
    }
    return system;
}

}  // namespace

bool known_unit(const std::string& units) {
    if (units.empty()) return false;
    ut_unit* u = ut_parse(unit_system(), units.c_str(), UT_UTF8);
    if (u == nullptr) return false;
    ut_free(u);
    return true;
}

}  // namespace flysplit
