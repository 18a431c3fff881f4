// The output record buffer of formatted writes: all blanks between records. Fields are
// reserved from the current column on; the record handed to the channel is its first
// `written` characters, the rightmost column a field or literal wrote.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "recio/channel/channel.hpp"
#include "recio/run/failure_codes.hpp"
#include "recio/run/stop.hpp"

namespace recio::detail {

class OutRecord {
  public:
    OutRecord(int unit, std::size_t length) : unit_(unit), length_(length) {
        // Room for a CR LF after a record of the whole length.
        if (buffer_.size() < length + 2) buffer_.resize(length + 2, ' ');
        data_ = buffer_.data();
    }
    OutRecord(const OutRecord&) = delete;
    OutRecord& operator=(const OutRecord&) = delete;

    // Reserves the `w` columns at the current column for a field, or stops with IO-27.
    char* field(std::size_t w) {
        if (column_ + w > length_) past_length();
        char* p = data_ + column_;
        column_ += w;
        // A field of no characters writes nothing: columns skipped before it stay out.
        if (w > 0) written_ = std::max(written_, column_);
        return p;
    }
    void skip(std::size_t n) { column_ += n; }
    void literal(const std::string& text) {
        std::memcpy(field(text.size()), text.data(), text.size());
    }

    // Of n fields of `w` columns, each `pitch` columns after the one before, how many fit
    // from the current column on.
    std::size_t fitting(std::size_t n, std::size_t w, std::size_t pitch) const {
        if (column_ + (n - 1) * pitch + w <= length_) return n;  // all of them, as a rule
        if (column_ + w > length_) return 0;
        return std::min(n, (length_ - column_ - w) / pitch + 1);
    }
    // Where the next field starts.
    char* at() const { return data_ + column_; }
    // The record so far, and its length.
    const char* begin() const { return data_; }
    std::size_t length() const { return length_; }
    // Puts `n` <= length() columns of text at the start of a record nothing was written to.
    void put_head(const char* text, std::size_t n) {
        std::memcpy(data_, text, n);
        column_ = written_ = n;
    }
    // Moves past k >= 1 fields of `w` columns, `pitch` apart, that fit.
    void took(std::size_t k, std::size_t w, std::size_t pitch) {
        column_ += (k - 1) * pitch + w;
        written_ = std::max(written_, column_);
    }

    [[noreturn]] void past_length() const {
        ERROR_STOP(kPastRecordLength, "field of record format reaches past the record length of " +
                                          std::to_string(length_) + " writing " +
                                          describe_unit(unit_));
    }

    // Hands the record to the channel and starts a blank one.
    void emit() {
        std::size_t n = written_;
        write_record(unit_, std::string_view(data_, n));
        std::memset(data_, ' ', n);
        column_ = written_ = 0;
        ++emitted_;
    }

    // Hands over the statement's last record: when it is also its first, with its CR LF
    // put after it, to be written without a copy.
    void emit_last() {
        if (emitted_ > 0) {
            emit();
            return;
        }
        const std::size_t n = written_;
        data_[n] = '\r';
        data_[n + 1] = '\n';
        column_ = written_ = 0;  // blank again below, also when the write fails
        struct Blank {
            char* p;
            std::size_t n;
            ~Blank() { std::memset(p, ' ', n + 2); }
        } blank{data_, n};
        write_lone_record(unit_, std::string_view(data_, n + 2));
    }

    // Drops a record that is not handed on (a failure stops the run), leaving it blank.
    ~OutRecord() {
        if (written_ > 0) std::memset(data_, ' ', written_);
    }

    int unit() const { return unit_; }

  private:
    // One run, one thread: shared by every write. Constant-initialized: no guard on use.
    static inline std::vector<char> buffer_;

    int unit_;
    std::size_t length_;
    char* data_;
    std::size_t column_ = 0;
    std::size_t written_ = 0;
    std::size_t emitted_ = 0;  // records handed over
};

}  // namespace recio::detail
