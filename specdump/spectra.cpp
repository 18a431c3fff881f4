// COLLECT_SPECTRA: splits the values into spectra and lists each one on the console,
// up to the first zero time stamp.
#include <string_view>

#include "recio/channel/channel.hpp"
#include "recio/free/free_field.hpp"
#include "specdump/dump_run.hpp"

namespace specdump {

void COLLECT_SPECTRA(DumpRun& run) {
    static constexpr std::string_view kBlank8 = "        ";

    // The spectrum count is taken from 4 bytes, not from the 32 of the header: a last spectrum
    // short by up to three values still counts, its missing values reading as 0.0.
    run.spectrum_count = ((std::int64_t{run.byte_count} - 4) / run.block_size()) / 8;
    run.spectra_listed = 0;
    for (std::int64_t k = 1; k <= run.spectrum_count; ++k) {
        // A stored time stamp of +0.0 or -0.0 ends the spectra (a NaN does not).
        if (run.nparam >= 1 && run.x(run.block_start(k) + 1) == 0.0) break;
        const auto number = static_cast<std::int32_t>(k);
        recio::FREE_WRITE(recio::kConsole, {" Time Stamp: ", number, run.param(k, 1)});
        recio::FREE_WRITE(recio::kConsole,
                          {" Test: ", run.param(k, 2), run.param(k, 3), run.param(k, 4)});
        recio::FREE_WRITE(recio::kConsole, {kBlank8});
        ++run.spectra_listed;
    }
    recio::FREE_WRITE(recio::kConsole, {kBlank8});
}

}  // namespace specdump
