// OPEN_DUMP_SET and CLOSE_DUMP_SET: the spb file and its two output files, the dump file
// "zor_<tag>.data" and the point-count file "NP<tag>.data".
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/run/stop.hpp"
#include "specdump/dump_run.hpp"

namespace specdump {

namespace {

// Opens an output file on `unit` and empties it. A channel keeps a file's former content
// until its first record is written; emptying it at once means a run that ends before
// writing (or writes nothing) never leaves an earlier run's records behind.
void open_empty_output(int unit, const std::string& name) {
    recio::OPEN_CHANNEL(unit, name, {.status = "unknown"});
    recio::empty_channel(unit);
}

}  // namespace

void OPEN_DUMP_SET(DumpRun& run) {
    const std::size_t length = static_cast<std::size_t>(run.spb_name_length);
    const std::string_view spb = run.spb_name.view().substr(0, length);

    recio::CLOSE_CHANNEL(kNameChannel);
    recio::OPEN_CHANNEL(kSpbChannel, spb,
                        {.status = "old",
                         .record_length = run.byte_count,
                         .access = "SEQUENTIAL",
                         .form = "UNFORMATTED"});

    // The file tag: the three characters just before the last four of the trimmed name
    // ("abc042.spb" -> "042").
    run.file_tag = std::string(spb.substr(length - 7, 3));
    open_empty_output(kDumpChannel, "zor_" + run.file_tag + ".data");
    open_empty_output(kPointCountChannel, "NP" + run.file_tag + ".data");
}

void CLOSE_DUMP_SET(const DumpRun&) {
    recio::CLOSE_CHANNEL(kSpbChannel);
    recio::CLOSE_CHANNEL(kDumpChannel);
    recio::CLOSE_CHANNEL(kPointCountChannel);
    // len.file (channel 2) is closed by the end of the run.
}

}  // namespace specdump
