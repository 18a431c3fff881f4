#include "flysplit/write/csv/csv_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "flysplit/failure.hpp"
#include "flysplit/layout/columns.hpp"
#include "flysplit/qc/array_flagger.hpp"
#include "flysplit/qc/flag_plan.hpp"
#include "flysplit/text/decimal_text.hpp"
#include "flysplit/text/shortest.hpp"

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
        kinds_.emplace_back();
        const std::vector<Column> columns = columns_of(a);
        Flagged& flagged = flagged_.emplace_back();
        flagged.after.resize(columns.size(), 0);
        for (const FlaggedColumn& c : plan_flags(a).columns) {
            if (!c.layout_tests) continue;
            flagged.after[c.cell] = 1;
            flagged.offsets.push_back(static_cast<std::uint32_t>(c.offset));
        }
        flagged.starts.resize(ArrayFlagger::kHeldRows);
        flagged.placed.resize(ArrayFlagger::kHeldRows);
        flagged.slots.resize(ArrayFlagger::kHeldRows * flagged.room());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            out += ',';
            append_csv_field(out, c.name);
            if (flagged.after[i] != 0) {
                out += ',';
                append_csv_field(out, c.name + "_qc");
            }
            const auto v = static_cast<std::size_t>(c.position - 1);
            kinds_.back().push_back(c.kind == Column::value && v < a.column_meta.size()
                                        ? a.column_meta[v].kind
                                        : ColumnMeta::Kind::number);
        }
        out += "\r\n";
        plain_.push_back(
            std::all_of(kinds_.back().begin(), kinds_.back().end(),
                        [](ColumnMeta::Kind k) { return k == ColumnMeta::Kind::number; }));
        // The time and every cell at its longest (32 characters and a comma), CR LF.
        row_room_.resize(std::max(row_room_.size(), kIsoMax + kinds_.back().size() * 33 + 2));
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
    Flagged* qc = flagged_[r.array].offsets.empty() ? nullptr : &flagged_[r.array];
    // Cells past the header's columns have no _qc column.
    if (qc != nullptr && qc->after.size() < r.cells.size()) qc->after.resize(r.cells.size(), 0);
    if (!r.texts.empty() && plain_[r.array] == 0) {
        if (qc != nullptr) {
            row_flagged(r);
        } else {
            row_with_texts(r);
        }
        return;
    }
    const std::size_t held = qc != nullptr ? hold(r.array) : 0;
    const std::size_t longest =
        kIsoMax + r.cells.size() * 33 + 2 + (qc != nullptr ? 2 * qc->offsets.size() : 0);
    if (row_room_.size() < longest) row_room_.resize(longest);
    char* const start = row_room_.data();
    char* const end = plain_row(r, start, qc, held);
    const auto length = static_cast<std::size_t>(end - start);
    AtomicFile& f = *files_[r.array];
    if (qc != nullptr) {
        // The row waits in the buffer, unflushed, for its flags.
        qc->starts[held] = f.buffer().size();
        f.buffer().append(start, length);
        return;
    }
    f.buffer().append(start, length);
    f.maybe_flush();
}

namespace {

// The cells of a row of numbers, from `r`'s pointers copied out: a store through the output
// could alias them otherwise.
struct PlainCells {
    const std::string_view* texts;  // null: none
    const double* values;
    std::size_t count;
    bool room;  // each text may be read kTextRoom characters from its start

    explicit PlainCells(const Row& r)
        : texts(r.texts.empty() ? nullptr : r.texts.data()),
          values(r.cells.data()),
          count(r.cells.size()),
          room(r.texts_have_room) {}

    // Cell i written at p (each cell has 33 characters of room); returns its end.
    [[gnu::always_inline]] char* write(char* p, std::size_t i) const {
        const std::string_view text = texts != nullptr ? texts[i] : std::string_view();
        if (room && text.size() - 1 < kTextRoom) {
            // Text of 1 to kTextRoom characters: one block, the room past it overwritten by
            // what comes next.
            std::memcpy(p, text.data(), kTextRoom);
            return p + text.size();
        }
        if (!text.empty() && text.size() <= kDecimalTextMax) {
            // The decoder's text is the shortest text of the cell's double, as it stands.
            return copy_short(p, text);
        }
        return std::isnan(values[i]) ? p : write_shortest(values[i], p);
    }
};

}  // namespace

