// The quick-look page: <out>/<stem>_look.html, one self-contained HTML page that draws every
// column of every array on one shared time axis, with the run's summary and marks for gaps,
// sentinels, rejected lines and times going backwards. Rows are decimated as they come into
// a fixed number of time buckets per array, so memory does not grow with the input.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flysplit/layout/layout.hpp"
#include "flysplit/write/atomic_file.hpp"
#include "flysplit/write/look/look_array.hpp"
#include "flysplit/write/row_sink.hpp"

namespace flysplit {

// Whether this build holds the drawing library the page embeds.
bool look_available();

// Time buckets per array for a page of `columns` columns in all (a column the layout tests
// counts twice: its flag marks take about as much as its values): kBuckets, fewer when the
// columns are many, so that their cells (about 100 bytes each) stay within kLookCells
// (about 53 MB) however many columns there are; an even count (a grid folds pairs), at
// least two.
//   look_buckets(256) == 2000   look_buckets(512) == 1000   look_buckets(9998) == 50
std::size_t look_buckets(std::size_t columns);

class LookWriter : public RowSink {
  public:
    static constexpr std::size_t kBuckets = 2000;
    static constexpr std::size_t kLookCells = kBuckets * 256;

    LookWriter(const Layout& layout, const std::string& out_dir, const std::string& stem,
               std::vector<std::string> inputs);

    void row(const Row& r) override;
    void flags(const RowFlags& f) override;
    void log(const LogRecord& e) override;
    void finish() override;
    void publish() override;
    std::vector<std::string> outputs() const override;
    std::vector<std::string> summary_lines() const override;

    // The time buckets of each array's grid (look_buckets).
    std::size_t buckets() const { return buckets_; }

  private:
    // Log entries by kind in time buckets, placed at the latest row time known.
    struct LogCell {
        std::array<std::uint64_t, kLogKinds> n{};
        double t = 0;  // the earliest time of its entries
        bool empty() const;
        void merge(const LogCell& later);
    };
    void write_page_data();
    void write_log_json(JsonText& j, double t_ref) const;

    const Layout* layout_;
    std::vector<std::string> inputs_;
    std::string stem_;
    std::size_t buckets_;
    std::vector<ArrayLook> arrays_;
    BucketGrid log_grid_{kBuckets};
    std::vector<LogCell> log_cells_;
    LogCell log_before_;  // entries before any time was known
    std::uint64_t lines_ = 0;
    std::optional<double> first_t_, last_t_;
    AtomicFile file_;
};

}  // namespace flysplit
