/*
 * Writes each array of a layout to its own CSV file, an AtomicFile whose buffer the constructor
 * starts with a "time,<columns>" header and CR LF. A row without texts is written in place at the
 * end of the buffer. A row with texts is appended cell by cell through row_with_texts, which uses
 * kinds_ to write a time column's values as ISO 8601. finish() syncs every file before publish()
 * renames any of them.
 */
#include "flysplit/write/csv_writer.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "flysplit/layout/columns.hpp"
#include "flysplit/write/shortest.hpp"

namespace flysplit {

void append_csv_field(std::string& out, std::string_view field) {
    // A field with a comma, quote, CR or LF is wrapped in quotes with each quote doubled, so say
    // "x" becomes "say ""x""" inside outer quotes.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

CsvWriter::CsvWriter(const Layout& layout, const std::string& out_dir, const std::string& stem) {
    for (const ArrayLayout& a : layout.arrays) {
        std::string path =
            (std::filesystem::path(out_dir) / (stem + "_" + a.name + ".csv")).string();
        files_.push_back(std::make_unique<AtomicFile>(path));
        std::string& out = files_.back()->buffer();
        out += "time";
        kinds_.emplace_back();
        for (const Column& c : columns_of(a)) {
            out += ',';
            append_csv_field(out, c.name);
            // A position of 0 wraps to the largest size_t and fails the bound check, so that
            // column falls back to number, like any column that is not a value column.
            const auto v = static_cast<std::size_t>(c.position - 1);
            kinds_.back().push_back(c.kind == Column::value && v < a.column_meta.size()
                                        ? a.column_meta[v].kind
                                        : ColumnMeta::Kind::number);
        }
        out += "\r\n";
    }
}

void CsvWriter::row(const Row& r) {
    if (!r.texts.empty()) {
        row_with_texts(r);
        return;
    }
    const Instant* time = r.time;
    std::span<const double> cells = r.cells;
    AtomicFile& f = *files_[r.array];
    std::string& out = f.buffer();
    std::size_t at = out.size();
    // Room for the time and every cell at its longest (32 characters and a comma).
    out.resize(at + kIsoMax + cells.size() * 33 + 2);
    char* p = out.data() + at;
    // Without a time the time field stays empty, and the row opens with the first cell's comma.
    if (time != nullptr) p += format_iso(*time, p);
    for (double v : cells) {
        *p++ = ',';
        if (!std::isnan(v)) p = write_shortest(v, p);
    }
    *p++ = '\r';
    *p++ = '\n';
    // Shrinking the buffer to p drops the unused room, so only written characters reach the file.
    out.resize(static_cast<std::size_t>(p - out.data()));
    f.maybe_flush();
}

// A row of a table with text or time columns: a cell's text when it has one, else its
// value (a time column's as ISO 8601 text).
void CsvWriter::row_with_texts(const Row& r) {
    AtomicFile& f = *files_[r.array];
    std::string& out = f.buffer();
    const std::vector<ColumnMeta::Kind>& kinds = kinds_[r.array];
    char buf[kIsoMax];
    if (r.time != nullptr) out.append(buf, format_iso(*r.time, buf));
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        out += ',';
        const double v = r.cells[i];
        if (!r.texts[i].empty()) {
            append_csv_field(out, r.texts[i]);
        } else if (std::isnan(v)) {
            // A NaN value without a text leaves the field empty after its comma.
            continue;
        } else if (kinds[i] == ColumnMeta::Kind::timestamp) {
            out.append(buf, format_iso(instant_of_seconds(v), buf));
        } else {
            out.append(buf, write_shortest(v, buf));
        }
    }
    out += "\r\n";
    f.maybe_flush();
}

void CsvWriter::finish() {
    for (auto& f : files_) f->finish();
}

void CsvWriter::publish() {
    for (auto& f : files_) f->publish();
}

std::vector<std::string> CsvWriter::outputs() const {
    std::vector<std::string> out;
    for (const auto& f : files_) out.push_back(f->path());
    return out;
}

}  // namespace flysplit
