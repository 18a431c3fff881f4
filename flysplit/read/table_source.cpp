/*
 * How a table source notes a changed header and turns a decoded line into the unit's row.
 */
#include "flysplit/read/table_source.hpp"

namespace flysplit {

void TableSource::note_changed_header() {
    // Only for a table's first file, and only when the table split off at a header change.
    if (!first_file_ || table_.changed_from.empty()) return;
    detail_ =
        "the header differs from " + table_.changed_from + "'s: a table of its own, " + table_.name;
    note(LogKind::header_changed, detail_, latest());
}

void TableSource::take_row(Unit& u, const Instant* time, std::span<const TableWarning> warnings,
                           std::span<const double> cells, std::span<const std::string_view> texts,
                           std::span<const std::uint8_t> sentinel) {
    const Instant* known = latest();
    if (time != nullptr) latest_ = *time;
    for (const TableWarning& w : warnings) note(w.kind, w.detail, time != nullptr ? time : known);
    row_ = Row{};
    row_.array = table_.array;
    row_.time = time;
    row_.cells = cells;
    row_.texts = texts;
    row_.sentinel = sentinel;
    // u.row points at row_, which the next take_row overwrites.
    u.row = &row_;
}

}  // namespace flysplit
