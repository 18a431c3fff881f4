/*
 * Groups the table files of the inputs into streams, one per header that same_table tells apart,
 * and reads each file's lines into rows for a TableSink or into log entries. The constructor does
 * all the setup before read is called: for each stream it scans the files for a shape, appends an
 * array to the layout and creates a decoder for that array. When a new stream has the same station
 * and table name as an earlier one, it records that stream's last file in changed_from. read then
 * logs this on the stream's first line, and notes reports it. read finds a file's stream by path,
 * so it takes only files the constructor grouped.
 */
#include "flysplit/table_run.hpp"

#include <algorithm>
#include <set>

#include "flysplit/read/input.hpp"
#include "flysplit/read/table/table_scan.hpp"

namespace flysplit {

namespace {

// A table's name as part of a file name: letters, digits, '_', '-', '.'; others become '_'.
std::string file_name_part(std::string_view table) {
    std::string out;
    for (char c : table) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        out += ok ? c : '_';
    }
    // An empty name or one starting with '.' gets the prefix "table", so ".x" becomes "table.x";
    // the result is then cut to 100 characters.
    if (out.empty() || out.front() == '.') out.insert(0, "table");
    return out.substr(0, 100);
}

// Appends _2, _3, … to base until no layout array has the name; "log" also counts as taken, so a
// table named log becomes log_2. Arrays appended earlier in the constructor are already in the
// layout, so later streams avoid their names.
std::string unique_array_name(const std::string& base, const Layout& layout) {
    auto taken = [&](const std::string& n) {
        if (n == "log") return true;
        return std::any_of(layout.arrays.begin(), layout.arrays.end(),
                           [&](const ArrayLayout& a) { return a.name == n; });
    };
    if (!taken(base)) return base;
    for (int k = 2;; ++k) {
        std::string n = base + "_" + std::to_string(k);
        if (!taken(n)) return n;
    }
}

// The first entry whose table equals the name, or null when the layout has no entry for it.
const ArrayLayout* entry_for(const std::vector<ArrayLayout>& entries, const std::string& table) {
    for (const ArrayLayout& e : entries) {
        if (e.table == table) return &e;
    }
    return nullptr;
}

}  // namespace

// One table: its header, its files in input order, the index of its array in the layout, and the
// latest row time read, which is passed to log entries.
struct TableRun::Stream {
    TableHeader header;
    std::vector<std::string> files;
    std::size_t array = 0;
    std::string name;          // the array's
    std::string changed_from;  // the last file of the same table before its header changed
    std::unique_ptr<TableDecoder> decoder;
    std::optional<Instant> latest;
};

