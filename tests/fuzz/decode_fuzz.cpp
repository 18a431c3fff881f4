// Fuzz target: the input's lines decoded by a fixed layout (a timed array with a status
// word, a calibrated one keeping its raw values, a plain one; sentinels of several sizes),
// each line by a decoder that reads every value and by one told that texts suffice. Both
// must give the same row or rejection, the same sentinels and the same texts; every text
// must be the shortest round-trip text (std::to_chars) of its cell's value; a cell without
// a text must hold the same value in both. Any difference aborts.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/read/mixed/decode_mixed.hpp"

using namespace flysplit;

namespace {

Layout fuzz_layout() {
    Layout l;
    l.year = 2009;
    ArrayLayout timed;
    timed.id = 1;
    timed.name = "timed";
    timed.values = 8;
    timed.time.day = 1;
    timed.time.hhmm = 2;
    timed.time.seconds = 3;
    timed.columns = {"a", "status", "b", "c", "d"};
    timed.status_positions = {5};
    timed.status_bits = 4;
    timed.sentinels = {-6999.0, 6999.0, 0.25};
    ArrayLayout calibrated;
    calibrated.id = 2;
    calibrated.name = "calibrated";
    calibrated.values = 4;
    calibrated.columns = {"x", "y", "z", "w"};
    calibrated.factors = {1.0, 2.0, 0.5, 1.0};
    calibrated.keep_raw = true;
    calibrated.sentinels = {9999.0, 1013.5};
    ArrayLayout plain;
    plain.id = 3;
    plain.name = "plain";
    plain.values = 5;
    plain.columns = {"p", "q", "r", "s", "t"};
    plain.sentinels = {};
    l.arrays = {timed, calibrated, plain};
    return l;
}

std::string shortest(double v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

bool same_value(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void check(bool ok) {
    if (!ok) std::abort();
}

// What a decoding gave, copied before the decoder's next line.
struct Seen {
    bool row = false;
    LogKind kind = LogKind::bad_data;
    std::string detail;
    std::vector<double> cells;
    std::vector<std::string> texts;
    std::vector<std::uint8_t> sentinel;
};

Seen seen(const Decoded& d) {
    Seen s{d.is_row, d.kind, d.detail, {d.cells.begin(), d.cells.end()}, {}, {}};
    for (std::string_view t : d.texts) s.texts.emplace_back(t);
    s.sentinel.assign(d.sentinel.begin(), d.sentinel.end());
    return s;
}

void compare(const Seen& full, const Seen& texts) {
    check(full.row == texts.row && full.detail == texts.detail);
    if (!full.row) {
        check(full.kind == texts.kind);
        return;
    }
    check(full.texts == texts.texts && full.sentinel == texts.sentinel);
    for (std::size_t i = 0; i < full.cells.size(); ++i) {
        if (!full.texts[i].empty()) {
            check(full.texts[i] == shortest(full.cells[i]));
        } else {
            check(same_value(full.cells[i], texts.cells[i]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Layout layout = fuzz_layout();
    LineDecoder full(layout, std::nullopt);
    LineDecoder texts(layout, std::nullopt, true);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // Each line in a string of its own: nothing past its end may be read.
        const std::string line(rest.substr(0, end));
        compare(seen(full.decode(line)), seen(texts.decode(line)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
