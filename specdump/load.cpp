// LOAD_SPB and REPORT_STATUS: the one raw read of the spb file and the report of its status.
#include <bit>
#include <cstddef>
#include <memory>

#include "recio/channel/channel.hpp"
#include "recio/free/free_field.hpp"
#include "specdump/dump_run.hpp"

namespace specdump {

// The spb file holds little-endian 8-byte reals, read as they lie in memory.
static_assert(std::endian::native == std::endian::little);

void LOAD_SPB(DumpRun& run) {
    // The number of whole values the byte count holds; a remainder of 1 to 7 bytes is
    // never read.
    const std::int64_t n = run.byte_count / 8;
    // Left uninitialised: only the values read are ever looked at (DumpRun::x), so a byte
    // count larger than the file costs no memory beyond what the file holds.
    run.values = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(n));
    const recio::RawRead r = recio::read_raw(kSpbChannel, run.values.get(),
                                             static_cast<std::size_t>(n) * sizeof(double));
    // The status is reported as its number: 0 complete, -1 ended early, 9 failed.
    run.error_code = static_cast<std::int32_t>(r.status);
    // A failed read keeps the whole values read before the failing one.
    run.values_read = static_cast<std::int64_t>(r.got / sizeof(double));
    recio::FREE_WRITE(recio::kConsole, {run.error_code});
}

void REPORT_STATUS(const DumpRun& run) {
    recio::FREE_WRITE(recio::kConsole, {"error code=", run.error_code});
    if (run.error_code != 0) recio::FREE_WRITE(recio::kConsole, {"FAILED"});
}

}  // namespace specdump
