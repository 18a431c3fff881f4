// A layout written back as layout file text (for --infer and --show-layout).
#include <charconv>
#include <string>

#include "flysplit/layout/layout_file.hpp"

namespace flysplit {

namespace {

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string number(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

template <class T, class F>
std::string list(const std::vector<T>& items, F&& text) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + text(items[i]);
    return out + "]";
}

std::string time_table(const TimeFields& t) {
    std::string out;
    auto field = [&](const char* name, int p) {
        if (p == 0) return;
        out += (out.empty() ? "{ " : ", ") + std::string(name) + " = " + std::to_string(p);
    };
    field("year", t.year);
    field("day", t.day);
    field("hhmm", t.hhmm);
    field("seconds", t.seconds);
    return out + " }";
}

void write_array(std::string& out, const ArrayLayout& a) {
    if (!a.table.empty()) {
        write_table_entry(out, a);
        return;
    }
    out += "\n[" + std::to_string(a.id) + "]\n";
    out += "name = " + quoted(a.name) + "\n";
    out += "values = " + std::to_string(a.values) + "\n";
    if (a.time.any()) out += "time = " + time_table(a.time) + "\n";
    out += "columns = " + list(a.columns, quoted) + "\n";
    if (a.sentinels != std::vector<double>{-6999.0, 6999.0}) {
        out += "sentinels = " + list(a.sentinels, number) + "\n";
    }
    if (!a.factors.empty()) {
        out += "calibration = { factors = " + list(a.factors, number) +
               ", keep_raw = " + (a.keep_raw ? "true" : "false") + " }\n";
    }
    if (!a.status_positions.empty()) {
        auto position = [](int p) { return std::to_string(p); };
        out += "status = { positions = " + list(a.status_positions, position) +
               ", bits = " + std::to_string(a.status_bits) + " }\n";
    }
}

}  // namespace

std::string layout_to_toml(const Layout& layout) {
    std::string out = "# flysplit layout (" + layout.source + ")\n";
    out += "utc_offset = " + number(layout.utc_offset) + "\n";
    if (layout.year) out += "year = " + std::to_string(*layout.year) + "\n";
    if (!layout.unit_spellings.empty()) {
        out += "\n[units]\n";
        for (const auto& [from, to] : layout.unit_spellings) {
            out += quoted(from) + " = " + quoted(to) + "\n";
        }
    }
    for (const ArrayLayout& a : layout.arrays) write_array(out, a);
    return out;
}

}  // namespace flysplit
