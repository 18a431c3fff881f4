// Formatted writing: items edited into fixed-column records by the format's plan.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "recio/channel/channel.hpp"
#include "recio/format/field_runs.hpp"
#include "recio/format/format.hpp"
#include "recio/format/format_plan.hpp"
#include "recio/format/format_write_walk.hpp"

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
    const bool wrong = done < fit || (fit < n && !suits(s.kind, items[fit]));
    if (wrong || fit < n) {
        // The fields edited so far count as written, so that the record dropped by the
        // stop is blanked for the statements after it.
        if (done > 0) rec.took(done, s.width, s.pitch);
        if (wrong) detail::wrong_item(descriptor(s.kind), rec.unit());
        rec.past_length();
    }
    rec.took(n, s.width, s.pitch);
}

// The bits a head memo compares an item by.
std::uint64_t item_bits(const OutItem& item) {
    return item.kind == ItemKind::real ? std::bit_cast<std::uint64_t>(item.real)
                                       : static_cast<std::uint32_t>(item.integer);
}

bool same_head_items(const detail::HeadMemo& m, std::span<const OutItem> items, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        if (items[k].kind != m.kinds[k] || item_bits(items[k]) != m.values[k]) return false;
    }
    return true;
}

// Runs one pass of the plan from item `next` on. True when a data step found no item
// left: the statement ends there.
inline bool run_pass(detail::OutRecord& rec, const detail::FormatPlan& plan,
                     const std::vector<PlanStep>& pass, std::span<const OutItem> items,
                     std::size_t& next, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, pass.size());
    for (std::size_t k = from; k < to; ++k) {
        const PlanStep& s = pass[k];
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
        } else {
            edit_run(rec, s, items.data() + next, n);
        }
        next += n;
        if (n < s.count) return true;
    }
    return false;
}

// The head of the first record, when there are items for all of it and it fits: the memo's
// text when the items are those it was made from, else the head's steps run and the memo
// made anew. Returns the steps done.
std::size_t write_head(detail::OutRecord& rec, const detail::FormatPlan& plan,
                       std::span<const OutItem> items, std::size_t& next) {
    if (items.size() < plan.head_items || rec.length() < plan.head_columns) return 0;
    detail::HeadMemo& m = plan.head;
    if (m.filled && same_head_items(m, items, plan.head_items)) {
        rec.put_head(m.text.data(), plan.head_columns);
        next = plan.head_items;
        return plan.head_steps;
    }
    run_pass(rec, plan, plan.first, items, next, 0, plan.head_steps);
    // The steps ran whole (a failure ends the run): the items were reals and integers.
    for (std::size_t k = 0; k < plan.head_items; ++k) {
        m.kinds[k] = items[k].kind;
        m.values[k] = item_bits(items[k]);
    }
    std::memcpy(m.text.data(), rec.begin(), plan.head_columns);
    m.filled = true;
    return plan.head_steps;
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
    std::size_t from = plan->head_steps > 0 ? write_head(rec, *plan, items, next) : 0;
    while (!run_pass(rec, *plan, *pass, items, next, from) && next < items.size()) {
        if (!takes_item) detail::no_descriptor_after_reversion(format, unit);
        rec.emit();
        pass = &plan->again;
        takes_item = plan->again_takes_item;
        from = 0;
    }
    rec.emit_last();
    end_statement();
}

}  // namespace recio
