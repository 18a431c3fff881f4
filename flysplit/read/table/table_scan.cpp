/*
 * Gathers, in one pass over the data lines of a table's files, what scan_table turns into the
 * table's shape. Scan::line adds each line's time step to a bounded histogram and sets flags per
 * field from the quoted fields; shape() turns the flags, the record field and the processing into
 * kinds, and the histogram into the median step. The previous time is kept from file to file, so
 * the step from one file's last line to the next file's first counts too.
 */
#include "flysplit/read/table/table_scan.hpp"

#include <cstring>
#include <map>

#include "flysplit/read/table/quoted_fields.hpp"
#include "flysplit/read/input.hpp"
#include "flysplit/read/table/table_lines.hpp"
#include "flysplit/read/table/table_number.hpp"
#include "flysplit/read/table/table_time.hpp"

namespace flysplit {

namespace {

// Distinct time steps (in microseconds) counted for the median; a table has a few.
constexpr std::size_t kMaxSteps = 4096;

// Set and never cleared: in shape() one text value makes the field text, whatever its other values
// are.
struct FieldSeen {
    bool text = false;
    bool time = false;
};

class Scan {
  public:
    Scan(const TableHeader& h, std::int64_t offset)
        : h_(h), offset_(offset), seen_(h.names.size()) {}

    void line(std::string_view line) {
        if (h_.time_field()) step(line);
        // Only quoted fields after the first tell text and times apart: most lines of a
        // numeric table have none.
        const std::size_t first_end = line.find(',', line.starts_with('"') ? 1 : 0);
        if (first_end == std::string_view::npos ||
            std::memchr(line.data() + first_end, '"', line.size() - first_end) == nullptr) {
            return;
        }
        // A line that splits badly or into another count of fields than the header names is not
        // classified, so a field's index always matches its name.
        if (!splitter_.split(line) || splitter_.fields().size() != seen_.size()) return;
        const std::vector<Field>& fs = splitter_.fields();
        for (std::size_t i = 0; i < fs.size(); ++i) {
            if (fs[i].quoted) classify(fs[i].text, seen_[i]);
        }
    }

    TableShape shape() const {
        TableShape s;
        for (std::size_t i = 0; i < seen_.size(); ++i) {
            ColumnMeta::Kind k = ColumnMeta::Kind::number;
            if (h_.record_field() == i) {
                // Lines whose record number is no number are rejected, not text.
            } else if (seen_[i].text) {
                k = ColumnMeta::Kind::text;
            } else if (seen_[i].time ||
                       (!seen_[i].text && processing_gives_time(h_.processing[i]))) {
                k = ColumnMeta::Kind::timestamp;
            }
            s.kinds.push_back(k);
        }
        s.median_interval = median_step();
        return s;
    }

  private:
    // Offset 0 suffices: only whether the value is a time matters, not which instant. An empty
    // value or a number, NAN and INF among them, leaves the flags as they were.
    void classify(std::string_view v, FieldSeen& seen) const {
        double x = 0;
        Instant t;
        if (v.empty() || read_table_number(v, x)) return;
        if (parse_table_time(v, 0, t)) {
            seen.time = true;
        } else {
            seen.text = true;
        }
    }

    void step(std::string_view line) {
        std::string_view first = line.substr(0, line.find(','));
        if (first.size() >= 2 && first.front() == '"' && first.back() == '"') {
            first = first.substr(1, first.size() - 2);
        }
        Instant t;
        if (!parse_table_time(first, offset_, t)) return;
        // Only a later time adds a step; an equal or earlier one still becomes the previous time,
        // so a clock set back starts the steps anew from it.
        if (have_prev_ && prev_ < t) {
            double d =
                static_cast<double>(t.whole - prev_.whole) + (t.fraction() - prev_.fraction());
            // Rounded to the microsecond: from 12:45:00.05 to 12:45:00.15, d is 0.1 and us is
            // 100000. Once kMaxSteps distinct steps are held, a new one is dropped but a known one
            // is still counted.
            auto us = static_cast<std::int64_t>(d * 1e6 + 0.5);
            auto it = steps_.find(us);
            if (it != steps_.end()) {
                ++it->second;
            } else if (steps_.size() < kMaxSteps) {
                steps_.emplace(us, 1);
            }
        }
        prev_ = t;
        have_prev_ = true;
    }

    std::optional<double> median_step() const {
        std::uint64_t n = 0;
        for (const auto& [us, c] : steps_) n += c;
        if (n == 0) return std::nullopt;
        std::uint64_t seen = 0;
        for (const auto& [us, c] : steps_) {
            seen += c;
            // The map is ordered by step, so this is the lower median: {1 s: 1, 2 s: 1} gives n 2,
            // and at 1 s 2 × 1 ≥ 2.
            if (2 * seen >= n) return static_cast<double>(us) / 1e6;
        }
        return std::nullopt;
    }

    const TableHeader& h_;
    std::int64_t offset_;
    std::vector<FieldSeen> seen_;
    FieldSplitter splitter_;
    std::map<std::int64_t, std::uint64_t> steps_;
    Instant prev_;
    bool have_prev_ = false;
};

}  // namespace

TableShape scan_table(const std::vector<std::string>& files, const TableHeader& h,
                      std::int64_t offset_seconds) {
    Scan scan(h, offset_seconds);
    for (const std::string& f : files) {
        InputStream in({f});
        TableLines lines(h);
        std::string_view line;
        bool too_long = false;
        for (int no = 1; in.next(line, too_long); ++no) {
            // The file's own header lines are not scanned; past them TableLines decides, so a
            // header inside a file and a line over the length limit stay out of the scan.
            if (no <= kTableHeaderLines) continue;
            if (lines.next(line) == TableLines::Line::data && !too_long) scan.line(line);
        }
    }
    return scan.shape();
}

}  // namespace flysplit
