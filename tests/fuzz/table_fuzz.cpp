// Fuzz target: a table file holding the input bytes, its lines read as a run reads them.
// The first four lines are its header (a malformed one is refused with Failure); each
// further line becomes a row of as many cells as the header has columns, or a rejection
// (never a crash, a hang or unbounded memory). A row's texts are one per cell or none.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/failure.hpp"
#include "flysplit/layout/columns.hpp"
#include "flysplit/read/table/table_header.hpp"
#include "flysplit/read/table/decode_table.hpp"

using namespace flysplit;

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = lines_of(text);
    if (lines.size() < kTableHeaderLines) return 0;
    std::array<std::string, kTableHeaderLines> head;
    for (std::size_t i = 0; i < head.size(); ++i) head[i] = std::string(lines[i]);
    TableHeader h;
    try {
        h = parse_table_header(head, "fuzz.dat");
    } catch (const Failure&) {
        return 0;
    }
    // Kinds from the processing words: times for TMx/TMn, text for "Smp" of empty units.
    TableShape shape;
    for (std::size_t i = 0; i < h.names.size(); ++i) {
        shape.kinds.push_back(processing_gives_time(h.processing[i]) ? ColumnMeta::Kind::timestamp
                              : h.units[i].empty() && h.processing[i] == "Smp"
                                  ? ColumnMeta::Kind::text
                                  : ColumnMeta::Kind::number);
    }
    shape.median_interval = 1.0;
    const ArrayLayout a = table_array(h, shape, "fuzz", {});
    const std::size_t cells = columns_of(a).size();
    TableDecoder decoder(h, a, 3600);
    for (std::size_t i = kTableHeaderLines; i < lines.size(); ++i) {
        const TableDecoded& d = decoder.decode(lines[i]);
        if (!d.is_row) continue;
        if (d.cells.size() != cells) std::abort();
        if (!d.texts.empty() && d.texts.size() != cells) std::abort();
    }
    return 0;
}
