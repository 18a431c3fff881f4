// Inference's guess checked against its own sample: the split is run over the first lines
// of the input under the inferred layout, and an array whose time fields would have most of
// its sampled lines rejected is read with fewer time fields (the last ones dropped while a
// time remains), or with none, whichever first keeps most of them.
//   5,100.0,1200,7 (five lines): 100.0 looks like an hhmm, but no array gives a day, so
//   every line would be rejected (no_year); the array is read without time fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/layout/layout.hpp"

namespace flysplit {

// The first lines of the input, as inference read them: at most kMaxLines lines and about
// kMaxBytes bytes.
class InferSample {
  public:
    static constexpr std::size_t kMaxLines = 4096;
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

    void add(std::string_view line) {
        if (lines_.size() >= kMaxLines || bytes_ >= kMaxBytes) return;
        lines_.emplace_back(line);
        bytes_ += line.size();
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
    std::size_t bytes_ = 0;
};

// Checks each array of `layout` with time fields against `sample` (`year`: the year given on
// the command line, if any) and changes its time fields and columns where the split would
// reject most of its lines; each change is explained in `notes`.
void check_time_readings(Layout& layout, const InferSample& sample, std::optional<int> year,
                         std::vector<std::string>* notes);

}  // namespace flysplit
