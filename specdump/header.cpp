// LIST_HEADER: the four header values on the console, the spectrum layout (Nparam,
// Npoints) and the point-count file.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "recio/channel/channel.hpp"
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "recio/run/stop.hpp"
#include "specdump/dump_run.hpp"
#include "specdump/refusals.hpp"

namespace specdump {

namespace {

std::string real_text(double v) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A header count: the value truncated toward zero to a 4-byte integer. A value that is
// not finite, negative or beyond the 4-byte range gives no layout and ends the run.
std::int32_t header_count(double v, std::string_view code, std::string_view what) {
    std::string head = std::string(what) + " ";
    if (!std::isfinite(v)) {
        recio::ERROR_STOP(code, head + "is not a finite number: " + real_text(v));
    }
    const double t = std::trunc(v);
    if (t < 0.0) recio::ERROR_STOP(code, head + "is negative: " + real_text(v));
    if (t > 2147483647.0) {
        recio::ERROR_STOP(code, head + "is outside the 4-byte integer range: " + real_text(v));
    }
    return static_cast<std::int32_t>(t);
}

}  // namespace

void LIST_HEADER(DumpRun& run) {
    static const recio::Format kHeaderLines("(2X,I5,F15.3)");
    static const recio::Format kPointCountLine("(i5,1x,i4)");
    static constexpr std::string_view kBlank16 = "                ";

    recio::FORMAT_WRITE(recio::kConsole, kHeaderLines,
                        {1, run.x(1), 2, run.x(2), 3, run.x(3), 4, run.x(4)});

    run.nparam = header_count(run.x(3), kBadNparam, "Nparam (header value 3)");
    run.npoints = header_count(run.x(4), kBadNpoints, "Npoints (header value 4)");
    if (run.block_size() == 0) {
        recio::ERROR_STOP(kEmptyBlock,
                          "Nparam and Npoints of the spb header are both 0: a spectrum "
                          "holds no values");
    }

    recio::FORMAT_WRITE(kPointCountChannel, kPointCountLine, {run.npoints, 8});
    recio::FREE_WRITE(recio::kConsole, {" Nparam, Npoints: ", run.nparam, run.npoints});
    recio::FREE_WRITE(recio::kConsole, {kBlank16});
}

}  // namespace specdump
