// READ_NAMES: the name of the name file from standard input, the spb file name from the
// name file, and the echo line.
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/free/free_field.hpp"
#include "recio/run/command_line.hpp"
#include "recio/run/stop.hpp"
#include "recio/run/warning.hpp"
#include "specdump/dump_run.hpp"
#include "specdump/refusals.hpp"

namespace specdump {

namespace {

// Reads the first value of the next record of `unit` into the name field `field`, and
// warns when the value is longer than the field: the name used is then cut.
void read_name(int unit, recio::TextField& field, std::string_view what) {
    static recio::TextField value(recio::kDefaultRecordLength);
    value.assign("");
    recio::FREE_READ(unit, {value});
    recio::assign_name(field, value.view(), what);
}

// The first answer of the dialogue names the name file. One that holds control
// characters is no name a user typed: standard input is more likely a data file.
std::string remedy_of_name_file(const recio::TextField& name) {
    for (char c : name.trimmed()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return "standard input holds no file name but control characters: its first "
                   "line must be the name of the name file, which names the spb file";
        }
    }
    return {};
}

}  // namespace

void READ_NAMES(DumpRun& run) {
    recio::prompt_at_terminal("specdump: name of the name file (it names the spb file): ");
    read_name(recio::kConsole, run.name_file_name, "name file name");
    recio::OPEN_CHANNEL(kNameChannel, run.name_file_name.trimmed(),
                        {.status = "old", .remedy = remedy_of_name_file(run.name_file_name)});
    // Only the first value of the name file counts.
    read_name(kNameChannel, run.spb_name, "spb file name");
    recio::FREE_WRITE(recio::kConsole, {"specdump: file=", run.spb_name});
    run.spb_name_length = static_cast<std::int32_t>(run.spb_name.trimmed_length());

    // The message names the length, not the name: it may hold runs of blanks.
    if (run.spb_name.trimmed_length() < kShortestSpbName) {
        recio::ERROR_STOP(kShortSpbName, "spb file name of " + std::to_string(run.spb_name_length) +
                                             " characters is shorter than the 7 needed for "
                                             "the file tag of the output files");
    }
}

}  // namespace specdump
