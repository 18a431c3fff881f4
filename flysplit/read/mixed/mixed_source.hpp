// Mixed-array files as a source of units: every line of the input (all mixed-array files,
// read as one stream) decoded by the layout into a row of its array, or rejected.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "flysplit/read/input.hpp"
#include "flysplit/read/mixed/decode_mixed.hpp"
#include "flysplit/read/row_source.hpp"

namespace flysplit {

class MixedSource : public RowSource {
  public:
    MixedSource(InputStream& input, LineDecoder& decoder) : input_(input), decoder_(decoder) {}

    bool next(Unit& u) override;
    std::uint64_t bytes_read() const override { return input_.bytes_read(); }

  private:
    void note(LogKind kind, std::optional<std::int32_t> id, std::string_view detail,
              const Instant* latest) {
        notes_[count_++] = LogNote{kind, id, detail, latest};
    }

    InputStream& input_;
    LineDecoder& decoder_;
    std::optional<Instant> latest_;  // the latest row time
    std::string detail_;
    std::array<LogNote, 2> notes_;
    std::size_t count_ = 0;
    Row row_;
};

}  // namespace flysplit
