// Fuzz target: one specdump run on an spb file holding the input bytes, from the open of
// its files to their close (the byte count is the input's size, as len would give it).
// Every spb file must end in order or in an error stop, never in a crash or a hang.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/run/stop_testing.hpp"
#include "specdump/dump_run.hpp"

namespace {

const char* const kSpbName = "fuz042.spb";
std::filesystem::path work_dir;

void remove_work_dir() {
    std::error_code ec;
    std::filesystem::remove_all(work_dir, ec);
}

void write_spb(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(kSpbName, "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The run works in a folder of its own; its console listing goes nowhere.
    char dir[] = "/tmp/specdump_fuzz_XXXXXX";
    if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) std::abort();
    work_dir = dir;
    std::atexit(remove_work_dir);
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) std::abort();
    recio::intercept_error_stops();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < static_cast<std::size_t>(specdump::kHeaderBytes)) return 0;  // refused by sizing
    write_spb(data, size);
    specdump::DumpRun run;
    run.spb_name.assign(kSpbName);
    run.spb_name_length = static_cast<std::int32_t>(run.spb_name.trimmed_length());
    run.byte_count = static_cast<std::int32_t>(size);
    try {
        specdump::OPEN_DUMP_SET(run);
        specdump::LOAD_SPB(run);
        specdump::LIST_HEADER(run);
        specdump::COLLECT_SPECTRA(run);
        specdump::WRITE_DUMP(run);
        specdump::REPORT_STATUS(run);
        specdump::CLOSE_DUMP_SET(run);
    } catch (const recio::ErrorStopped&) {
    }
    recio::flush_console();
    recio::close_all_channels();
    return 0;
}
