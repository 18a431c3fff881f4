// Format control shared by formatted writes and reads: walks a parsed record format,
// acting on nX and literals, and stops at each data descriptor and at the format's end.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "recio/format/format.hpp"

namespace recio::detail {

class FormatCursor {
  public:
    explicit FormatCursor(const Format& f) : f_(f), els_(f.elements()) {}

    // Moves to the next data descriptor, calling sink.skip(n) for each nX and
    // sink.literal(text) for each literal on the way. Returns the data descriptor, or
    // nullptr at the end of the record format.
    template <class Sink>
    const Format::Element* next(Sink& sink) {
        if (pending_ > 0) {
            --pending_;
            return current_;
        }
        while (pc_ < els_.size()) {
            const Format::Element& e = els_[pc_];
            switch (e.op) {
                case Format::Op::skip:
                    sink.skip(e.width);
                    ++pc_;
                    break;
                case Format::Op::literal:
                    sink.literal(e.literal);
                    ++pc_;
                    break;
                case Format::Op::group_begin:
                    groups_[depth_++] = {pc_, e.repeat};
                    ++pc_;
                    break;
                case Format::Op::group_end:
                    if (--groups_[depth_ - 1].left > 0) {
                        pc_ = groups_[depth_ - 1].begin + 1;
                    } else {
                        --depth_;
                        ++pc_;
                    }
                    break;
                default:
                    current_ = &e;
                    pending_ = e.repeat - 1;
                    ++pc_;
                    return current_;
            }
        }
        return nullptr;
    }

    // Goes on at the reversion point, every group there with its full count.
    void revert() {
        pc_ = f_.reversion_point();
        pending_ = 0;
        depth_ = 0;
    }

  private:
    struct Group {
        std::size_t begin;
        int left;
    };
    const Format& f_;
    const std::vector<Format::Element>& els_;
    std::size_t pc_ = 0;
    int pending_ = 0;
    const Format::Element* current_ = nullptr;
    std::array<Group, Format::kMaxGroupDepth> groups_;
    std::size_t depth_ = 0;
};

}  // namespace recio::detail
