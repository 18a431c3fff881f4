#include "flysplit/write/csv_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "flysplit/layout/columns.hpp"
#include "flysplit/write/shortest.hpp"

namespace flysplit {

void append_csv_field(std::string& out, std::string_view field) {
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
        for (const Column& c : columns_of(a)) {
            out += ',';
            append_csv_field(out, c.name);
        }
        out += "\r\n";
    }
}

namespace {

// Copies a short text (a value's, at most 32 characters) without a call: two overlapping
// blocks of 8 or 4 bytes, or single bytes.
char* copy_short(char* out, std::string_view t) {
    const char* s = t.data();
    const std::size_t n = t.size();
    if (n >= 8 && n <= 16) {
        std::memcpy(out, s, 8);
        std::memcpy(out + n - 8, s + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, s, 4);
        std::memcpy(out + n - 4, s + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) out[i] = s[i];
    } else {
        std::memcpy(out, s, n);
    }
    return out + n;
}

}  // namespace

void CsvWriter::row(const Row& r) {
    std::span<const double> cells = r.cells;
    AtomicFile& f = *files_[r.array];
    std::string& out = f.buffer();
    std::size_t at = out.size();
    // Room for the time and every cell at its longest (32 characters and a comma).
    out.resize(at + kIsoMax + cells.size() * 33 + 2);
    char* p = out.data() + at;
    if (r.time != nullptr) p += iso_.format(*r.time, p);
    const bool texts = !r.texts.empty();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        *p++ = ',';
        if (texts && !r.texts[i].empty()) {
            // The decoder's text is the shortest text of the cell's double, as it stands.
            p = copy_short(p, r.texts[i]);
        } else if (!std::isnan(cells[i])) {
            p = write_shortest(cells[i], p);
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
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
