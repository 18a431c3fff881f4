// The run's log inside the netCDF file: one record per entry along the UNLIMITED dimension
// `log` (log_line, log_kind as CF flag values, log_id, log_detail, log_text), so that the file
// carries its own provenance. Entries are written in blocks as they come.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flysplit/write/netcdf/netcdf_file.hpp"
#include "flysplit/write/table_sink.hpp"

namespace flysplit {

class NetcdfLog {
  public:
    explicit NetcdfLog(NetcdfFile& file);
    // Adds an entry; true when a block is full and take() is due.
    bool add(const LogRecord& e);
    // The entries so far, as a job that writes them (to run where the file's writes run).
    std::function<void()> take();
    std::uint64_t count(LogKind k) const { return counts_[static_cast<std::size_t>(k)]; }

  private:
    NetcdfFile& file_;
    int line_ = -1, kind_ = -1, id_ = -1, detail_ = -1, text_ = -1;
    struct Block {
        std::vector<std::int64_t> lines;
        std::vector<signed char> kinds;
        std::vector<std::int32_t> ids;
        std::vector<std::string> details, texts;
    };
    Block block_;
    std::size_t written_ = 0;
    std::array<std::uint64_t, kLogKinds> counts_{};
};

}  // namespace flysplit
