/*
 * Prints the end-of-run summary to a stream. It opens with a headline of lines, megabytes, files,
 * rows and rejected lines, then gives one line per layout array with its row count and output
 * file. After that come the rejected counts by log kind, the backward-time and extra-value counts,
 * the table-file notes when any array came from a table, the time range and the log's entry count.
 * Row totals come from the Tally's per-array counts, and rejected totals from the RunLog kinds
 * that kLogKindTable marks as rejects.
 */
#include "flysplit/summary.hpp"

#include <cstdio>
#include <ostream>

#include "recio/channel/text_field.hpp"

namespace flysplit {

namespace {

// Formats into a stack buffer of kIsoMax characters and builds the string from the length that
// format_iso returns, so no terminator is needed.
std::string iso(const Instant& t) {
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

// The faults of table files that keep their rows, and the notes on each table.
void print_table_files(std::ostream& out, const Tally& t, const RunLog& log) {
    out << "table files:";
    for (const LogKindInfo& k : kLogKindTable) {
        // Only kinds that are not rejects and are table-file kinds; their counts come from the
        // log, not from the tally.
        if (!k.rejects && table_file_kind(k.kind)) out << " " << k.name << " " << log.count(k.kind);
    }
    out << "\n";
    for (const std::string& n : t.notes) out << "  " << recio::shown_escaped(n) << "\n";
}

}  // namespace

void print_summary(std::ostream& out, const Layout& layout, const Tally& t, const RunLog& log,
                   const std::vector<std::string>& tables, std::uint64_t bytes, std::size_t files) {
    std::uint64_t rows = 0;
    for (std::uint64_t r : t.rows) rows += r;
    std::uint64_t rejected = 0;
    for (const LogKindInfo& k : kLogKindTable) {
        if (k.rejects) rejected += log.count(k.kind);
    }
    char mb[32];
    // Megabytes are decimal, with one digit after the point: 2500000 bytes prints as "2.5".
    std::snprintf(mb, sizeof mb, "%.1f", static_cast<double>(bytes) / 1e6);
    out << "flysplit: " << t.lines << " lines read (" << mb << " MB, " << files
        << (files == 1 ? " file" : " files") << "): " << rows << " rows, " << rejected
        << " rejected";
    if (t.header_lines > 0) out << ", " << t.header_lines << " header lines";
    out << "\n";
    bool tables_read = false;
    for (std::size_t i = 0; i < layout.arrays.size(); ++i) {
        const ArrayLayout& a = layout.arrays[i];
        // An array with a non-empty table field came from table files; any such array turns on the
        // table-file parts below.
        tables_read = tables_read || !a.table.empty();
        if (a.table.empty()) {
            out << "  ID " << a.id;
        } else {
            out << "  table " << a.name;
        }
        // t.rows and tables are indexed in layout order, so each needs an entry for every array.
        out << ": " << t.rows[i] << " rows -> " << recio::shown_escaped(tables[i]) << "\n";
    }
    out << "rejected:";
    for (const LogKindInfo& k : kLogKindTable) {
        // The kinds of binary table files only where a file gave them.
        const bool shown = !binary_file_kind(k.kind) || log.count(k.kind) > 0;
        // Table-file kinds are listed only when some array came from a table, and binary
        // table-file kinds only when their count is above zero.
        if (k.rejects && shown && (tables_read || !table_file_kind(k.kind))) {
            out << " " << k.name << " " << log.count(k.kind);
        }
    }
    out << "\ntime going backwards: " << log.count(LogKind::time_backwards) << "\n";
    out << "rows with extra values: " << log.count(LogKind::extra_values) << "\n";
    if (tables_read) print_table_files(out, t, log);
    // Tally::add_time sets first and last together, so last is present whenever first is.
    if (t.first) {
        out << "time range: " << iso(*t.first) << " to " << iso(*t.last) << "\n";
    } else {
        out << "time range: none\n";
    }
    out << "log: " << log.entries() << " entries -> " << recio::shown_escaped(log.path()) << "\n";
}

}  // namespace flysplit
