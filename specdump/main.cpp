// specdump: lists the header and the spectra of an spb file on the console and writes
// them to a dump file and a point-count file. One pass over one run state.
#include "recio/run/command_line.hpp"
#include "recio/run/stop.hpp"
#include "specdump/dump_run.hpp"
#include "specdump/help_text.hpp"

int main(int argc, char** argv) {
    recio::answer_command_line(argc, argv, specdump::kHelp);
    specdump::DumpRun run;
    specdump::READ_NAMES(run);
    specdump::SIZE_SPB(run);
    specdump::OPEN_DUMP_SET(run);
    specdump::LOAD_SPB(run);
    specdump::LIST_HEADER(run);
    specdump::COLLECT_SPECTRA(run);
    specdump::WRITE_DUMP(run);
    specdump::REPORT_STATUS(run);
    specdump::CLOSE_DUMP_SET(run);
    recio::end_of_run();  // no stop text: the run ends by its last statement
}
