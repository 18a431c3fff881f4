/*
 * Compares each row with the row read just before it and with the recent rows held in
 * RecentRecords. Every call fills the same SequenceVerdict, which it returns and the next call
 * overwrites. A repeat returns at once, before anything is remembered. Every other row, with or
 * without warnings, becomes the latest row and, when rows carry record numbers, joins the recent
 * rows.
 */
#include "flysplit/read/record_checks.hpp"

namespace flysplit {

namespace {

std::string iso(const Instant& t) {
    char buf[kIsoMax];
    return std::string(buf, format_iso(t, buf));
}

}  // namespace

void RecordChecks::warn(LogKind k, std::string detail) {
    TableWarning& w = out_.warnings[out_.count++];
    w.kind = k;
    w.detail = std::move(detail);
}

const SequenceVerdict& RecordChecks::check(std::int64_t record, const Instant& time) {
    out_.repeated = false;
    out_.count = 0;
    const std::int64_t r = records_ ? record : -1;
    if (records_ && recent_.contains(r, time)) {
        out_.repeated = true;
        out_.detail = "record " + std::to_string(r) + " at " + iso(time) + " was read before";
        return out_;
    }
    // A reset is the only warning for its row: neither a gap nor a time going back is checked
    // then.
    if (records_ && last_ && r <= last_->record) {
        warn(LogKind::clock_reset, "record " + std::to_string(r) + " at " + iso(time) +
                                       " follows record " + std::to_string(last_->record) +
                                       " at " + iso(last_->time));
    } else {
        // After record 10, record 14 gives a gap of 3, logged as "3 records missing: 11 to 13".
        if (records_ && last_ && r > last_->record + 1) {
            const std::int64_t gap = r - last_->record - 1;
            warn(LogKind::records_missing, std::to_string(gap) +
                                               (gap == 1 ? " record" : " records") +
                                               " missing: " + std::to_string(last_->record + 1) +
                                               (gap == 1 ? "" : " to " + std::to_string(r - 1)));
        }
        if (times_ && last_ && time < last_->time) {
            warn(LogKind::time_backwards, iso(time) + " is before " + iso(last_->time));
        }
    }
    if (records_) recent_.add(r, time);
    last_ = Seen{r, time};
    return out_;
}

}  // namespace flysplit
