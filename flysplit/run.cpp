// The run, in the order it happens: command line, layout (given or inferred), output
// folder, the line loop, then the outputs put in place together and the summary.
#include "flysplit/run.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>

#include "flysplit/failure.hpp"
#include "flysplit/layout/layout_file.hpp"
#include "flysplit/progress.hpp"
#include "flysplit/read/input.hpp"
#include "flysplit/read/input_kind.hpp"
#include "flysplit/read/logger_tables.hpp"
#include "flysplit/read/mixed/decode_mixed.hpp"
#include "flysplit/read/mixed/infer.hpp"
#include "flysplit/read/mixed/mixed_source.hpp"
#include "flysplit/summary.hpp"
#include "flysplit/write/flagging.hpp"
#include "flysplit/write/run_log.hpp"
#include "flysplit/write/temp_files.hpp"
#include "flysplit/write/writers.hpp"
#include "recio/channel/text_field.hpp"

namespace flysplit {

namespace {

namespace fs = std::filesystem;

std::string describe_inputs(const std::vector<std::string>& files) {
    return files.size() == 1 ? input_name(files.front()) : std::to_string(files.size()) + " files";
}

void make_out_dir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) fail_on_file(dir, "cannot make the output folder: " + ec.message());
    if (!fs::is_directory(dir, ec)) fail_on_file(dir, "is no folder");
}

// The output folder made and cleared of what interrupted runs left in it.
void prepare_out_dir(const Options& o) {
    make_out_dir(o.out_dir);
    std::size_t removed = sweep_stale_temps(o.out_dir);
    if (removed > 0 && !o.quiet) {
        std::cerr << "flysplit: removed " << removed
                  << " temporary files that interrupted runs left in "
                  << recio::shown_escaped(o.out_dir) << "\n";
    }
}

// Inference reads the input once before the split reads it again: inputs that can be read
// only once are copied, as inference reads them, to unnamed scratch files in the output
// folder. True when the folder was prepared for that.
bool copy_for_second_reading(const Options& o, InputStream& input) {
    if (!input.has_read_once_input()) return false;
    prepare_out_dir(o);
    input.copy_read_once(
        [&o](const std::string& name) { return anonymous_temp_file(o.out_dir, name); }, o.out_dir);
    return true;
}

// An output put in place would replace an input that was read.
void refuse_replacing_inputs(const std::vector<std::string>& inputs,
                             std::vector<std::string> outputs) {
    for (const std::string& out : outputs) {
        for (const std::string& in : inputs) {
            std::error_code ec;
            if (fs::equivalent(in, out, ec)) {
                throw Failure(kUsageFailure,
                              out + ": is an input file; choose another --out or --stem");
            }
        }
    }
}

// The run's log entries go to the log file and to every writer.
class LogFanout {
  public:
    LogFanout(RunLog& log, RowSink& sinks) : log_(log), sinks_(sinks) {}
    void entry(std::uint64_t no, LogKind kind, std::optional<std::int32_t> id,
               std::string_view detail, std::string_view text, const Instant* latest) {
        log_.entry(no, kind, id, detail, text);
        sinks_.log(LogRecord{no, kind, id, detail, text, latest});
    }

  private:
    RunLog& log_;
    RowSink& sinks_;
};

// The one loop of every input kind: each unit of `source` is numbered through all inputs
// and becomes a row, a header line or nothing, its log entries going to the log and the
// writers first.
void split(RowSource& source, RowSink& writers, LogFanout log, Tally& tally, Progress& progress) {
    Unit u;
    while (source.next(u)) {
        const std::uint64_t no = ++tally.lines;
        progress.tick(no, tally.bytes + source.bytes_read());
        if (u.header) ++tally.header_lines;
        for (const LogNote& n : u.notes) log.entry(no, n.kind, n.id, n.detail, u.text, n.latest);
        if (u.row == nullptr) continue;
        Row r = *u.row;
        r.line = no;
        writers.row(r);
        ++tally.rows[r.array];
        if (r.time != nullptr) tally.add_time(*r.time);
    }
    tally.bytes += source.bytes_read();
}

std::vector<std::string> mixed_array_files(const std::vector<InputFile>& inputs) {
    std::vector<std::string> out;
    for (const InputFile& f : inputs) {
        if (f.kind == InputKind::mixed_array) out.push_back(f.path);
    }
    return out;
}

// Takes the layout's entries for table files' tables out of its arrays.
std::vector<ArrayLayout> take_table_entries(Layout& layout) {
    std::vector<ArrayLayout> entries;
    std::vector<ArrayLayout> arrays;
    for (ArrayLayout& a : layout.arrays) {
        (a.table.empty() ? arrays : entries).push_back(std::move(a));
    }
    layout.arrays = std::move(arrays);
    return entries;
}

