// Calibration factors: the four factor files read at start-up, and the calibrated
// records of IDs 201 to 204 in the O files.
#include "recio/channel/channel.hpp"
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

// ID 201 carries day, hhmm and seconds before its measured values.
constexpr int kTimeValuesOf201 = 3;

}  // namespace

void READ_CALFACS(RunState& st) {
    static const recio::Format factor_format("(F6.0)");
    static const recio::Format echo_format("(16F6.3,1X,I5)");
    for (int k = 0; k < 4; ++k) {
        const recio::TextField& name = st.cal_names[k];
        recio::OPEN_CHANNEL(kCalfacsChannel, name.trimmed(),
                            {.status = "OLD", .remedy = st.cal_remedies[k]});
        recio::FREE_WRITE(recio::kConsole, {"Reading calfacs file= ", name});
        std::vector<recio::InItem> items;
        for (double& f : st.factors[k]) items.emplace_back(f);
        recio::FORMAT_READ(kCalfacsChannel, factor_format, items);
        std::vector<recio::OutItem> echo(std::begin(st.factors[k]), std::end(st.factors[k]));
        echo.emplace_back(static_cast<std::int32_t>(k + 1));
        recio::FORMAT_WRITE(recio::kConsole, echo_format, echo);
        recio::CLOSE_CHANNEL(kCalfacsChannel);
    }
}

void WRITE_CALIBRATED(RunState& st) {
    int k = st.id - 201;
    int offset = st.id == 201 ? kTimeValuesOf201 : 0;
    for (int j = 0; j < kMeasured; ++j) st.calibrated[j] = st.values[j + offset] * st.factors[k][j];
    begin_timed_record(st);
    for (double v : st.calibrated) st.out_items.add(v);
    recio::FORMAT_WRITE(st.route->data_channel + kCalibratedChannelOffset, st.data_format,
                        st.out_items.view());
}

}  // namespace splitter
