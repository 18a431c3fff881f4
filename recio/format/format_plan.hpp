// A record format planned for writing: its passes laid out as flat lists of steps, each
// repeat and group unrolled, so that a write runs down a list instead of walking the
// format. The first pass runs from the format's start, every later record from the
// reversion point. A column skip before a field or literal is part of that step; skips
// after the last one write nothing and are dropped. Fields of one descriptor that follow
// each other at equal distances make one step, a run, edited with one call.
//   "(F10.1,2X,I3,(3F10.2,1X))"  first: F10.1, I3 after 2, 3 F10.2 10 apart
//                                again: 3 F10.2 10 apart
//   "(F5.2,1X,(3(I1,1X)))"       first: F5.2, 3 I1 after 1, 2 apart
// The head of the first pass, its leading Iw and Fw.d fields and literals, keeps the text it
// was last written as, with the items it was written from: records that repeat the items
// of the record before (clock columns, mostly) take the text again instead of editing it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recio/format/field_runs.hpp"
#include "recio/items.hpp"

namespace recio {
class Format;
}

namespace recio::detail {

struct PlanStep {
    enum class Kind : std::uint8_t { a, aw, iw, fwd, literal };
    Kind kind = Kind::a;
    std::uint32_t skip = 0;   // columns skipped before the step
    std::uint32_t width = 0;  // w; for a literal, its length
    std::uint32_t text = 0;   // a literal's offset in FormatPlan::texts
    int d = 0;                // d of Fw.d
    std::uint32_t count = 1;  // fields of a run of Iw, Fw.d or Aw
    std::uint32_t pitch = 0;  // columns from one field of a run to the next
    RunEdit edit = nullptr;   // the run edit chosen for the descriptor, w and d
};

// The most items and columns a head takes.
inline constexpr std::size_t kMaxHeadItems = 8;
inline constexpr std::size_t kMaxHeadColumns = 64;

// The text the head was last written as, and the kinds and bits (of the real, or of the
// integer) of the items it was written from.
struct HeadMemo {
    bool filled = false;
    std::array<ItemKind, kMaxHeadItems> kinds{};
    std::array<std::uint64_t, kMaxHeadItems> values{};
    std::array<char, kMaxHeadColumns> text{};
};

struct FormatPlan {
    std::vector<PlanStep> first;  // from the start of the format to its end
    std::vector<PlanStep> again;  // from the reversion point to the end
    bool first_takes_item = false;
    bool again_takes_item = false;
    std::string texts;  // the literals, one after the other
    // The head: its steps (0: the format has none), the items it takes, the columns it
    // fills. Its memo is written by every write with the format: one run, one thread, like
    // the record buffer.
    std::size_t head_steps = 0;
    std::size_t head_items = 0;
    std::size_t head_columns = 0;
    mutable HeadMemo head;
};

// Passes of more fields and literals than this are not laid out: such a format is written
// by walking it.
inline constexpr std::size_t kMaxPlanSteps = 4096;

// The plan of `format`, or nothing when a pass would take more than kMaxPlanSteps steps.
std::shared_ptr<const FormatPlan> plan_format(const Format& format);

}  // namespace recio::detail
