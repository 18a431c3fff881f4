// Fuzz target: a record format parsed from the input's first line, then run by a
// formatted write of items made from the rest of the input and by a formatted read of
// the rest as an internal record. Failures must be error stops, never crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recio/channel/channel.hpp"
#include "recio/format/format.hpp"
#include "recio/run/stop_testing.hpp"

namespace {

constexpr int kUnit = 21;
constexpr std::size_t kMaxItems = 8;

// Items of each kind, chosen by the bytes of `data`.
struct Items {
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
    std::vector<recio::TextField> texts;
    std::vector<recio::OutItem> out;
    std::vector<recio::InItem> in;

    explicit Items(std::string_view data) {
        ints.reserve(kMaxItems);
        reals.reserve(kMaxItems);
        texts.reserve(kMaxItems);
        for (std::size_t i = 0; i < data.size() && out.size() < kMaxItems; ++i) {
            auto b = static_cast<unsigned char>(data[i]);
            if (b % 3 == 0) {
                ints.push_back(static_cast<std::int32_t>(b * 2654435761U));
                out.emplace_back(ints.back());
                in.emplace_back(ints.back());
            } else if (b % 3 == 1) {
                double v = 0;
                if (i + 8 <= data.size()) std::memcpy(&v, data.data() + i, 8);
                reals.push_back(v);
                out.emplace_back(reals.back());
                in.emplace_back(reals.back());
            } else {
                texts.emplace_back(b % 17, data.substr(i, b % 17));
                out.emplace_back(texts.back());
                in.emplace_back(texts.back());
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    recio::intercept_error_stops();
    recio::OPEN_CHANNEL(kUnit, "/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t line_end = input.find('\n');
    std::string_view text = input.substr(0, line_end);
    std::string_view rest = line_end == std::string_view::npos ? "" : input.substr(line_end + 1);
    std::optional<recio::Format> format = recio::Format::parse(text);
    if (!format) return 0;
    Items items(rest);
    try {
        recio::FORMAT_WRITE(kUnit, *format, items.out);
    } catch (const recio::ErrorStopped&) {
    }
    try {
        recio::FORMAT_READ(rest, *format, items.in, recio::kEndErrBranches);
    } catch (const recio::ErrorStopped&) {
    }
    return 0;
}
