// What the sources of every table kind share (a source reads one file of a logger table):
// the log entries of a unit, the row it became, the header-changed entry at the first line
// of a changed table's first file, and the latest row time of the logger table, which its
// reader holds from file to file.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "flysplit/read/record_checks.hpp"
#include "flysplit/read/row_source.hpp"
#include "flysplit/read/table_reader.hpp"

namespace flysplit {

class TableSource : public RowSource {
  protected:
    TableSource(const LoggerTable& table, std::optional<Instant>& latest, const std::string& path)
        : table_(table), latest_(latest), first_file_(table.files.front() == path) {}

    const Instant* latest() const { return latest_ ? &*latest_ : nullptr; }
    // A new unit, then its notes handed over with it.
    void start(Unit& u) {
        u = Unit{};
        count_ = 0;
    }
    void hand_over(Unit& u) const { u.notes = std::span<const LogNote>(notes_.data(), count_); }
    void note(LogKind kind, std::string_view detail, const Instant* at) {
        notes_[count_++] = LogNote{kind, std::nullopt, detail, at};
    }
    // At the first line of the file: the first file of a table whose header changed says so.
    void note_changed_header();
    // The row of `cells` at `time` (null: none), after its warnings (each logged at the row's
    // time, or at the latest known when it has none).
    void take_row(Unit& u, const Instant* time, std::span<const TableWarning> warnings,
                  std::span<const double> cells, std::span<const std::string_view> texts,
                  std::span<const std::uint8_t> sentinel);

    const LoggerTable& table_;

  private:
    std::optional<Instant>& latest_;
    bool first_file_;
    std::string detail_;
    std::array<LogNote, 3> notes_;
    std::size_t count_ = 0;
    Row row_;
};

}  // namespace flysplit