TableRun::TableRun(const std::vector<InputFile>& inputs, Layout& layout,
                   const std::vector<ArrayLayout>& entries, std::int64_t offset_seconds) {
    for (const InputFile& f : inputs) {
        if (!f.table) continue;
        Stream* same = nullptr;
        std::string changed_from;
        for (auto& s : streams_) {
            // same is the stream whose header matches by same_table. changed_from takes the last
            // file of the latest stream with the same station and table name, whether or not its
            // header matches.
            if (s->header.same_table(f.header)) same = s.get();
            if (s->header.station() == f.header.station() &&
                s->header.table() == f.header.table()) {
                changed_from = s->files.back();
            }
        }
        // Only a new stream keeps changed_from; a file that joins an existing stream drops it.
        if (same == nullptr) {
            streams_.push_back(std::make_unique<Stream>());
            same = streams_.back().get();
            same->header = f.header;
            same->changed_from = changed_from;
        }
        // A path given twice is listed once.
        if (std::find(same->files.begin(), same->files.end(), f.path) == same->files.end()) {
            same->files.push_back(f.path);
        }
    }
    for (auto& s : streams_) {
        const std::string& table = s->header.table();
        const ArrayLayout* entry = entry_for(entries, table);
        // An entry whose name differs from its table names the array; otherwise the table's own
        // name, made fit for a file name, is the base.
        std::string base =
            entry != nullptr && entry->name != entry->table ? entry->name : file_name_part(table);
        // All of the stream's files are scanned for the shape before the array is built.
        TableShape shape = scan_table(s->files, s->header, offset_seconds);
        ArrayLayout a =
            table_array(s->header, shape, unique_array_name(base, layout), layout.unit_spellings);
        // When the entry does not fit the table's columns, a note records both column counts; its
        // text says the header's names are used.
        if (entry != nullptr && !apply_table_entry(a, *entry)) {
            entry_notes_.push_back("layout entry [" + table + "] names " +
                                   std::to_string(entry->columns.size()) + " columns (" +
                                   std::to_string(entry->factors.size()) + " factors), table " +
                                   a.name + " has " + std::to_string(a.columns.size()) +
                                   ": the header's names are used");
        }
        // The index is taken before the push, so it is the array's position in layout.arrays and
        // in tally.rows.
        s->array = layout.arrays.size();
        s->name = a.name;
        layout.arrays.push_back(std::move(a));
        s->decoder =
            std::make_unique<TableDecoder>(s->header, layout.arrays.back(), offset_seconds);
    }
    // Runs once every stream's header is known, so the attributes gather values from all tables.
    add_environment_attributes(layout);
}

TableRun::~TableRun() = default;

TableRun::Stream* TableRun::stream_of(const std::string& path) {
    for (auto& s : streams_) {
        if (std::find(s->files.begin(), s->files.end(), path) != s->files.end()) return s.get();
    }
    return nullptr;
}

void TableRun::read(const InputFile& f, TableSink& sink, Tally& tally, const LogEntryFn& log,
                    Progress& progress) {
    // f must be one of the constructor's table files, since its stream is found by path.
    Stream& s = *stream_of(f.path);
    InputStream in({f.path});
    std::string_view line;
    bool too_long = false;
    // Only a stream's first file logs the header change, once, on its first line.
    const bool first_file = s.files.front() == f.path;
    TableLines lines(s.header);
    // no counts lines within this file from 1, while at is the run-wide line number kept in the
    // tally.
    for (int no = 1; in.next(line, too_long); ++no) {
        const std::uint64_t at = ++tally.lines;
        progress.tick(at, tally.bytes + in.bytes_read());
        const Instant* known = s.latest ? &*s.latest : nullptr;
        // The first kTableHeaderLines lines of every file are counted as header lines and never
        // become rows.
        if (no <= kTableHeaderLines) {
            ++tally.header_lines;
            if (no == 1 && first_file && !s.changed_from.empty()) {
                log(at, LogKind::header_changed,
                    "the header differs from " + s.changed_from + "'s: a table of its own, " +
                        s.name,
                    line, known);
            }
            continue;
        }
        // A header repeated inside the file, and data after a foreign header, are handled before
        // any length check or decoding.
        if (passed_over(lines.next(line), at, line, tally, log, known)) continue;
        if (too_long) {
            log(at, LogKind::unreadable, "longer than " + std::to_string(kMaxLineBytes) + " bytes",
                line, known);
            continue;
        }
        const TableDecoded& d = s.decoder->decode(line);
        if (!d.is_row) {
            log(at, d.kind, d.detail, line, known);
            continue;
        }
        // known was taken before this line's decode, so entries for rejected lines carry the
        // previous row time. latest carries over to later files of the stream.
        if (d.time != nullptr) s.latest = *d.time;
        for (std::size_t w = 0; w < d.warnings; ++w) {
            const TableWarning& n = d.warning_room[w];
            // A warning carries the row's own time when it has one.
            log(at, n.kind, n.detail, line, d.time != nullptr ? d.time : known);
        }
        Row r;
        r.array = s.array;
        r.time = d.time;
        r.line = at;
        r.cells = d.cells;
        r.texts = d.texts;
        sink.row(r);
        // tally.rows needs an entry for each layout array before read is called.
        ++tally.rows[s.array];
        if (d.time != nullptr) tally.add_time(*d.time);
    }
    // Bytes are added only after the file, so progress during the file adds in.bytes_read() to the
    // earlier files' total.
    tally.bytes += in.bytes_read();
}

