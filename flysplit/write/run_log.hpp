// The run's log, <out>/<stem>_log.csv: one row "line,kind,id,detail,text" per rejected line
// and per time going backwards, with a count per kind.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "flysplit/read/mixed/decode_mixed.hpp"
#include "flysplit/write/atomic_file.hpp"

namespace flysplit {

// The line as log text: bytes outside printable ASCII, and the backslash, as \xHH, so the
// log stays plain text whatever the input held. At most kLogTextBytes bytes of the line.
inline constexpr std::size_t kLogTextBytes = 1024;
std::string log_text(std::string_view line);

class RunLog {
  public:
    explicit RunLog(const std::string& path);

    void entry(std::uint64_t line_no, LogKind kind, std::optional<std::int32_t> id,
               std::string_view detail, std::string_view text);
    std::uint64_t count(LogKind k) const { return counts_[static_cast<std::size_t>(k)]; }
    std::uint64_t entries() const;

    AtomicFile& file() { return file_; }
    const std::string& path() const { return file_.path(); }

  private:
    AtomicFile file_;
    std::array<std::uint64_t, kLogKinds> counts_{};
};

}  // namespace flysplit
