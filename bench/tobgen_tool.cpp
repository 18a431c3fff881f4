// tobgen_tool: writes a synthetic binary table file (TOB3) of a logger's 10 Hz table, 30
// IEEE4 fields, and optionally the same table as a table file (TOA5), so that the two can
// be split side by side: the same records, times and values (float32 values of the shapes
// loggers write, short decimals and float32 tails; "NAN" for about one value in a
// thousand).
//
//   tobgen_tool RECORDS SEED OUT_TOB3 [OUT_TOA5]
//
// The TOB3 file has a 512-byte header and frames of 976 bytes (a 12-byte frame header,
// 8 records of 120 bytes, the footer), as a logger writes them to its card; the records
// that do not fill a last frame are written as a minor frame. Both files depend only on
// the arguments.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>

#include "civil_time.hpp"
#include "splitmix.hpp"

namespace {

using benchgen::Rng;

constexpr int kFields = 30;
constexpr std::uint32_t kRecordSize = kFields * 4;
constexpr std::uint32_t kPerFrame = 8;
constexpr std::uint32_t kFrameSize = 12 + kPerFrame * kRecordSize + 4;
constexpr std::uint16_t kStamp = 13533;
// 2024-06-01 00:00:00 in seconds since 1990, the loggers' epoch; records 100 ms apart.
constexpr std::int64_t kStart = 1086048000;
constexpr std::int64_t kIntervalMs = 100;

float value(Rng& rng, int field) {
    const std::uint64_t pick = rng.next() % 1000;
    if (pick == 0) return std::numeric_limits<float>::quiet_NaN();
    const double v = (rng.uniform() - 0.3) * (field % 5 == 0 ? 1000.0 : 30.0);
    if (pick < 5) return static_cast<float>(v * 1e-7);
    if (field % 7 == 3) return static_cast<float>(v);  // a float32 tail: -0.8890001
    const double scale = std::pow(10.0, field % 3 + 1);
    return static_cast<float>(std::round(v * scale) / scale);
}

std::string field_lines(bool toa5) {
    static const char* kUnits[] = {"Deg C", "W/m^2", "%", "m/s", "Volts", "mV", "kPa", "mm"};
    static const char* kProcessing[] = {"Avg", "Smp", "Max", "Min", "Tot", "Std"};
    std::string names = toa5 ? "\"TIMESTAMP\",\"RECORD\"" : "";
    std::string units = toa5 ? "\"TS\",\"RN\"" : "";
    std::string processing = toa5 ? "\"\",\"\"" : "";
    std::string types;
    for (int f = 0; f < kFields; ++f) {
        const char* sep = f == 0 && !toa5 ? "" : ",";
        names += std::string(sep) + "\"v" + std::to_string(f + 1) + "\"";
        units += std::string(sep) + "\"" + kUnits[f % 8] + "\"";
        processing += std::string(sep) + "\"" + kProcessing[f % 6] + "\"";
        types += std::string(f == 0 ? "" : ",") + "\"IEEE4\"";
    }
    std::string out = names + "\r\n" + units + "\r\n" + processing + "\r\n";
    if (!toa5) out += types + "\r\n";
    return out;
}

const char* kEnvironment =
    "\"BENCH\",\"CR1000X\",\"1234\",\"CR1000X.Std.08.01\",\"CPU:bench.CR1X\",\"4242\"";

std::string tob3_header() {
    std::string out = std::string("\"TOB3\",") + kEnvironment + ",\"2024-06-01 00:00:00\"\r\n" +
                      "\"bench_10hz\",\"100 MSEC\",\"" + std::to_string(kFrameSize) +
                      "\",\"86400\",\"" + std::to_string(kStamp) +
                      "\",\"Sec100Usec\",\"           0\",\"           0\",\"1234567890\"\r\n" +
                      field_lines(false);
    // Loggers pad the types line with blanks so that the header ends on a multiple of 512.
    out.insert(out.size() - 2, std::string((512 - out.size() % 512) % 512, ' '));
    return out;
}

void put_le(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A frame's header: seconds since 1990, sub-seconds in 100 us, the first record's number.
void frame_header(std::string& out, std::int64_t record) {
    const std::int64_t ms = record * kIntervalMs;
    put_le(out, static_cast<std::uint32_t>(kStart + ms / 1000));
    put_le(out, static_cast<std::uint32_t>(ms % 1000 * 10));
    put_le(out, static_cast<std::uint32_t>(record));
}

// "2024-06-01 00:00:00.1" for a record.
std::string table_time(std::int64_t record) {
    const std::int64_t ms = record * kIntervalMs;
    const long long t = 19875LL * 86400 + ms / 1000;  // 2024-06-01 is day 19875 after 1970
    std::string out(1, '"');
    out += benchgen::civil_time(t);
    if (ms % 1000 != 0) {
        out += '.';
        out += static_cast<char>('0' + ms % 1000 / 100);
    }
    out += '"';
    return out;
}

class Writer {
  public:
    Writer(const char* tob, const char* toa5) : tob_(tob, std::ios::binary) {
        if (toa5 != nullptr) toa5_.open(toa5, std::ios::binary);
        bin_ = tob3_header();
        if (toa5_.is_open()) {
            text_ =
                std::string("\"TOA5\",") + kEnvironment + ",\"bench_10hz\"\r\n" + field_lines(true);
        }
    }
    bool ok() const { return tob_.good() && (!toa5_.is_open() || toa5_.good()); }

    void record(std::int64_t r, const std::array<float, kFields>& v) {
        for (float f : v) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put_le(bin_, bits);
        }
        if (!toa5_.is_open()) return;
        text_ += table_time(r);
        text_ += ',';
        text_ += std::to_string(r);
        for (float f : v) {
            char buf[32];
            text_ += ',';
            if (std::isnan(f)) {
                text_ += "\"NAN\"";
            } else {
                text_.append(buf,
                             static_cast<std::size_t>(std::to_chars(buf, buf + 32, f).ptr - buf));
            }
        }
        text_ += "\r\n";
    }
    std::string& bin() { return bin_; }
    void flush(bool all) {
        if (all || bin_.size() > (1 << 20)) {
            tob_ << bin_;
            bin_.clear();
        }
        if (toa5_.is_open() && (all || text_.size() > (1 << 20))) {
            toa5_ << text_;
            text_.clear();
        }
    }

  private:
    std::ofstream tob_, toa5_;
    std::string bin_, text_;
};

// Records [first, first + count) as one frame: a full one, or a minor frame and the major
// footer (M E, the bytes after it) when they do not fill it.
void write_frame(Writer& w, Rng& rng, std::int64_t first, std::uint32_t count) {
    std::string& out = w.bin();
    const std::size_t start = out.size();
    frame_header(out, first);
    std::array<float, kFields> v{};
    for (std::uint32_t i = 0; i < count; ++i) {
        for (int f = 0; f < kFields; ++f) v[static_cast<std::size_t>(f)] = value(rng, f);
        w.record(first + i, v);
    }
    const std::uint32_t stamp = std::uint32_t{kStamp} << 16;
    if (count == kPerFrame) {
        put_le(out, stamp);
    } else {
        const auto minor = static_cast<std::uint32_t>(out.size() - start + 4);
        put_le(out, stamp | 0x8000U | minor);
        out.resize(start + kFrameSize - 4, '\0');
        put_le(out, stamp | 0xC000U | (kFrameSize - minor));
    }
    w.flush(false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: tobgen_tool RECORDS SEED OUT_TOB3 [OUT_TOA5]\n";
        return 2;
    }
    const long long records = std::atoll(argv[1]);
    Rng rng(std::strtoull(argv[2], nullptr, 10));
    Writer w(argv[3], argc == 5 ? argv[4] : nullptr);
    for (long long r = 0; r < records; r += kPerFrame) {
        write_frame(w, rng, r,
                    static_cast<std::uint32_t>(std::min<long long>(kPerFrame, records - r)));
    }
    w.flush(true);
    if (!w.ok()) {
        std::cerr << "tobgen_tool: cannot write " << argv[3] << "\n";
        return 1;
    }
    std::cout << "tobgen_tool: " << records << " records -> " << argv[3] << "\n";
    return 0;
}
