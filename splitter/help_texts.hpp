// What each edition of the splitter says for --help: the control file it reads and the
// files it writes.
#pragma once

#include <string_view>

namespace splitter {

// Text that is only printed. The widths in parentheses agree with RunState's fields: 10 for the
// first line, and 50 for the output path and for each calibration file name. The O files are on
// data channel plus kCalibratedChannelOffset.
inline constexpr std::string_view kCalibratingHelp =
    "The calibrating edition of the flight record splitter. It takes no arguments and\n"
    "reads the control file infile in the working folder, each line's first characters:\n"
    "  line 1      (10) ignored\n"
    "  line 2      (11) the flight stem\n"
    "  line 3      (50) the CR10 file name\n"
    "  line 4      (50) the output path, put in front of every output file name\n"
    "  lines 5-8   (50) the calibration factor files of IDs 201, 202, 203 and 204\n"
    "It splits the CR10 file's lines by record ID into files named output path + letter\n"
    "+ stem + suffix: D<stem>.100 .200 .201 to .205 (data records), D<stem>.STS (status\n"
    "bits), D<stem>.ERR (unknown IDs), O<stem>.201 to .204 (calibrated values),\n"
    "N<stem>.C10 (time going back) and U<stem>.C10 (unreadable lines). Progress and a\n"
    "summary go to standard output. A line too short for its ID ends the run normally.\n";

inline constexpr std::string_view kDatedHelp =
    "The flight-dated edition of the flight record splitter. It takes no arguments and\n"
    "reads the control file infile in the working folder, each line's first characters:\n"
    "  line 1      (10) ignored\n"
    "  line 2      (11) the flight stem; it begins with the flight date YYYYMMDD\n"
    "  line 3      (50) the CR10 file name\n"
    "  line 4      (50) the output path, put in front of every output file name\n"
    "It splits the CR10 file's lines by record ID into files named output path + letter\n"
    "+ stem + suffix: D<stem>.100 .200 .201 to .205 .400 (data records), D<stem>.STS\n"
    "(status bits), D<stem>.ERR (unknown IDs), N<stem>.C10 (time going back) and\n"
    "U<stem>.C10 (unreadable lines). Progress and a summary go to standard output. A line\n"
    "too short for its ID ends the run normally.\n";

// FOR092 and FOR014 carry the numbers of kNChannel and kUChannel, the N and U channels that the
// other editions name N<stem>.C10 and U<stem>.C10. This edition lists no .200 file.
inline constexpr std::string_view kBasicHelp =
    "The basic edition of the flight record splitter. It takes no arguments and reads the\n"
    "control file infile in the working folder:\n"
    "  line 1      (24) the CR10 file name; its characters 2 to 7 are the flight stem\n"
    "It splits the CR10 file's lines by record ID into files in the working folder:\n"
    "D<stem>.100 .201 to .205 (data records), D<stem>.STS (status bits), D<stem>.ERR\n"
    "(unknown IDs), FOR092 (time going back) and FOR014 (unreadable lines; the\n"
    "environment variables 92 and 14 name other files). Progress and a summary go to\n"
    "standard output. A line too short for its ID ends the run normally.\n";

}  // namespace splitter