// What every writer tells of the run.
RunInfo run_info(const Options& o, const std::string& stem) {
    RunInfo r;
    r.out_dir = o.out_dir;
    r.stem = stem;
    r.command_line = o.command_line;
    r.inputs = o.files;
    for (const std::string& f : o.files) {
        std::error_code ec;
        std::uintmax_t size = f == "-" ? 0 : fs::file_size(f, ec);
        if (f == "-") ec = std::make_error_code(std::errc::not_supported);
        r.input_bytes += ec ? (std::uint64_t{1} << 40) : size;
    }
    return r;
}

// The layout inferred from the input, its notes on standard error; for a split, `input`
// becomes the input to read again (`prepared`: the output folder is ready).
Layout inferred_layout(const Options& o, const std::vector<std::string>& files,
                       std::unique_ptr<InputStream>& input, bool& prepared) {
    prepared = !o.infer && copy_for_second_reading(o, *input);
    std::vector<std::string> notes;
    Layout layout = infer_layout(*input, describe_inputs(files), &notes, o.year);
    if (layout.arrays.empty()) {
        throw Failure(kUsageFailure,
                      describe_inputs(files) + ": no array found to infer a layout from");
    }
    if (!o.quiet) {
        if (!o.infer) {
            std::cerr << "flysplit: no --layout given: the layout is inferred from the input "
                         "(--infer prints it)\n";
        }
        for (const std::string& note : notes) std::cerr << "flysplit: " << note << "\n";
    }
    if (!o.infer) input = input->again();
    return layout;
}

// The summary, then each writer's own lines and the flags' counts.
void print_run_summary(const Layout& layout, const Tally& tally, const RunLog& log,
                       const RowSink& writers, std::size_t files) {
    std::vector<std::string> array_files;
    for (std::size_t i = 0; i < layout.arrays.size(); ++i) {
        array_files.push_back(writers.array_file(i));
    }
    print_summary(std::cout, layout, tally, log, array_files, tally.bytes, files);
    for (const std::string& line : writers.summary_lines()) std::cout << line << "\n";
}

}  // namespace

int run(const Options& o) {
    install_signal_cleanup();
    if (o.show_layout) {
        std::cout << layout_to_toml(load_layout(*o.layout));
        return kDone;
    }
    refuse_unavailable(o.outputs);
    // Mixed-array files are read first, as one stream; then the table files.
    const std::vector<InputFile> inputs = detect_inputs(o.files);
    const std::vector<std::string> mixed_files = mixed_array_files(inputs);
    auto input = std::make_unique<InputStream>(mixed_files);
    Layout layout;
    layout.source = "table file headers";
    bool prepared = false;
    if (o.layout) {
        layout = load_layout(*o.layout);
    } else if (!mixed_files.empty()) {
        layout = inferred_layout(o, mixed_files, input, prepared);
    }
    if (o.utc_offset) layout.utc_offset = *o.utc_offset;
    const std::vector<ArrayLayout> entries = take_table_entries(layout);
    // The mixed-array decoder sees the mixed arrays alone; the tables' arrays follow them.
    const Layout mixed_layout = layout;
    const auto offset = static_cast<std::int64_t>(std::llround(layout.utc_offset * 3600.0));
    LoggerTables tables(inputs, layout, entries, offset);
    if (o.infer) {
        std::cout << layout_to_toml(layout);
        return kDone;
    }
    if (!prepared) prepare_out_dir(o);
    const std::string stem = output_stem(o);
    Writers writers;
    add_writers(o.outputs, layout, run_info(o, stem), writers);
    RunLog log((fs::path(o.out_dir) / (stem + "_log.csv")).string());
    std::vector<std::string> outputs = writers.outputs();
    outputs.push_back(log.path());
    refuse_replacing_inputs(o.files, outputs);
    Flagging flagged(layout, writers);
    LineDecoder decoder(mixed_layout, o.year, !flagged.reads_values());
    Tally tally;
    tally.rows.assign(layout.arrays.size(), 0);
    {
        Progress progress(o.quiet);
        MixedSource mixed(*input, decoder);
        split(mixed, flagged, LogFanout(log, flagged), tally, progress);
        for (const InputFile& f : inputs) {
            if (f.kind == InputKind::mixed_array) continue;
            split(*tables.open(f), flagged, LogFanout(log, flagged), tally, progress);
        }
    }
    tally.notes = tables.notes(layout);

    flagged.finish();
    log.file().finish();
    {
        SignalsHeld all_together;
        writers.publish();
        log.file().publish();
    }
    if (!o.quiet) print_run_summary(layout, tally, log, flagged, o.files.size());
    return kDone;
}

int main_program(int argc, char** argv) {
    Options o;
    if (std::optional<int> status = parse_options(argc, argv, o)) return *status;
    try {
        return run(o);
    } catch (const Failure& f) {
        // A file name may hold control characters: the message stays one line.
        std::cerr << "flysplit: " << recio::shown_escaped(f.what()) << "\n";
        return f.status;
    } catch (const std::bad_alloc&) {
        std::cerr << "flysplit: out of memory\n";
        return kRunFailure;
    }
}

}  // namespace flysplit