// A row of numbers written at `p` (room for it at its longest): the fast path. With `qc`,
// each of its cells is followed by ",?", the place of its flag from `start` kept among the
// slots of waiting row `held`.
char* CsvWriter::plain_row(const Row& r, char* const start, Flagged* qc, std::size_t held) {
    char* p = start;
    if (r.time != nullptr) p += iso_.format(*r.time, p);
    const PlainCells cells(r);
    if (qc == nullptr) {
        for (std::size_t i = 0; i < cells.count; ++i) {
            *p++ = ',';
            p = cells.write(p, i);
        }
    } else {
        const std::uint8_t* const after = qc->after.data();
        std::uint32_t* const slots = qc->slots.data() + held * qc->room();
        std::size_t next = 0;
        for (std::size_t i = 0; i < cells.count; ++i) {
            *p++ = ',';
            p = cells.write(p, i);
            // ",?" after every cell, kept only after a flagged one: no branch on which it is.
            p[0] = ',';
            p[1] = '?';
            slots[next] = static_cast<std::uint32_t>(p + 1 - start);
            next += after[i];
            p += 2 * std::size_t{after[i]};
        }
        qc->placed[held] = next;
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// A cell of a row: its text when it has one, else its value (a time column's as ISO 8601
// text); nothing when empty.
void CsvWriter::append_cell(std::string& out, const Row& r, std::size_t i) {
    char buf[kIsoMax];
    const double v = r.cells[i];
    if (!r.texts.empty() && !r.texts[i].empty()) {
        append_csv_field(out, r.texts[i]);
    } else if (std::isnan(v)) {
        return;
    } else if (kinds_[r.array][i] == ColumnMeta::Kind::timestamp) {
        out.append(buf, format_iso(instant_of_seconds(v), buf));
    } else {
        out.append(buf, write_shortest(v, buf));
    }
}

// A row of a table with text or time columns.
void CsvWriter::row_with_texts(const Row& r) {
    AtomicFile& f = *files_[r.array];
    std::string& out = f.buffer();
    char buf[kIsoMax];
    if (r.time != nullptr) out.append(buf, format_iso(*r.time, buf));
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        out += ',';
        append_cell(out, r, i);
    }
    out += "\r\n";
    f.maybe_flush();
}

// A row of an array with _qc columns, held until its flags come (flags()).
void CsvWriter::row_flagged(const Row& r) {
    Flagged& h = flagged_[r.array];
    const std::size_t held = hold(r.array);
    std::string& out = files_[r.array]->buffer();
    char buf[kIsoMax];
    const std::size_t start = out.size();
    h.starts[held] = start;
    if (r.time != nullptr) out.append(buf, format_iso(*r.time, buf));
    std::uint32_t* const slots = h.slots.data() + held * h.room();
    std::size_t next = 0;
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        out += ',';
        append_cell(out, r, i);
        if (h.after[i] != 0) {
            out += ",?";
            slots[next++] = static_cast<std::uint32_t>(out.size() - 1 - start);
        }
    }
    h.placed[held] = next;
    out += "\r\n";
}

// The array's next waiting row: it waits at the end of the file's buffer (unflushed) until
// its flags come.
std::size_t CsvWriter::hold(std::size_t array) {
    Flagged& h = flagged_[array];
    if (h.waiting == ArrayFlagger::kHeldRows) {
        throw Failure(kRunFailure, files_[array]->path() + ": a row came before the flags of " +
                                       std::to_string(h.waiting) + " rows before it");
    }
    const std::size_t held = (h.first + h.waiting) % ArrayFlagger::kHeldRows;
    ++h.waiting;
    return held;
}

// The flags of the earliest waiting row; the buffer may be flushed once no row waits.
void CsvWriter::flags(const RowFlags& f) {
    Flagged& h = flagged_[f.array];
    if (h.offsets.empty()) return;
    if (h.waiting == 0) {
        throw Failure(kRunFailure, files_[f.array]->path() + ": flags came for no row");
    }
    AtomicFile& file = *files_[f.array];
    const std::size_t held = h.first;
    char* const row = file.buffer().data() + h.starts[held];
    const std::uint32_t* const slots = h.slots.data() + held * h.room();
    const std::uint32_t* const offsets = h.offsets.data();
    const std::uint8_t* const flags = f.flags.data();
    const std::size_t placed = h.placed[held];
    for (std::size_t k = 0; k < placed; ++k) {
        // Flags are 1 to 9: one digit.
        row[slots[k]] = static_cast<char>('0' + flags[offsets[k]]);
    }
    h.first = (h.first + 1) % ArrayFlagger::kHeldRows;
    if (--h.waiting == 0) file.maybe_flush();
}

void CsvWriter::finish() {
    for (std::size_t a = 0; a < files_.size(); ++a) {
        if (flagged_[a].waiting != 0) {
            throw Failure(kRunFailure, files_[a]->path() + ": the last rows got no flags");
        }
    }
    for (auto& f : files_) f->finish();
}

void CsvWriter::publish() {
    for (auto& f : files_) f->publish();
}

std::string CsvWriter::array_file(std::size_t array) const {
    return files_[array]->path();
}

std::vector<std::string> CsvWriter::outputs() const {
    std::vector<std::string> out;
    for (const auto& f : files_) out.push_back(f->path());
    return out;
}

}  // namespace flysplit
