#include "flysplit/summary.hpp"

#include <cstdio>
#include <ostream>

#include "recio/text_field.hpp"

namespace flysplit {

namespace {

std::string iso(const Instant& t) {
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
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
    std::snprintf(mb, sizeof mb, "%.1f", static_cast<double>(bytes) / 1e6);
    out << "flysplit: " << t.lines << " lines read (" << mb << " MB, " << files
        << (files == 1 ? " file" : " files") << "): " << rows << " rows, " << rejected
        << " rejected\n";
    for (std::size_t i = 0; i < layout.arrays.size(); ++i) {
        out << "  ID " << layout.arrays[i].id << ": " << t.rows[i] << " rows -> "
            << recio::shown_escaped(tables[i]) << "\n";
    }
    out << "rejected:";
    for (const LogKindInfo& k : kLogKindTable) {
        if (k.rejects) out << " " << k.name << " " << log.count(k.kind);
    }
    out << "\ntime going backwards: " << log.count(LogKind::time_backwards) << "\n";
    out << "rows with extra values: " << log.count(LogKind::extra_values) << "\n";
    if (t.first) {
        out << "time range: " << iso(*t.first) << " to " << iso(*t.last) << "\n";
    } else {
        out << "time range: none\n";
    }
    out << "log: " << log.entries() << " entries -> " << recio::shown_escaped(log.path()) << "\n";
}

}  // namespace flysplit
