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
#include "flysplit/read/mixed/decode_mixed.hpp"
#include "flysplit/read/mixed/infer.hpp"
#include "flysplit/read/input.hpp"
#include "flysplit/read/input_kind.hpp"
#include "flysplit/summary.hpp"
#include "flysplit/table_run.hpp"
#include "flysplit/write/csv/csv_writer.hpp"
#include "flysplit/write/look/look_writer.hpp"
#include "flysplit/write/netcdf/netcdf_writer.hpp"
#include "flysplit/write/run_log.hpp"
#include "flysplit/write/temp_files.hpp"
#include "recio/text_field.hpp"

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
    LogFanout(RunLog& log, TableSink& sinks) : log_(log), sinks_(sinks) {}
    void entry(std::uint64_t no, LogKind kind, std::optional<std::int32_t> id,
               std::string_view detail, std::string_view text, const Instant* latest) {
        log_.entry(no, kind, id, detail, text);
        sinks_.log(LogRecord{no, kind, id, detail, text, latest});
    }

  private:
    RunLog& log_;
    TableSink& sinks_;
};

// Every line becomes a row or a log entry; times going backwards add a log entry to the row.
void split_lines(InputStream& input, LineDecoder& decoder, TableSink& tables, LogFanout log,
                 Tally& tally, bool quiet) {
    Progress progress(quiet);
    std::string_view line;
    bool too_long = false;
    std::optional<Instant> latest;
    while (input.next(line, too_long)) {
        const std::uint64_t no = ++tally.lines;
        progress.tick(no, input.bytes_read());
        const Instant* known = latest ? &*latest : nullptr;
        if (too_long) {
            log.entry(no, LogKind::unreadable, std::nullopt,
                      "longer than " + std::to_string(kMaxLineBytes) + " bytes", line, known);
            continue;
        }
        const Decoded& d = decoder.decode(line);
        if (!d.is_row) {
            log.entry(no, d.kind, d.id, d.detail, line, known);
            continue;
        }
        if (d.time != nullptr) latest = *d.time;
        if (d.went_backwards) {
            log.entry(no, LogKind::time_backwards, d.id, d.detail, line, d.time);
        }
        if (!d.extra_values.empty()) {
            log.entry(no, LogKind::extra_values, d.id, d.extra_values, line, d.time);
        }
        tables.row(Row{d.array, d.time, no, d.cells, d.texts, d.sentinel, d.texts_have_room});
        ++tally.rows[d.array];
        if (d.time != nullptr) tally.add_time(*d.time);
    }
    tally.bytes += input.bytes_read();
}

std::vector<std::string> mixed_array_files(const std::vector<InputFile>& inputs) {
    std::vector<std::string> out;
    for (const InputFile& f : inputs) {
        if (!f.table) out.push_back(f.path);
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

// Each table file in the order given: its rows and log entries.
void split_tables(const std::vector<InputFile>& inputs, TableRun& table_run, TableSink& tables,
                  LogFanout log, Tally& tally, bool quiet) {
    Progress progress(quiet);
    const LogEntryFn entry = [&log](std::uint64_t no, LogKind kind, std::string_view detail,
                                    std::string_view text, const Instant* latest) {
        log.entry(no, kind, std::nullopt, detail, text, latest);
    };
    for (const InputFile& f : inputs) {
        if (f.table) table_run.read(f, tables, tally, entry, progress);
    }
}

// What the netCDF file tells of the run.
NetcdfRun netcdf_run(const Options& o) {
    NetcdfRun r;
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

// The writers that --format and --look chose, and what the summary names of them.
struct ChosenWriters {
    std::vector<std::string> table_files;  // per array
    NetcdfWriter* netcdf = nullptr;
    std::string look_path;
};

ChosenWriters add_writers(const Options& o, const Layout& layout, const std::string& stem,
                          SinkSet& tables) {
    ChosenWriters chosen;
    std::vector<std::string>& csv_tables = chosen.table_files;
    if (o.csv) {
        auto csv_writer = std::make_unique<CsvWriter>(layout, o.out_dir, stem);
        csv_tables = csv_writer->outputs();
        tables.add(std::move(csv_writer));
    }
    if (o.netcdf) {
        auto w = std::make_unique<NetcdfWriter>(layout, o.out_dir, stem, netcdf_run(o));
        chosen.netcdf = w.get();
        tables.add(std::move(w));
        if (csv_tables.empty())
            csv_tables.assign(layout.arrays.size(), chosen.netcdf->outputs()[0]);
    }
    if (o.look) {
        auto look = std::make_unique<LookWriter>(layout, o.out_dir, stem, o.files);
        chosen.look_path = look->outputs().front();
        tables.add(std::move(look));
    }
    return chosen;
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

}  // namespace

int run(const Options& o) {
    install_signal_cleanup();
    if (o.show_layout) {
        std::cout << layout_to_toml(load_layout(*o.layout));
        return kDone;
    }
    if (o.look && !look_available()) {
        throw Failure(kUsageFailure,
                      "--look: this flysplit was built without uPlot, which the page needs "
                      "(scripts/setup look installs it; then build again)");
    }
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
    TableRun table_run(inputs, layout, entries, offset);
    if (o.infer) {
        std::cout << layout_to_toml(layout);
        return kDone;
    }
    if (!prepared) prepare_out_dir(o);
    const std::string stem = output_stem(o);
    SinkSet tables;
    const ChosenWriters chosen = add_writers(o, layout, stem, tables);
    const std::vector<std::string>& csv_tables = chosen.table_files;
    NetcdfWriter* netcdf = chosen.netcdf;
    const std::string& look_path = chosen.look_path;
    RunLog log((fs::path(o.out_dir) / (stem + "_log.csv")).string());
    std::vector<std::string> outputs = tables.outputs();
    outputs.push_back(log.path());
    refuse_replacing_inputs(o.files, outputs);
    LineDecoder decoder(mixed_layout, o.year, !tables.reads_values());
    Tally tally;
    tally.rows.assign(layout.arrays.size(), 0);
    split_lines(*input, decoder, tables, LogFanout(log, tables), tally, o.quiet);
    split_tables(inputs, table_run, tables, LogFanout(log, tables), tally, o.quiet);
    tally.notes = table_run.notes(layout);

    tables.finish();
    log.file().finish();
    {
        SignalsHeld all_together;
        tables.publish();
        log.file().publish();
    }
    if (!o.quiet) {
        print_summary(std::cout, layout, tally, log, csv_tables, tally.bytes, o.files.size());
        if (netcdf != nullptr) {
            std::cout << "netCDF: " << netcdf->outputs()[0] << "\n";
            for (const std::string& note : netcdf->notes()) std::cout << note << "\n";
        }
        if (o.look) std::cout << "look: " << look_path << "\n";
    }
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
