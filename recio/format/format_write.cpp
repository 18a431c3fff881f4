// Formatted writing: items edited into fixed-column records by the format's plan.
#include <algorithm>
#include <bit>
#include <cstring>

#include "recio/channel/channel.hpp"
#include "recio/format/field_runs.hpp"
#include "recio/format/format.hpp"
#include "recio/format/format_plan.hpp"
#include "recio/format/format_write_walk.hpp"
#include "recio/number/number_edit_fast.hpp"

namespace recio {

namespace {

using detail::PlanStep;

Format::Op descriptor(PlanStep::Kind kind) {
    switch (kind) {
        case PlanStep::Kind::fwd:
            return Format::Op::fwd;
        case PlanStep::Kind::iw:
            return Format::Op::iw;
        case PlanStep::Kind::aw:
            return Format::Op::aw;
        default:
            return Format::Op::a;
    }
}

bool suits(PlanStep::Kind kind, const OutItem& item) {
    switch (kind) {
        case PlanStep::Kind::fwd:
            return item.kind == ItemKind::real;
        case PlanStep::Kind::iw:
            return item.kind == ItemKind::integer;
        default:
            return item.kind == ItemKind::text;
    }
}

// Edits items[0, n) with the run `s`, n >= 1. A failure stops as the fields one by one
// would: at the first item of the wrong kind or field past the record length.
void edit_run(detail::OutRecord& rec, const PlanStep& s, const OutItem* items, std::size_t n) {
    const std::size_t fit = rec.fitting(n, s.width, s.pitch);
    const std::size_t done = s.edit(items, fit, static_cast<int>(s.width), s.d, s.pitch, rec.at());
    if (done < fit || (fit < n && !suits(s.kind, items[fit]))) {
        detail::wrong_item(descriptor(s.kind), rec.unit());
    }
    if (fit < n) rec.past_length();
    rec.took(n, s.width, s.pitch);
}

// A lone Iw or Fw.d field with a memo: the memo's text when the item has the value it was
// made from, else the field edited, and kept. Items of the wrong kind and fields past the
// record length fail as edit_run fails.
void edit_lone_field(detail::OutRecord& rec, const detail::FormatPlan& plan, const PlanStep& s,
                     const OutItem& item) {
    const bool real = s.kind == PlanStep::Kind::fwd;
    if (item.kind != (real ? ItemKind::real : ItemKind::integer) ||
        rec.fitting(1, s.width, s.pitch) == 0) {
        edit_run(rec, s, &item, 1);
        return;
    }
    detail::FieldMemo& m = plan.memos[s.memo - 1];
    const std::uint64_t value =
        real ? std::bit_cast<std::uint64_t>(item.real) : static_cast<std::uint32_t>(item.integer);
    const int w = static_cast<int>(s.width);
    char* out = rec.at();
    if (m.filled && m.value == value) {
        detail::copy_short(out, m.text, w);
    } else {
        s.edit(&item, 1, w, s.d, s.pitch, out);
        detail::copy_short(m.text, out, w);
        m.value = value;
        m.filled = true;
    }
    rec.took(1, s.width, s.pitch);
}

// Runs one pass of the plan from item `next` on. True when a data step found no item
// left: the statement ends there.
bool run_pass(detail::OutRecord& rec, const detail::FormatPlan& plan,
              const std::vector<PlanStep>& pass, std::span<const OutItem> items,
              std::size_t& next) {
    for (const PlanStep& s : pass) {
        rec.skip(s.skip);
        if (s.kind == PlanStep::Kind::literal) {
            std::memcpy(rec.field(s.width), plan.texts.data() + s.text, s.width);
            continue;
        }
        const std::size_t n = std::min<std::size_t>(s.count, items.size() - next);
        if (n == 0) return true;
        if (s.kind == PlanStep::Kind::a) {
            const OutItem& item = items[next];
            if (item.kind != ItemKind::text) detail::wrong_item(Format::Op::a, rec.unit());
            std::memcpy(rec.field(item.text.size()), item.text.data(), item.text.size());
        } else if (s.memo != 0 && n == 1) {
            edit_lone_field(rec, plan, s, items[next]);
        } else {
            edit_run(rec, s, items.data() + next, n);
        }
        next += n;
        if (n < s.count) return true;
    }
    return false;
}

}  // namespace

void FORMAT_WRITE(int unit, const Format& format, std::span<const OutItem> items) {
    const detail::FormatPlan* plan = format.plan();
    if (plan == nullptr) {
        detail::format_write_walking(unit, format, items);
        return;
    }
    detail::OutRecord rec(unit, static_cast<std::size_t>(begin_statement(unit)));
    const std::vector<PlanStep>* pass = &plan->first;
    bool takes_item = plan->first_takes_item;
    std::size_t next = 0;
    while (!run_pass(rec, *plan, *pass, items, next) && next < items.size()) {
        if (!takes_item) detail::no_descriptor_after_reversion(format, unit);
        rec.emit();
        pass = &plan->again;
        takes_item = plan->again_takes_item;
    }
    rec.emit();
    end_statement();
}

}  // namespace recio
