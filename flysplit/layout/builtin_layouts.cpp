// The built-in layouts: the arrays of the splitter editions' instrument, so that one of its
// flights can be split by flysplit as well. Calibration factors belong to a flight, so these
// layouts carry none: print one with --show-layout and add a calibration table to it.
#include <string>

#include "flysplit/layout/layout_file.hpp"

namespace flysplit {

namespace {

constexpr std::string_view kTime100 =
    "[100]\nname = \"time\"\nvalues = 4\ntime = { year = 1, day = 2, hhmm = 3, seconds = 4 }\n\n";
constexpr std::string_view kTime200 =
    "[200]\nname = \"time200\"\nvalues = 4\n"
    "time = { year = 1, day = 2, hhmm = 3, seconds = 4 }\n\n";
constexpr std::string_view kMeasured =
    "[201]\nname = \"201\"\nvalues = 19\ntime = { day = 1, hhmm = 2, seconds = 3 }\n\n"
    "[202]\nname = \"202\"\nvalues = 16\n\n"
    "[203]\nname = \"203\"\nvalues = 16\n\n"
    "[204]\nname = \"204\"\nvalues = 16\n\n";
constexpr std::string_view kStatusFirst =
    "[205]\nname = \"205\"\ncolumns = [\"v1\", \"v2\", \"status1\", \"status2\", \"status3\", "
    "\"v6\", \"v7\", \"v8\", \"v9\", \"v10\", \"v11\", \"v12\"";
constexpr std::string_view kStatusLast = "]\nstatus = { positions = [3, 4, 5], bits = 12 }\n\n";
constexpr std::string_view kNormalExit =
    "[400]\nname = \"400\"\ncolumns = [\"run\", \"seconds_flown\", \"altitude\", "
    "\"supply_voltage\", \"exit_code\"]\n";

std::string join(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s += p;
    return s;
}

}  // namespace

std::string_view builtin_layout_text(std::string_view name) {
    static const std::string calibrating = join({"# The calibrating edition's arrays.\n", kTime100,
                                                 kTime200, kMeasured, kStatusFirst, kStatusLast});
    // ID 205 with 14 values, as flights after 2008-04-24 write it.
    static const std::string dated =
        join({"# The flight-dated edition's arrays, with the normal-exit record 400.\n", kTime100,
              kTime200, kMeasured, kStatusFirst, ", \"v13\", \"v14\"", kStatusLast, kNormalExit});
    static const std::string basic = join({"# The basic edition's arrays (no ID 200).\n", kTime100,
                                           kMeasured, kStatusFirst, kStatusLast});
    if (name == "calibrating") return calibrating;
    if (name == "dated") return dated;
    if (name == "basic") return basic;
    return {};
}

}  // namespace flysplit
