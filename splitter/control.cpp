// Start-up reads of the control file `infile` (the calibrating and basic editions; the
// flight-dated edition reads its own in edition_dated.cpp), and the CR10 open.
#include <string>
#include <string_view>

#include "recio/channel/channel.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "recio/run/warning.hpp"
#include "splitter/run_state.hpp"

namespace splitter {

namespace {

constexpr std::string_view kNameRemedy =
    "name the file through the environment variable of that name instead";
constexpr std::string_view kPathRemedy = "a shorter path, a symbolic link say, fits";

// Reads the next control line into `field`: its first field.size() characters, as an Aw
// edit of that width reads them. A name field (`what` given) cut so warns on standard
// error. Returns what to tell the user when a file of that name is missing: nothing,
// unless the line went on past the field and the name was cut.
std::string read_field(recio::TextField& field, std::string_view what, std::string_view remedy) {
    static const recio::Format a("(A)");
    static recio::TextField line(recio::kDefaultRecordLength);
    recio::FORMAT_READ(kControlChannel, a, {line});
    if (what.empty()) {
        field.assign(line.view());
    } else {
        recio::assign_name(field, line.view(), what);
    }
    if (recio::trimmed_size(line.view().substr(field.size())) == 0) return {};
    return "the control file's field holds " + std::to_string(field.size()) + " characters; " +
           std::string(remedy);
}

}  // namespace

void open_control() {
    recio::OPEN_CHANNEL(kControlChannel, "infile", {.status = "old"});
}

void read_stem_and_input(RunState& st) {
    read_field(st.first_line, {}, {});
    read_field(st.stem, {}, {});
    st.cr10_remedy = read_field(st.cr10_name, "control file's CR10 file name", kNameRemedy);
    recio::FREE_WRITE(recio::kConsole, {"Input data file is: ", st.cr10_name});
}

void read_out_path(RunState& st) {
    st.out_path_remedy = read_field(st.out_path, "control file's output path", kPathRemedy);
}

void calibrating::READ_CONTROL(RunState& st) {
    open_control();
    read_stem_and_input(st);
    read_out_path(st);
    recio::FREE_WRITE(recio::kConsole, {"Output Path = ", st.out_path});
    auto& n = st.cal_names;
    for (std::size_t k = 0; k < n.size(); ++k) {
        st.cal_remedies[k] = read_field(
            n[k], "control file's calibration file name " + std::to_string(k + 1), kNameRemedy);
    }
    recio::FREE_WRITE(recio::kConsole,
                      {n[0].trimmed(), n[1].trimmed(), n[2].trimmed(), n[3].trimmed()});
}

void basic::READ_CONTROL(RunState& st) {
    open_control();
    st.cr10_remedy = read_field(st.cr10_name, "control file's CR10 file name", kNameRemedy);
    // The flight stem is cut from the CR10 file name: characters 2 to 7 as they stand.
    st.stem.assign(st.cr10_name.view().substr(1, st.stem.size()));
    recio::FREE_WRITE(recio::kConsole, {"Input data file is: ", st.cr10_name});
}

void OPEN_CR10(const RunState& st) {
    recio::OpenAttrs attrs{.status = "OLD", .record_length = 512, .access = "sequential"};
    if (st.ed.cr10_read_only) attrs.action = "read";
    attrs.remedy = st.cr10_remedy;
    recio::OPEN_CHANNEL(kCr10Channel, st.cr10_name.view(), attrs);
    if (recio::cr_line_ends_only(kCr10Channel)) {
        recio::warn("the CR10 file " + std::string(recio::trim_blanks(st.cr10_name.view())) +
                    " seems to use carriage returns alone as line ends: it is read as one long "
                    "line");
    }
}

}  // namespace splitter
