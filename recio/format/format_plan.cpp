// Planning a record format for writing: its passes unrolled into lists of steps.
#include "recio/format/format_plan.hpp"

#include <cstddef>
#include <vector>

#include "recio/format/format.hpp"

namespace recio::detail {

namespace {

using Op = Format::Op;

class Planner {
  public:
    Planner(const std::vector<Format::Element>& els, FormatPlan& plan) : els_(els), plan_(plan) {
        // Where each group ends, found once.
        ends_.assign(els.size(), 0);
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < els.size(); ++i) {
            if (els[i].op == Op::group_begin) open.push_back(i);
            if (els[i].op == Op::group_end) {
                ends_[open.back()] = i;
                open.pop_back();
            }
        }
    }

    // Lays out elements [from, to) into `out`; false when it grows past kMaxPlanSteps.
    bool lay_out(std::size_t from, std::size_t to, std::vector<PlanStep>& out) {
        for (std::size_t i = from; i < to; ++i) {
            const Format::Element& e = els_[i];
            if (e.op == Op::group_begin) {
                for (int r = 0; r < e.repeat; ++r) {
                    if (!lay_out(i + 1, ends_[i], out)) return false;
                }
                i = ends_[i];
            } else if (e.op == Op::skip) {
                skip_ += static_cast<std::uint32_t>(e.width);
            } else if (!add(e, out)) {
                return false;
            }
        }
        return true;
    }

    // Starts a pass: no skip carried over from the pass before.
    void begin_pass() {
        skip_ = 0;
        laid_out_ = 0;
    }

  private:
    bool add(const Format::Element& e, std::vector<PlanStep>& out) {
        PlanStep s;
        s.skip = skip_;
        s.width = static_cast<std::uint32_t>(e.width);
        s.pitch = s.width;
        s.d = e.decimals;
        switch (e.op) {
            case Op::a:
                s.kind = PlanStep::Kind::a;
                break;
            case Op::aw:
                s.kind = PlanStep::Kind::aw;
                s.edit = text_run();
                break;
            case Op::iw:
                s.kind = PlanStep::Kind::iw;
                s.edit = integer_run_for(e.width);
                break;
            case Op::fwd:
                s.kind = PlanStep::Kind::fwd;
                s.edit = fixed_run_for(e.width, e.decimals);
                break;
            default:  // a literal
                s.kind = PlanStep::Kind::literal;
                s.width = static_cast<std::uint32_t>(e.literal.size());
                s.text = static_cast<std::uint32_t>(plan_.texts.size());
                plan_.texts += e.literal;
                break;
        }
        const int repeat = e.op == Op::literal ? 1 : e.repeat;
        for (int r = 0; r < repeat; ++r) {
            if (laid_out_ == kMaxPlanSteps) return false;
            ++laid_out_;
            if (!out.empty() && extends_run(out.back(), s)) {
                PlanStep& run = out.back();
                run.pitch = run.width + s.skip;
                ++run.count;
            } else {
                out.push_back(s);
            }
            s.skip = 0;
        }
        skip_ = 0;
        return true;
    }

    // `next` is one more field of `run`: the same descriptor, as far after the run's last
    // field as the run's fields are apart.
    static bool extends_run(const PlanStep& run, const PlanStep& next) {
        const bool runs = next.kind == PlanStep::Kind::iw || next.kind == PlanStep::Kind::fwd ||
                          next.kind == PlanStep::Kind::aw;
        return runs && run.kind == next.kind && run.width == next.width && run.d == next.d &&
               (run.count == 1 || run.pitch == run.width + next.skip);
    }

    const std::vector<Format::Element>& els_;
    FormatPlan& plan_;
    std::vector<std::size_t> ends_;
    std::uint32_t skip_ = 0;
    std::size_t laid_out_ = 0;  // fields and literals of the pass so far
};

bool takes_item(const std::vector<PlanStep>& pass) {
    for (const PlanStep& s : pass) {
        if (s.kind != PlanStep::Kind::literal) return true;
    }
    return false;
}

// The head of the first pass: its leading Iw and Fw.d fields and literals, as far as they
// take at most kMaxHeadItems items and kMaxHeadColumns columns. Fields and literals of no
// columns end it (they leave the columns skipped before them out of the record).
void plan_head(FormatPlan& plan) {
    std::size_t items = 0;
    std::size_t columns = 0;
    std::size_t steps = 0;
    for (const PlanStep& s : plan.first) {
        const bool edits = s.kind == PlanStep::Kind::iw || s.kind == PlanStep::Kind::fwd;
        if ((!edits && s.kind != PlanStep::Kind::literal) || s.width == 0) break;
        const std::size_t n = edits ? s.count : 0;
        const std::size_t end = columns + s.skip + (n > 1 ? (n - 1) * s.pitch : 0) + s.width;
        if (items + n > kMaxHeadItems || end > kMaxHeadColumns) break;
        items += n;
        columns = end;
        ++steps;
    }
    if (items == 0) return;  // literals alone are no work to keep
    plan.head_steps = steps;
    plan.head_items = items;
    plan.head_columns = columns;
}

}  // namespace

std::shared_ptr<const FormatPlan> plan_format(const Format& format) {
    auto plan = std::make_shared<FormatPlan>();
    const std::vector<Format::Element>& els = format.elements();
    Planner planner(els, *plan);
    if (!planner.lay_out(0, els.size(), plan->first)) return nullptr;
    planner.begin_pass();
    if (!planner.lay_out(format.reversion_point(), els.size(), plan->again)) return nullptr;
    plan->first_takes_item = takes_item(plan->first);
    plan->again_takes_item = takes_item(plan->again);
    plan_head(*plan);
    return plan;
}

}  // namespace recio::detail
