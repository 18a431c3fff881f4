#include "flysplit/read/mixed/mixed_source.hpp"

namespace flysplit {

// A line too long to read, a rejected line, or a row with the warnings of its time going
// backwards and of values past its array's count.
bool MixedSource::next(Unit& u) {
    std::string_view line;
    bool too_long = false;
    if (!input_.next(line, too_long)) return false;
    u = Unit{};
    u.text = line;
    count_ = 0;
    const Instant* known = latest_ ? &*latest_ : nullptr;
    if (too_long) {
        detail_ = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
        note(LogKind::unreadable, std::nullopt, detail_, known);
    } else if (const Decoded& d = decoder_.decode(line); !d.is_row) {
        note(d.kind, d.id, d.detail, known);
    } else {
        if (d.time != nullptr) latest_ = *d.time;
        if (d.went_backwards) note(LogKind::time_backwards, d.id, d.detail, d.time);
        if (!d.extra_values.empty()) note(LogKind::extra_values, d.id, d.extra_values, d.time);
        row_ = Row{d.array, d.time, 0, d.cells, d.texts, d.sentinel, d.texts_have_room};
        u.row = &row_;
    }
    u.notes = std::span<const LogNote>(notes_.data(), count_);
    return true;
}

}  // namespace flysplit
