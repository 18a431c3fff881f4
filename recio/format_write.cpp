// Formatted writing: items edited into fixed-column records by the format's plan.
#include <cstring>

#include "recio/channel.hpp"
#include "recio/format.hpp"
#include "recio/format_plan.hpp"
#include "recio/format_write_walk.hpp"
#include "recio/number_edit.hpp"

namespace recio {

namespace {

using detail::PlanStep;

// Aw: the item right-justified in w columns, or its first w characters.
void edit_text(std::string_view text, std::size_t w, char* p) {
    const std::size_t len = text.size();
    if (w > len) {
        std::memset(p, ' ', w - len);
        std::memcpy(p + (w - len), text.data(), len);
    } else {
        std::memcpy(p, text.data(), w);
    }
}

// The item of one step, checked for its kind.
void edit_step(detail::OutRecord& rec, const PlanStep& s, const OutItem& item) {
    switch (s.kind) {
        case PlanStep::Kind::fwd:
            if (item.kind != ItemKind::real) detail::wrong_item(Format::Op::fwd, rec.unit());
            s.fixed(item.real, static_cast<int>(s.width), s.d, rec.field(s.width));
            return;
        case PlanStep::Kind::iw:
            if (item.kind != ItemKind::integer) detail::wrong_item(Format::Op::iw, rec.unit());
            edit_integer(item.integer, static_cast<int>(s.width), rec.field(s.width));
            return;
        case PlanStep::Kind::aw:
            if (item.kind != ItemKind::text) detail::wrong_item(Format::Op::aw, rec.unit());
            edit_text(item.text, s.width, rec.field(s.width));
            return;
        default:  // A
            if (item.kind != ItemKind::text) detail::wrong_item(Format::Op::a, rec.unit());
            std::memcpy(rec.field(item.text.size()), item.text.data(), item.text.size());
            return;
    }
}

// Runs one pass of the plan from item `next` on. True when a data step found no item
// left: the statement ends there.
bool run_pass(detail::OutRecord& rec, const detail::FormatPlan& plan,
              const std::vector<PlanStep>& pass, std::span<const OutItem> items,
              std::size_t& next) {
    for (const PlanStep& s : pass) {
        rec.skip(static_cast<int>(s.skip));
        if (s.kind == PlanStep::Kind::literal) {
            std::memcpy(rec.field(s.width), plan.texts.data() + s.text, s.width);
            continue;
        }
        if (next == items.size()) return true;
        edit_step(rec, s, items[next++]);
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
    detail::OutRecord rec(unit, static_cast<std::size_t>(record_length(unit)));
    begin_statement(unit);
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
