/*
 * Log rows are written straight into the file's buffer as CSV with CRLF line ends, and each entry
 * is counted by its kind.
 */
#include "flysplit/write/run_log.hpp"

#include "flysplit/write/csv/csv_writer.hpp"

namespace flysplit {

std::string log_text(std::string_view line) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t n = std::min(line.size(), kLogTextBytes);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        // The backslash is escaped too, so every \x in the text is one the escaping made; a tab
        // byte, say, becomes \x09.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // Marks a line cut at kLogTextBytes.
    if (n < line.size()) out += " ...";
    return out;
}

RunLog::RunLog(const std::string& path) : file_(path) {
    file_.write("line,kind,id,detail,text\r\n");
}

void RunLog::entry(std::uint64_t line_no, LogKind kind, std::optional<std::int32_t> id,
                   std::string_view detail, std::string_view text) {
    // The kind's value indexes counts_, which has kLogKinds slots.
    ++counts_[static_cast<std::size_t>(kind)];
    std::string& out = file_.buffer();
    out += std::to_string(line_no);
    out += ',';
    out += log_kind_name(kind);
    out += ',';
    // With no id the field is left empty, so every row keeps five fields.
    if (id) out += std::to_string(*id);
    out += ',';
    append_csv_field(out, detail);
    out += ',';
    append_csv_field(out, log_text(text));
    out += "\r\n";
    file_.maybe_flush();
}

std::uint64_t RunLog::entries() const {
    std::uint64_t n = 0;
    for (std::uint64_t c : counts_) n += c;
    return n;
}

}  // namespace flysplit
