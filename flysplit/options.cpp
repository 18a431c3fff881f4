/*
 * Turns the command line into an Options record for the rest of the program, using CLI11 for the
 * syntax and checks of its own for what CLI11 cannot express. parse_options binds each flag to a
 * local or to a field of Options, parses, then validates: FILE is required unless --show-layout is
 * given, --format words must name outputs that output_kinds() offers by format, and --stem must be
 * one file name part. The caller reads its result first: an int means exit with that status,
 * nullopt means run. output_stem then derives the output file stem from the finished Options.
 */
#include "flysplit/options.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>

#include "flysplit/failure.hpp"
#include "flysplit/write/writers.hpp"
#include "recio/channel/text_field.hpp"

namespace flysplit {

namespace {

// FT_VERSION must be a string literal macro given at build time; adjacent literals join into one
// text.
constexpr const char* kVersion = "flysplit " FT_VERSION;

constexpr const char* kAbout =
    "flysplit: split a data logger's mixed-array file into one CSV table per array, and read\n"
    "table files (TOA5, one table each). Several files are read as one stream, in the order\n"
    "given (mixed-array files first). Exit status: 0 done (rejected\n"
    "lines are logged, not failures), 1 a run-time failure, 2 a usage or layout error.";

// The command line as one text, arguments with blanks or quotes in single quotes.
std::string command_line(int argc, char** argv) {
    std::string out;
    for (int i = 0; i < argc; ++i) {
        // The program by its name, not by where it was installed.
        std::string_view arg = i == 0 ? std::string_view("flysplit") : std::string_view(argv[i]);
        if (i > 0) out += ' ';
        // An argument with no blank, quote, backslash, '$' or '`' is written bare; an empty one is
        // quoted, so it shows as ''.
        if (!arg.empty() && arg.find_first_of(" \t\n'\"\\$`") == std::string_view::npos) {
            out += arg;
            continue;
        }
        out += '\'';
        // A single quote closes the quoted text, adds an escaped quote and reopens it: it's
        // becomes 'it'\''s'.
        for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += '\'';
    }
    return out;
}

// --format: names of outputs chosen by --format, joined by commas ("csv,netcdf").
bool parse_format(const std::string& text, Options& o) {
    // Clearing drops the default "csv", so the list holds only the words given; a repeated word is
    // kept twice.
    o.outputs.clear();
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view word = rest.substr(0, comma);
        const auto kinds = output_kinds();
        const bool known = std::any_of(kinds.begin(), kinds.end(), [word](const OutputKind& k) {
            return k.by_format && k.name == word;
        });
        if (!known) return false;
        o.outputs.emplace_back(word);
        if (comma == std::string_view::npos) return true;
        rest.remove_prefix(comma + 1);
    }
}

// --format's help: each output it takes, with what it writes.
std::string format_help() {
    std::string help = "outputs, one or more joined by commas: ";
    for (const OutputKind& k : output_kinds()) {
        if (k.by_format) help += std::string(k.help) + ", ";
    }
    return help + "(default csv; the log CSV is always written)";
}

}  // namespace

std::optional<int> parse_options(int argc, char** argv, Options& o) {
    CLI::App app(kAbout, "flysplit");
    std::string layout, stem, format = "csv";
    int year = 0;
    app.add_option("FILE", o.files, "logger files, read as one stream (none with --show-layout)");
    auto* lay = app.add_option("--layout", layout,
                               "layout file, or a built-in layout: calibrating, dated, basic "
                               "(without it the layout is inferred from the input)");
    // --infer prints an inferred layout, so it cannot be combined with --layout; --show-layout
    // prints the layout in use, so it needs --layout.
    app.add_flag("--infer", o.infer, "print the inferred layout as a layout file and exit")
        ->excludes(lay);
    app.add_flag("--show-layout", o.show_layout, "print the layout in use and exit")->needs(lay);
    app.add_option("-o,--out", o.out_dir, "output folder (created when missing)");
    auto* y = app.add_option("--year", year, "year of lines before any line that carries one")
                  ->check(CLI::Range(1, 9999));
    double utc_offset = 0;
    auto* off = app.add_option("--utc-offset", utc_offset,
                               "hours the logger's clock runs ahead of UTC (before the "
                               "layout's utc_offset)")
                    ->check(CLI::Range(-24.0, 24.0));
    auto* st = app.add_option("--stem", stem,
                              "output stem (default: the first file's name "
                              "without its extension)");
    app.add_option("--format", format, format_help());
    app.add_flag("--look", o.look,
                 "also write <out>/<stem>_look.html, a page that draws every column");
    app.add_flag("-q,--quiet", o.quiet, "no summary, progress or notes");
    app.set_version_flag("--version", kVersion);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints help, the version or the parse error and returns its status; a nonzero
        // status is mapped to kUsageFailure, so usage errors always exit with that code.
        int status = app.exit(e);
        return status == 0 ? 0 : static_cast<int>(kUsageFailure);
    }
    // FILE is declared optional to CLI11 so that --show-layout can run without it; the requirement
    // is checked here instead.
    if (o.files.empty() && !o.show_layout) {
        std::cerr << "flysplit: FILE is required (see --help)\n";
        return static_cast<int>(kUsageFailure);
    }
    if (!parse_format(format, o)) {
        std::cerr << "flysplit: --format '" << recio::shown_escaped(format) << "': the formats are "
                  << format_names() << " (one or more, joined by "
                  << "commas)\n";
        return static_cast<int>(kUsageFailure);
    }
    // "look" is added after the --format words, so --format itself never accepts it.
    if (o.look) o.outputs.emplace_back("look");
    o.command_line = command_line(argc, argv);
    // count() tells an option that was given from one left at its default, so an absent --year or
    // --utc-offset leaves its optional empty.
    if (lay->count() > 0) o.layout = layout;
    if (y->count() > 0) o.year = year;
    if (off->count() > 0) o.utc_offset = utc_offset;
    if (st->count() > 0) {
        // The stem becomes part of output file names inside --out, so it must be a single path
        // component: "a/b", "." and ".." are refused.
        if (stem.empty() || stem == "." || stem == ".." || stem.find('/') != std::string::npos) {
            std::cerr << "flysplit: --stem '" << recio::shown_escaped(stem)
                      << "' is no file name part\n";
            return static_cast<int>(kUsageFailure);
        }
        o.stem = stem;
    }
    return std::nullopt;
}

std::string output_stem(const Options& o) {
    if (o.stem) return *o.stem;
    // Needs at least one file unless --stem was given.
    if (o.files.front() == "-") return "stdin";  // as /dev/stdin would give
    std::string s = std::filesystem::path(o.files.front()).stem().string();
    // A path with no file name, such as "data/", has an empty stem and falls back to "flysplit".
    return s.empty() ? "flysplit" : s;
}

}  // namespace flysplit
