/*
 * Parses the text header of a TOB1, TOB2 or TOB3 file into a BinaryHeader. The quoted mark picks
 * the line count, header_lines cuts the CR LF lines within kMaxBinaryHeader bytes, and each line
 * is split with the quoted-field splitter. The environment, the TOB2/TOB3 table line, the names,
 * units and processing, and the types are then read in that order. read_types fixes each field's
 * byte offset and the record size, check_frames tests that a record fits in a frame, and
 * build_fields sets out the table's fields the way a TOA5 header would. A malformed line ends in
 * bad_line, which throws and names the file and the line number.
 */
#include "flysplit/read/binary/binary_header.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>

#include "flysplit/failure.hpp"
#include "flysplit/read/table/quoted_fields.hpp"

namespace flysplit {

namespace {

using Fields = std::vector<std::string>;

// Strips only blanks and tabs. This also removes the space padding that fills the type line of a
// TOB2/TOB3 header.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Marked noreturn so that value-returning parsers such as interval_of can end on this call without
// a return.
[[noreturn]] void bad_line(const std::string& file, int no, const std::string& condition) {
    fail_on_file(file, "header line " + std::to_string(no) + ": " + condition);
}

// The header's lines, each without its CR LF (and the blanks that pad the last one).
std::vector<std::string_view> header_lines(std::string_view bytes, int count,
                                           const std::string& file, std::size_t& size) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (static_cast<int>(lines.size()) < count) {
        const std::size_t end = bytes.find("\r\n", at);
        // A line whose CR LF falls at or past kMaxBinaryHeader counts as cut short, like one with
        // no CR LF at all.
        if (end == std::string_view::npos || end >= kMaxBinaryHeader) {
            bad_line(
                file, static_cast<int>(lines.size()) + 1,
                "the header ends before its CR LF (" + std::to_string(count) + " lines expected)");
        }
        lines.push_back(trimmed(bytes.substr(at, end - at)));
        at = end + 2;
    }
    // size becomes the byte just after the last CR LF, which is where the data starts.
    size = at;
    return lines;
}

Fields fields_of(std::string_view line, const std::string& file, int no) {
    FieldSplitter s;
    if (!s.split(line)) bad_line(file, no, "a quote is not closed");
    Fields out;
    for (const Field& f : s.fields()) out.emplace_back(f.text);
    return out;
}

template <class T>
T number_of(const Fields& f, std::size_t i, const char* what, const std::string& file) {
    T v{};
    // A missing field parses as empty and fails. Leading blanks are trimmed because from_chars
    // rejects them.
    const std::string_view s = i < f.size() ? trimmed(f[i]) : std::string_view();
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        bad_line(file, 2, std::string(what) + " '" + std::string(s) + "' is no number");
    }
    return v;
}

// "5 MSEC" -> 5,000,000 ns; a count and one of the units loggers write.
std::int64_t interval_of(std::string_view text, const std::string& file) {
    struct Unit {
        std::string_view word;
        std::int64_t ns;
    };
    static constexpr std::array kUnits{
        Unit{"NSEC", 1},
        Unit{"USEC", 1000},
        Unit{"MSEC", 1000000},
        Unit{"SEC", 1000000000},
        Unit{"MIN", 60000000000},
        Unit{"HR", 3600000000000},
        Unit{"DAY", 86400000000000},
    };
    text = trimmed(text);
    std::int64_t count = 0;
    // With no leading digits, ec is an error and end stays at the start, so the whole text becomes
    // the unit and no unit matches.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    const std::string_view unit = trimmed(text.substr(static_cast<std::size_t>(end - text.data())));
    for (const Unit& u : kUnits) {
        // Units match ignoring case, so "10 Min" gives 600,000,000,000 ns. The bound on count
        // keeps count * u.ns within int64, and negative counts are refused.
        if (ec == std::errc() && count >= 0 && same_ignoring_case(unit, u.word) &&
            count <= std::numeric_limits<std::int64_t>::max() / u.ns) {
            return count * u.ns;
        }
    }
    bad_line(file, 2, "the record interval '" + std::string(text) + "' is no count and unit");
}

// "Sec100Usec" -> 100,000 ns: "Sec", a count (1 when absent) and Msec, Usec or Nsec.
std::int64_t resolution_of(std::string_view text, const std::string& file) {
    text = trimmed(text);
    std::int64_t count = 1;
    std::int64_t ns = 0;
    // Needs "SEC", a count and a 4-letter unit. For "Sec100Usec" the size is 10, rest is "100" and
    // unit is "Usec", so the result is 100 * 1000 = 100,000 ns.
    if (text.size() > 7 && same_ignoring_case(text.substr(0, 3), "SEC")) {
        const std::string_view rest = text.substr(3, text.size() - 7);
        const std::string_view unit = text.substr(text.size() - 4);
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
        if (rest.empty()) count = 1;
        const bool counted = rest.empty() || (ec == std::errc() && end == rest.end());
        // ns stays 0 for trailing text in the count, a count outside 1 to 10^9, or an unknown
        // unit.
        ns = !counted || count <= 0 || count > 1000000000 ? 0
             : same_ignoring_case(unit, "Msec")           ? 1000000
             : same_ignoring_case(unit, "Usec")           ? 1000
             : same_ignoring_case(unit, "Nsec")           ? 1
                                                          : 0;
    }
    // A resolution coarser than one second is refused. Since count is at most 10^9 and ns at most
    // 10^6, the product cannot overflow.
    if (ns == 0 || count * ns > 1000000000) {
        bad_line(file, 2, "the frame time resolution '" + std::string(text) + "' is not known");
    }
    return count * ns;
}

