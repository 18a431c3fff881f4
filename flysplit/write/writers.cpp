/*
 * Keeps one table of outputs that the help listing, the refusal of outputs this build lacks and
 * the making of writers all read, so they always agree. The chosen writers are made in the table's
 * order. Writers::finish finishes every sink at once: the first on the calling thread, the others
 * each on a thread made by blocked_signals_thread. It waits for all of them, then rethrows a
 * failure.
 */
#include "flysplit/write/writers.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include "flysplit/failure.hpp"
#include "flysplit/write/blocked_signals_thread.hpp"
#include "flysplit/write/csv/csv_writer.hpp"
#include "flysplit/write/look/look_writer.hpp"
#include "flysplit/write/netcdf/netcdf_writer.hpp"

namespace flysplit {

namespace {

std::unique_ptr<RowSink> make_csv(const Layout& layout, const RunInfo& run) {
    return std::make_unique<CsvWriter>(layout, run.out_dir, run.stem);
}

std::unique_ptr<RowSink> make_netcdf(const Layout& layout, const RunInfo& run) {
    return std::make_unique<NetcdfWriter>(layout, run.out_dir, run.stem, run);
}

std::unique_ptr<RowSink> make_look(const Layout& layout, const RunInfo& run) {
    return std::make_unique<LookWriter>(layout, run.out_dir, run.stem, run.inputs);
}

// The order here is the order writers are made. "look" is not by_format, so format_names leaves it
// out.
constexpr OutputKind kOutputs[] = {
    {"csv", "csv (a CSV table per array)", true, make_csv, nullptr, ""},
    {"netcdf", "netcdf (<stem>.nc, CF and ACDD)", true, make_netcdf, nullptr, ""},
    {"look", "--look (<stem>_look.html, a page that draws every column)", false, make_look,
     look_available,
     "--look: this flysplit was built without uPlot, which the page needs (scripts/setup look "
     "installs it; then build again)"},
};

bool chose(const std::vector<std::string>& chosen, std::string_view name) {
    return std::find(chosen.begin(), chosen.end(), name) != chosen.end();
}

}  // namespace

// With CSV tables and a netCDF file, the tables' fsyncs (about 0.1 s for the generated
// 1,000,000-line flight) ran after the netCDF file's last chunks were written; now during.
void Writers::finish() {
    // Each thread writes only its own slot, so no lock is needed.
    std::vector<std::exception_ptr> failed(sinks_.size());
    auto finish_one = [this, &failed](std::size_t i) {
        try {
            sinks_[i]->finish();
        } catch (...) {
            failed[i] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < sinks_.size(); ++i) {
        others.push_back(blocked_signals_thread([&finish_one, i] { finish_one(i); }));
    }
    if (!sinks_.empty()) finish_one(0);
    // Every thread is joined before any rethrow, so none outlives `failed` or `finish_one`, which
    // it uses by reference.
    for (std::thread& t : others) t.join();
    // Only the first failure in sink order is rethrown; later ones are dropped.
    for (const std::exception_ptr& f : failed) {
        if (f) std::rethrow_exception(f);
    }
}

std::span<const OutputKind> output_kinds() {
    return kOutputs;
}

std::string format_names() {
    std::string out;
    for (const OutputKind& k : kOutputs) {
        if (!k.by_format) continue;
        // For the table above this gives "csv, netcdf".
        out += (out.empty() ? "" : ", ") + std::string(k.name);
    }
    return out;
}

void refuse_unavailable(const std::vector<std::string>& chosen) {
    for (const OutputKind& k : kOutputs) {
        if (chose(chosen, k.name) && k.available != nullptr && !k.available()) {
            throw Failure(kUsageFailure, std::string(k.missing));
        }
    }
}

void add_writers(const std::vector<std::string>& chosen, const Layout& layout, const RunInfo& run,
                 Writers& writers) {
    for (const OutputKind& k : kOutputs) {
        // The loop runs over the table, so a name repeated in `chosen` still makes one writer, and
        // a name not in the table makes none.
        if (chose(chosen, k.name)) writers.add(k.make(layout, run));
    }
}

}  // namespace flysplit
