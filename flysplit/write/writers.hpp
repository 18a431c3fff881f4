// The outputs flysplit can write, listed once: --format and --look choose among them, the
// help text and the error for an unknown name list them, and the run makes the chosen
// writers from here. Adding an output is a folder under write/ and one line in writers.cpp.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/write/row_sink.hpp"
#include "flysplit/write/run_info.hpp"

namespace flysplit {

struct OutputKind {
    std::string_view name;  // as --format names it ("csv"), or the option that asks for it
    std::string_view help;  // what it writes, for --help
    bool by_format;         // chosen by --format (else by its own option, --look)
    std::unique_ptr<RowSink> (*make)(const Layout& layout, const RunInfo& run);
    // Null, or whether this build can write it; when it cannot, `missing` says why.
    bool (*available)();
    std::string_view missing;
};

// Every output, in the order the run makes them (and the summary names them).
std::span<const OutputKind> output_kinds();

// The names --format takes, joined: "csv, netcdf".
std::string format_names();

// Throws a usage Failure when this build cannot write an output of `chosen`.
void refuse_unavailable(const std::vector<std::string>& chosen);

// The writers that `chosen` names (each a name of output_kinds()), in the registry's order.
void add_writers(const std::vector<std::string>& chosen, const Layout& layout, const RunInfo& run,
                 Writers& writers);

}  // namespace flysplit