// The table line of a TOB2/TOB3 file.
void read_table_line(BinaryHeader& h, const Fields& f, const std::string& file) {
    if (f.size() < 6 || trimmed(f[0]).empty()) {
        bad_line(file, 2, "no table name, interval, frame size, table size, stamp and resolution");
    }
    // The environment has already been cut to seven fields, so the table name becomes the eighth,
    // ending it as a TOA5 environment does. Field 6 is not read, and field 7, the card removal
    // time, is read only when present.
    h.table.environment.push_back(std::string(trimmed(f[0])));
    h.interval_ns = interval_of(f[1], file);
    h.frame_size = number_of<std::uint32_t>(f, 2, "the frame size", file);
    h.table_size = number_of<std::int64_t>(f, 3, "the table size", file);
    h.stamp = number_of<std::uint16_t>(f, 4, "the validation stamp", file);
    h.resolution_ns = resolution_of(f[5], file);
    if (f.size() > 7) h.card_removed = number_of<std::int64_t>(f, 7, "the card removal time", file);
}

void read_types(BinaryHeader& h, const Fields& names, const Fields& words, const std::string& file,
                int no) {
    // Each field name needs exactly one type word.
    if (words.size() != names.size()) {
        bad_line(file, no,
                 std::to_string(words.size()) + " types for " + std::to_string(names.size()) +
                     " field names");
    }
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::optional<FieldType> t = field_type_of(trimmed(words[i]));
        if (!t) {
            // An unknown type throws kUsageFailure rather than going through bad_line, which gives
            // kRunFailure.
            throw Failure(kUsageFailure, file + ": field '" + names[i] + "' has the type '" +
                                             words[i] + "', which is not known");
        }
        h.types.push_back(*t);
        // Offsets run on from the previous fields: the first field is at 0 and each later one
        // starts where the previous one ends.
        h.offsets.push_back(static_cast<std::uint32_t>(at));
        at += t->size;
        // The running total is checked after each field, so the uint32_t casts of the offsets and
        // of record_size cannot truncate.
        if (at > kMaxFrameSize) bad_line(file, no, "a record of more than 16 MiB");
    }
    h.record_size = static_cast<std::uint32_t>(at);
}

bool is_integer(const BinaryHeader& h, std::size_t i) {
    return i < h.types.size() && h.types[i].encoding == Encoding::integer;
}

// A TOB1's SECONDS, NANOSECONDS and RECORD (integers, in this order, first) fold into
// TIMESTAMP and RECORD; every other field is a field of the table.
std::size_t fold_tob1_time(BinaryHeader& h, const Fields& names) {
    std::size_t first = 0;
    // Names are matched exactly, and the field must also hold integers. For SECONDS, NANOSECONDS,
    // RECORD, T the result is 3. For SECONDS, RECORD it is 2, with no nanoseconds field.
    if (!names.empty() && names[0] == "SECONDS" && is_integer(h, 0)) {
        h.seconds_field = 0;
        first = 1;
        if (names.size() > 1 && names[1] == "NANOSECONDS" && is_integer(h, 1)) {
            h.nanoseconds_field = 1;
            first = 2;
        }
    }
    // RECORD is folded only after a folded SECONDS. A RECORD first in the list stays an ordinary
    // field.
    if (first > 0 && names.size() > first && names[first] == "RECORD" && is_integer(h, first)) {
        h.record_field = first++;
    }
    return first;
}

void add_field(TableHeader& t, std::string name, std::string units, std::string processing) {
    t.names.push_back(std::move(name));
    t.units.push_back(std::move(units));
    t.processing.push_back(std::move(processing));
}

// The table's fields: TIMESTAMP and RECORD where the file gives them, then the others.
void build_fields(BinaryHeader& h, const std::array<Fields, 3>& text) {
    const Fields& names = text[0];
    std::size_t first = 0;
    // TOB1 gets TIMESTAMP and RECORD only when they were folded from its fields. TOB2 gets
    // TIMESTAMP from the frames, and TOB3 also gets RECORD from the frames.
    if (h.kind == BinaryKind::tob1) {
        first = fold_tob1_time(h, names);
        if (h.seconds_field) {
            add_field(h.table, "TIMESTAMP", "TS", "");
            h.source.push_back(BinaryHeader::kFrameTime);
        }
        if (h.record_field) {
            add_field(h.table, "RECORD", "RN", "");
            h.source.push_back(static_cast<int>(*h.record_field));
        }
    } else {
        add_field(h.table, "TIMESTAMP", "TS", "");
        h.source.push_back(BinaryHeader::kFrameTime);
        if (h.kind == BinaryKind::tob3) {
            add_field(h.table, "RECORD", "RN", "");
            h.source.push_back(BinaryHeader::kFrameRecord);
        }
    }
    // Fields before first were folded into TIMESTAMP or RECORD, so they are not listed again.
    // source[k] records which record field feeds table field k.
    for (std::size_t i = first; i < names.size(); ++i) {
        add_field(h.table, names[i], text[1][i], text[2][i]);
        h.source.push_back(static_cast<int>(i));
    }
}

