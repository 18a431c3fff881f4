// The CSV writer: <out>/<stem>_<name>.csv per array, RFC 4180 with CR LF, a header row
// "time,<columns>", the time in ISO 8601 UTC, each value as the shortest text that reads
// back to the same double, empty cells for sentinels and missing values. Text columns hold
// their text (quoted where it needs it), time columns (the time of a maximum, say) ISO 8601
// UTC text. A column the layout tests is followed by <column>_qc, its aggregate quality flag;
// the rows of such an array wait in the file's buffer for their flags (write/flagging.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/text/calendar.hpp"
#include "flysplit/write/atomic_file.hpp"
#include "flysplit/write/row_sink.hpp"

namespace flysplit {

// A CSV field: quoted (with doubled quotes) when it holds a comma, quote, CR or LF.
void append_csv_field(std::string& out, std::string_view field);

class CsvWriter : public RowSink {
  public:
    CsvWriter(const Layout& layout, const std::string& out_dir, const std::string& stem);

    void row(const Row& r) override;
    void flags(const RowFlags& f) override;
    void finish() override;
    void publish() override;
    std::vector<std::string> outputs() const override;
    std::string array_file(std::size_t array) const override;
    // A cell with a text is written as that text.
    bool reads_values() const override { return false; }

  private:
    // A flagged array's columns with a _qc column, and its rows waiting for their flags: the
    // last in the file's buffer, which is not flushed meanwhile.
    struct Flagged {
        std::vector<std::uint8_t> after;  // per cell: 1 when a _qc column follows it
        // Per such cell, in order: its aggregate flag's place among a row's flags.
        std::vector<std::uint32_t> offsets;
        // Per waiting row (a ring, the earliest at `first`): its start in the buffer, and its
        // flag placeholders ('?') from there, room for one per cell, `placed` of them set.
        std::vector<std::size_t> starts;
        std::vector<std::size_t> placed;
        std::vector<std::uint32_t> slots;  // a row's room after another's
        std::size_t first = 0, waiting = 0;

        std::size_t room() const { return offsets.size() + 1; }  // one after every cell
    };

    char* plain_row(const Row& r, char* start, Flagged* qc, std::size_t held);
    void row_with_texts(const Row& r);
    void row_flagged(const Row& r);
    // The array's next waiting row, its place in the ring.
    std::size_t hold(std::size_t array);
    void append_cell(std::string& out, const Row& r, std::size_t i);

    std::vector<std::unique_ptr<AtomicFile>> files_;
    // Per array, per cell: what the column holds.
    std::vector<std::vector<ColumnMeta::Kind>> kinds_;
    // Per array: every column holds numbers (the rows take the plain path).
    std::vector<char> plain_;
    std::vector<Flagged> flagged_;  // per array; no offsets: written as it comes
    IsoFormatter iso_;
    // Room for a plain row at its longest, written here and appended to the file's buffer:
    // growing the buffer by the longest row would fill that room on every row.
    std::vector<char> row_room_;
};

}  // namespace flysplit
