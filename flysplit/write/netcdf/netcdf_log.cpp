/*
 * Keeps the run's log as five variables along the unlimited dimension "log", defined by the
 * constructor. add() appends an entry's fields to parallel vectors of the current block and counts
 * its kind. take() detaches the block, reserves its record range at once and returns a job that
 * writes each variable from that start.
 */
#include "flysplit/write/netcdf/netcdf_log.hpp"

#include <netcdf.h>

#include <memory>

#include "flysplit/write/run_log.hpp"

namespace flysplit {

namespace {

constexpr std::size_t kLogChunk = 1024;
// Also the variable's _FillValue, so entries without an id read back as missing.
constexpr std::int64_t kNoId = NC_FILL_INT;

}  // namespace

NetcdfLog::NetcdfLog(NetcdfFile& file) : file_(file) {
    const int dim[1] = {file_.unlimited_dim("log")};
    line_ = file_.variable("log_line", NC_INT64, dim, kLogChunk, true);
    file_.text(line_, "long_name", "input line number, from 1 through all inputs");
    kind_ = file_.variable("log_kind", NC_BYTE, dim, kLogChunk, true);
    file_.text(kind_, "long_name", "kind of log entry");
    std::vector<std::int64_t> values;
    std::string meanings;
    // flag_values and flag_meanings come from one pass over kLogKindTable, keeping them in the
    // same order.
    for (const LogKindInfo& k : kLogKindTable) {
        values.push_back(static_cast<std::int64_t>(k.kind));
        if (!meanings.empty()) meanings += ' ';
        meanings += k.name;
    }
    file_.ints(kind_, "flag_values", NC_BYTE, values);
    file_.text(kind_, "flag_meanings", meanings);
    id_ = file_.variable("log_id", NC_INT, dim, kLogChunk, true);
    file_.ints(id_, "_FillValue", NC_INT, std::array{kNoId});
    file_.text(id_, "long_name", "array ID of the line, where it could be read");
    detail_ = file_.variable("log_detail", NC_STRING, dim, kLogChunk, false);
    file_.text(detail_, "long_name", "what was wrong with the line");
    text_ = file_.variable("log_text", NC_STRING, dim, kLogChunk, false);
    file_.text(text_, "long_name",
               "the line as it stands, bytes outside printable ASCII and the backslash as \\xHH");
}

bool NetcdfLog::add(const LogRecord& e) {
    // Indexes counts_ by kind, so every kind must be below kLogKinds.
    ++counts_[static_cast<std::size_t>(e.kind)];
    block_.lines.push_back(static_cast<std::int64_t>(e.line));
    block_.kinds.push_back(static_cast<signed char>(e.kind));
    block_.ids.push_back(e.id ? *e.id : static_cast<std::int32_t>(kNoId));
    block_.details.push_back(log_text(e.detail));
    block_.texts.push_back(log_text(e.text));
    return block_.lines.size() == kLogChunk;
}

std::function<void()> NetcdfLog::take() {
    auto block = std::make_shared<Block>(std::move(block_));
    // A moved-from vector's contents are unspecified, so the block is reset explicitly.
    block_ = Block();
    // The range is fixed at take() time, so blocks get consecutive records in take order; an empty
    // block advances nothing and its job returns at once.
    const std::size_t start = written_;
    written_ += block->lines.size();
    return [this, block, start] {
        if (block->lines.empty()) return;
        file_.put(line_, start, std::span<const std::int64_t>(block->lines));
        file_.put(kind_, start, std::span<const signed char>(block->kinds));
        file_.put(id_, start, std::span<const std::int32_t>(block->ids));
        // The pointers point into the block's strings, which the captured shared_ptr keeps alive
        // through each put.
        std::vector<const char*> p;
        for (const std::string& s : block->details) p.push_back(s.c_str());
        file_.put(detail_, start, std::span<const char*>(p));
        p.clear();
        for (const std::string& s : block->texts) p.push_back(s.c_str());
        file_.put(text_, start, std::span<const char*>(p));
    };
}

}  // namespace flysplit