void check_counts(const std::array<Fields, 3>& text, const std::string& file, int first_no) {
    const std::size_t n = text[0].size();
    // A names line that splits into one empty field counts as having no names.
    if (n == 0 || (n == 1 && text[0][0].empty())) bad_line(file, first_no, "no field names");
    if (text[1].size() != n) {
        bad_line(
            file, first_no + 1,
            std::to_string(text[1].size()) + " units for " + std::to_string(n) + " field names");
    }
    if (text[2].size() != n) {
        bad_line(file, first_no + 2,
                 std::to_string(text[2].size()) + " processing words for " + std::to_string(n) +
                     " field names");
    }
}

void check_frames(const BinaryHeader& h, const std::string& file) {
    // TOB1 has no frames. A frame must hold its header, the 4-byte footer and at least one record,
    // so records_per_frame is at least 1. The widening to uint64_t keeps the sum from overflowing.
    if (!h.framed()) return;
    if (h.frame_size > kMaxFrameSize ||
        h.frame_size < h.frame_header_size() + 4 + static_cast<std::uint64_t>(h.record_size)) {
        bad_line(file, 2,
                 "a frame of " + std::to_string(h.frame_size) + " bytes holds no record of " +
                     std::to_string(h.record_size) + " bytes");
    }
}

}  // namespace

std::optional<BinaryKind> binary_kind_of(std::string_view first_bytes) {
    // Compares the first six bytes, quotes included. Shorter input cannot match.
    if (first_bytes.substr(0, 6) == "\"TOB1\"") return BinaryKind::tob1;
    if (first_bytes.substr(0, 6) == "\"TOB2\"") return BinaryKind::tob2;
    if (first_bytes.substr(0, 6) == "\"TOB3\"") return BinaryKind::tob3;
    return std::nullopt;
}

TableShape BinaryHeader::shape() const {
    TableShape s;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::optional<FieldType> type = table_field_type(i);
        // A field with no binary type, which is the time, becomes a timestamp stored as real64.
        s.kinds.push_back(!type ? ColumnMeta::Kind::timestamp : column_kind_of(*type));
        s.storage.push_back(!type ? ColumnMeta::Storage::real64 : storage_of(*type));
    }
    // The time column itself is no value; its kind is not read.
    if (framed() && interval_ns > 0) s.median_interval = static_cast<double>(interval_ns) / 1e9;
    return s;
}

BinaryHeader parse_binary_header(std::string_view bytes, const std::string& file) {
    BinaryHeader h;
    const std::optional<BinaryKind> kind = binary_kind_of(bytes);
    if (!kind) bad_line(file, 1, "no binary table file mark \"TOB1\", \"TOB2\" or \"TOB3\"");
    h.kind = *kind;
    const int count = h.framed() ? 6 : 5;
    const std::vector<std::string_view> lines = header_lines(bytes, count, file, h.header_size);
    Fields env = fields_of(lines[0], file, 1);
    // A framed environment keeps seven fields, and an eighth field, when present, is kept as the
    // creation time.
    if (h.framed()) {
        if (env.size() > 7) h.created = env[7];
        env.resize(7);
    }
    h.table.environment = std::move(env);
    // This is a 1-based line number. Its line sits at index first - 1, and the types line is line
    // first + 3.
    const int first = h.framed() ? 3 : 2;  // the line of the field names
    if (h.framed()) read_table_line(h, fields_of(lines[1], file, 2), file);
    std::array<Fields, 3> text;
    for (int i = 0; i < 3; ++i) {
        text[static_cast<std::size_t>(i)] =
            fields_of(lines[static_cast<std::size_t>(first - 1 + i)], file, first + i);
    }
    // The counts are checked before read_types matches types to names. check_frames needs
    // record_size from read_types, and build_fields needs the types for is_integer.
    check_counts(text, file, first);
    read_types(h, text[0], fields_of(lines[static_cast<std::size_t>(first + 2)], file, first + 3),
               file, first + 3);
    check_frames(h, file);
    build_fields(h, text);
    return h;
}

BinaryHeader read_binary_header(const std::string& path) {
    // The file is closed when f goes out of scope, including when a failure throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) fail_on_file(path, "cannot be read");
    std::string bytes(kMaxBinaryHeader, '\0');
    // A file shorter than kMaxBinaryHeader gives only its own bytes. The string is cut to what was
    // read, so parsing never sees padding.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
    if (std::ferror(f.get())) fail_on_file(path, "cannot be read");
    return parse_binary_header(bytes, path);
}

}  // namespace flysplit
