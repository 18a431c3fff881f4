// The flight-dated edition of flysort: the calibrating edition less calibration, with four
// control lines and the flight date, ID 400 on a file of its own and the STS file on
// channel 36; twelve output files.
#include "splitter/formats.hpp"
#include "splitter/help_texts.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

const Edition& dated_edition() {
    using namespace formats;
    static const Edition e = [] {
        Edition d = calibrating_edition();
        d.help = {"flysort_dated", kDatedHelp};
        d.read_control = dated::READ_CONTROL;
        d.routes.push_back({400, 27});
        // Entry 7 (ID 205) is 14 unless the flight date makes it 12.
        d.nummit = {4, 4, 19, 16, 16, 16, 14, 5};
        d.calibrates = false;
        d.files = {{13, "D", ".ERR", kErrHeader}, {20, "D", ".100", kHeader100},
                   {21, "D", ".200", kHeader200}, {22, "D", ".201", kHeader201},
                   {23, "D", ".202", kHeader202}, {24, "D", ".203", kHeader203},
                   {25, "D", ".204", kHeader204}, {26, "D", ".205", kHeader205},
                   {27, "D", ".400", kHeader400}, {36, "D", ".STS", kStatusHeader},
                   {92, "N", ".C10", {}},         {14, "U", ".C10", {}}};
        d.header_order = {13, 20, 21, 22, 23, 24, 25, 26, 27, 36};
        d.close_order = {12, 13, 36, 20, 21, 22, 23, 24, 25, 26, 27};
        d.status_channel = 36;
        return d;
    }();
    return e;
}

}  // namespace splitter
