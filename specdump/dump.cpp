// WRITE_DUMP: the dump file, one parameter line and the point lines of each spectrum
// listed on the console.
#include <algorithm>
#include <span>
#include <vector>

#include "recio/format/format.hpp"
#include "recio/items.hpp"
#include "specdump/dump_run.hpp"

namespace specdump {

namespace {

// Points edited per write. A multiple of the five points of a line, so the lines come
// out as from one write of all the points of a spectrum.
constexpr std::int64_t kPointsPerWrite = 500;

}  // namespace

void WRITE_DUMP(const DumpRun& run) {
    static const recio::Format kParameterLine("(1X,I5,1X,F20.5,6F9.3)");
    static const recio::Format kPointLines("(2X,5F15.3)");

    std::vector<recio::OutItem> points;
    points.reserve(static_cast<std::size_t>(std::min<std::int64_t>(run.npoints, kPointsPerWrite)));
    // Past the spectra listed, the next one (if any) is the one with the zero time stamp:
    // the dump ends there as well.
    for (std::int64_t l = 1; l <= run.spectra_listed; ++l) {
        // A time stamp that is zero after the division by 1000.0 ends the dump too.
        if (run.param(l, 1) == 0.0) break;
        recio::FORMAT_WRITE(
            kDumpChannel, kParameterLine,
            {static_cast<std::int32_t>(l), run.param(l, 1), run.param(l, 2), run.param(l, 3),
             run.param(l, 4), run.param(l, 5), run.param(l, 6), run.param(l, 7)});
        if (run.npoints == 0) {
            recio::FORMAT_WRITE(kDumpChannel, kPointLines, std::span<const recio::OutItem>());
            continue;
        }
        for (std::int64_t first = 1; first <= run.npoints; first += kPointsPerWrite) {
            const std::int64_t last =
                std::min<std::int64_t>(run.npoints, first + kPointsPerWrite - 1);
            points.clear();
            for (std::int64_t i = first; i <= last; ++i) points.emplace_back(run.spect(l, i));
            recio::FORMAT_WRITE(kDumpChannel, kPointLines, points);
        }
    }
}

}  // namespace specdump
