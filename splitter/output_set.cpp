// The output file set: names, creation with header lines, data records and closing.
#include <algorithm>
#include <limits>
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

// Output path (without trailing blanks) + prefix + flight stem + suffix, in the
// edition's blank-padded name field.
recio::TextField file_name(const RunState& st, const OutputFile& f) {
    // The 50-character output path is trimmed so that its padding does not land inside the name;
    // trim_stem chooses whether the stem's padding is kept.
    std::string name(st.out_path.trimmed());
    name += f.prefix;
    name += st.ed.trim_stem ? st.stem.trimmed() : st.stem.view();
    name += f.suffix;
    return recio::TextField(st.ed.file_name_length, name);
}

// The I2 hour column shows asterisks for an hour that no 4-byte integer holds.
std::int32_t hour_column(std::int64_t hour) {
    // Clamping keeps the cast from wrapping an out-of-range hour into a small one that would fit
    // the two-digit column.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        hour, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void OPEN_SPLIT_SET(const RunState& st) {
    const Edition& ed = st.ed;
    if (ed.prints_example_name) {
        // This requires an ERR-channel entry among the edition's files, because the iterator is
        // dereferenced without a check.
        auto err = std::find_if(ed.files.begin(), ed.files.end(),
                                [](const OutputFile& f) { return f.channel == kErrChannel; });
        recio::FREE_WRITE(recio::kConsole, {" Output file ex. ", file_name(st, *err)});
    }
    // The remedy passed is the output path's, so a failed open can tell that the path line was
    // cut.
    const recio::OpenAttrs attrs{.status = "unknown",
                                 .record_length = 512,
                                 .access = "sequential",
                                 .remedy = st.out_path_remedy};
    for (const OutputFile& f : ed.files) {
        recio::OPEN_CHANNEL(f.channel, file_name(st, f).view(), attrs);
    }
    // Headers follow header_order, which may differ from the file list. Each channel in it must be
    // one of the files, or f is the end iterator.
    for (int channel : ed.header_order) {
        auto f = std::find_if(ed.files.begin(), ed.files.end(),
                              [channel](const OutputFile& o) { return o.channel == channel; });
        recio::FREE_WRITE(channel, {f->header, st.cr10_name});
    }
}

void begin_timed_record(RunState& st) {
    // out_items is cleared first because it is reused for every record. The order time, day, hour,
    // minute, seconds matches the record formats.
    st.out_items.clear();
    st.out_items.add(st.time);
    if (st.ed.day_column) st.out_items.add(st.day);
    st.out_items.add(hour_column(st.hour));
    st.out_items.add(st.minute);
    st.out_items.add(st.seconds);
}

void WRITE_DATA(RunState& st) {
    begin_timed_record(st);
    // value_count must stay within kMaxValues, the size of values.
    for (std::int32_t i = 0; i < st.route->value_count; ++i) st.out_items.add(st.values[i]);
    recio::FORMAT_WRITE(st.route->data_channel, st.data_format, st.out_items.view());
}

void CLOSE_SPLIT_SET(const RunState& st) {
    for (int channel : st.ed.close_order) recio::CLOSE_CHANNEL(channel);
}

}  // namespace splitter
