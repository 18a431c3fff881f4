// Where decoded rows go: the writers, each writing the rows of every array of the layout.
// The decoding knows nothing of output formats; each writer (CSV, netCDF, the page) is a
// RowSink, and a run hands every row and every log entry to each writer it chose (Writers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/read/log_kind.hpp"
#include "flysplit/text/calendar.hpp"
#include "flysplit/text/text_room.hpp"

namespace flysplit {

// One row of table `array` (the layout's index).
struct Row {
    std::size_t array = 0;
    const Instant* time = nullptr;  // null when no time is known
    std::uint64_t line = 0;         // its input line, from 1 through all inputs
    // The cells, as columns_of() names them: NaN for an empty cell, and for a cell with a
    // text when no writer of the run reads such values (RowSink::reads_values).
    std::span<const double> cells;
    // Empty, or one text per cell: a non-empty text is the cell as a writer of text may
    // copy it as it stands; an empty one leaves the writer to the double.
    std::span<const std::string_view> texts;
    // Empty, or per cell: 0, or which of the array's sentinels (from 1) the value was; such a
    // cell is NaN, and a writer that keeps sentinels apart takes the value from the layout.
    std::span<const std::uint8_t> sentinel;
    // Every text may be read kTextRoom characters from its start (the decoder keeps that
    // room past each), so that a writer copies short texts in one block.
    bool texts_have_room = false;
};

// One entry of the run's log: a rejected line, or a warning about a row.
struct LogRecord {
    std::uint64_t line = 0;
    LogKind kind = LogKind::bad_data;
    std::optional<std::int32_t> id;
    std::string_view detail;
    std::string_view text;            // the line as it stands
    const Instant* latest = nullptr;  // the latest row time known at that line, if any
};

// The quality flags of one row, laid out by its array's flag plan (qc/flag_plan.hpp): given
// late, a block of rows at a time (a spike test needs the next value; write/flagging.hpp), in
// the order of the array's rows, the last rows' before finish().
struct RowFlags {
    std::size_t array = 0;
    std::uint64_t index = 0;  // the row's place among its array's rows, from 0
    std::uint64_t line = 0;   // the row's input line
    std::span<const std::uint8_t> flags;
};

class RowSink {
  public:
    virtual ~RowSink() = default;
    virtual void row(const Row& r) = 0;
    // The flags of an earlier row; writers that write no flags ignore them.
    virtual void flags(const RowFlags&) {}
    // A log entry, in line order among the rows; writers that keep no log ignore it.
    virtual void log(const LogRecord&) {}
    // Every row is in: make the tables complete on disk, not yet visible.
    virtual void finish() = 0;
    // Put the finished tables in place.
    virtual void publish() = 0;
    // The files written, for the summary.
    virtual std::vector<std::string> outputs() const = 0;
    // Whether the writer reads the value of a cell that has a text. When no writer does,
    // the decoder may leave such cells NaN (and spare reading their values).
    virtual bool reads_values() const { return true; }
    // Whether the writer writes the flags of columns flagged for their sentinels alone (no
    // test asked of them). When no writer does, such columns are not flagged, sparing runs
    // without tests the reading of every value.
    virtual bool writes_sentinel_flags() const { return false; }
    // The file that holds the rows of `array`, for the summary; empty when none of its own.
    virtual std::string array_file(std::size_t /*array*/) const { return {}; }
    // The writer's own lines at the end of the summary (its file, its notes).
    virtual std::vector<std::string> summary_lines() const { return {}; }
};

// The writers of one run, each handed everything in turn.
class Writers : public RowSink {
  public:
    void add(std::unique_ptr<RowSink> s) { sinks_.push_back(std::move(s)); }
    void row(const Row& r) override {
        for (auto& s : sinks_) s->row(r);
    }
    void log(const LogRecord& e) override {
        for (auto& s : sinks_) s->log(e);
    }
    void flags(const RowFlags& f) override {
        for (auto& s : sinks_) s->flags(f);
    }
    // Each writer's last writes, and its wait for them to reach the disk, side by side with
    // the others': one's wait hides another's. The first failure, in the writers' order, is
    // the run's.
    void finish() override;
    void publish() override {
        for (auto& s : sinks_) s->publish();
    }
    bool reads_values() const override {
        for (const auto& s : sinks_) {
            if (s->reads_values()) return true;
        }
        return false;
    }
    bool writes_sentinel_flags() const override {
        for (const auto& s : sinks_) {
            if (s->writes_sentinel_flags()) return true;
        }
        return false;
    }
    // The first writer's that names one.
    std::string array_file(std::size_t array) const override {
        for (const auto& s : sinks_) {
            std::string f = s->array_file(array);
            if (!f.empty()) return f;
        }
        return {};
    }
    std::vector<std::string> summary_lines() const override {
        std::vector<std::string> all;
        for (const auto& s : sinks_) {
            for (std::string& l : s->summary_lines()) all.push_back(std::move(l));
        }
        return all;
    }
    std::vector<std::string> outputs() const override {
        std::vector<std::string> all;
        for (const auto& s : sinks_) {
            for (std::string& o : s->outputs()) all.push_back(std::move(o));
        }
        return all;
    }

  private:
    std::vector<std::unique_ptr<RowSink>> sinks_;
};

}  // namespace flysplit
