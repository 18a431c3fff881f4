// Calibration factors: the four factor files read at start-up, and the calibrated
// records of IDs 201 to 204 in the O files.
#include "recio/channel.hpp"
#include "recio/format.hpp"
#include "recio/free_field.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

// The O file of a data channel's calibrated records.
constexpr int kCalibratedChannelOffset = 10;
// ID 201 carries day, hhmm and seconds before its measured values.
constexpr int kTimeValuesOf201 = 3;

}  // namespace

void read_calfacs(RunState& st) {
    static const recio::Format factor_format("(F6.0)");
    static const recio::Format echo_format("(16F6.3,1X,I5)");
    for (int k = 0; k < 4; ++k) {
        const recio::TextField& name = st.cal_names[k];
        recio::open_channel(kCalfacsChannel, name.trimmed(), {.status = "OLD"});
        recio::free_write(recio::kConsole, {"Reading calfacs file= ", name});
        std::vector<recio::InItem> items;
        for (double& f : st.factors[k]) items.emplace_back(f);
        recio::format_read(kCalfacsChannel, factor_format, items);
        std::vector<recio::OutItem> echo(std::begin(st.factors[k]), std::end(st.factors[k]));
        echo.emplace_back(static_cast<std::int32_t>(k + 1));
        recio::format_write(recio::kConsole, echo_format, echo);
        recio::close_channel(kCalfacsChannel);
    }
}

void write_calibrated(RunState& st) {
    int k = st.id - 201;
    int offset = st.id == 201 ? kTimeValuesOf201 : 0;
    for (int j = 0; j < kMeasured; ++j) st.calibrated[j] = st.values[j + offset] * st.factors[k][j];
    begin_timed_record(st);
    for (double v : st.calibrated) st.out_items.emplace_back(v);
    recio::format_write(st.data_channel + kCalibratedChannelOffset, st.data_format, st.out_items);
}

}  // namespace splitter