// A header again inside a file: its lines are header lines; one unlike the table's is
// logged, and the data lines after it are not the table's. True for a line so passed over.
bool TableRun::passed_over(TableLines::Line kind, std::uint64_t at, std::string_view line,
                           Tally& tally, const LogEntryFn& log, const Instant* known) {
    // Data goes on to decoding. A matching header is only counted, and a differing one is counted
    // and logged. Foreign data is logged as bad_data and is not counted as a header line.
    switch (kind) {
        case TableLines::Line::data:
            return false;
        case TableLines::Line::header:
            ++tally.header_lines;
            return true;
        case TableLines::Line::header_differs:
            ++tally.header_lines;
            log(at, LogKind::header_changed,
                "a header inside the file unlike the table's: the data lines after it are "
                "rejected up to the table's header",
                line, known);
            return true;
        case TableLines::Line::foreign_data:
            log(at, LogKind::bad_data, "a data line after a header unlike the table's", line,
                known);
            return true;
    }
    return false;
}

// The environment lines as global attributes, each the distinct values of the tables in
// the order met; a layout's own attributes of the same name stand.
void TableRun::add_environment_attributes(Layout& layout) const {
    // Header environment fields 1 to 7, by index, each with its global attribute name.
    static constexpr std::pair<std::size_t, const char*> kFields[] = {
        {1, "logger_station"}, {2, "logger_model"},   {3, "logger_serial_number"},
        {4, "logger_os"},      {5, "logger_program"}, {6, "logger_program_signature"},
        {7, "logger_table"},
    };
    for (const auto& [field, name] : kFields) {
        const std::string_view key = name;
        auto has = [key](const auto& kv) { return kv.first == key; };
        // An attribute the layout already has is left as it is.
        if (std::any_of(layout.attributes.begin(), layout.attributes.end(), has)) continue;
        std::string value;
        std::set<std::string> seen;
        for (const auto& s : streams_) {
            std::string v = s->header.environment_field(field);
            // Empty values and values already met are skipped: streams of stations A, A and B give
            // "A, B".
            if (v.empty() || !seen.insert(v).second) continue;
            value += (value.empty() ? "" : ", ") + v;
        }
        // The attribute is added only when some stream has a value for it.
        if (!value.empty()) layout.attributes.emplace_back(std::string(key), value);
    }
}

std::vector<std::string> TableRun::notes(const Layout& layout) const {
    // Entry notes come first. Then each stream gives its logger line, any header change, and each
    // column whose units kept a logger_units text.
    std::vector<std::string> out = entry_notes_;
    for (const auto& s : streams_) {
        const TableHeader& h = s->header;
        out.push_back("table " + s->name + ": station " + h.station() + ", " +
                      h.environment_field(2) + " " + h.environment_field(3) + " (" +
                      h.environment_field(4) + "), program " + h.environment_field(5) +
                      " (signature " + h.environment_field(6) + "), table " + h.table());
        if (!s->changed_from.empty()) {
            out.push_back("header changed: table " + h.table() + " after " + s->changed_from +
                          " continues as " + s->name + " from " + s->files.front());
        }
        // s->array indexes the layout given to the constructor, so the same layout must be passed
        // here.
        const ArrayLayout& a = layout.arrays[s->array];
        for (std::size_t i = 0; i < a.column_meta.size(); ++i) {
            if (a.column_meta[i].logger_units.empty()) continue;
            out.push_back("units not mapped: " + s->name + "." + a.columns[i] + " '" +
                          a.column_meta[i].logger_units + "' (kept in logger_units)");
        }
    }
    return out;
}

}  // namespace flysplit
