// tablegen_tool: writes a synthetic table file (TOA5) of a logger's 1-second table: the
// four header lines, then one line per record, "timestamp",record and 30 numeric fields
// of the shapes loggers write (short decimals, float32 tails such as -0.8890001, an
// exponent now and then, "NAN" for about one value in a thousand).
//
//   tablegen_tool LINES SEED OUT_PATH
//
// The file holds exactly LINES data lines after its header, CR LF line ends, and depends
// only on the arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "civil_time.hpp"
#include "splitmix.hpp"

namespace {

using benchgen::Rng;

constexpr int kFields = 30;

void header(std::string& out) {
    static const char* kUnits[] = {"Deg C", "W/m^2", "%", "m/s", "Volts", "mV", "kPa", "mm"};
    static const char* kProcessing[] = {"Avg", "Smp", "Max", "Min", "Tot", "Std"};
    out +=
        "\"TOA5\",\"BENCH\",\"CR1000X\",\"1234\",\"CR1000X.Std.04\",\"CPU:bench.CR1X\","
        "\"4242\",\"bench_1s\"\r\n\"TIMESTAMP\",\"RECORD\"";
    for (int f = 1; f <= kFields; ++f) out += ",\"v" + std::to_string(f) + "\"";
    out += "\r\n\"TS\",\"RN\"";
    for (int f = 0; f < kFields; ++f) out += std::string(",\"") + kUnits[f % 8] + "\"";
    out += "\r\n\"\",\"\"";
    for (int f = 0; f < kFields; ++f) out += std::string(",\"") + kProcessing[f % 6] + "\"";
    out += "\r\n";
}

void value(std::string& out, Rng& rng, int field) {
    char buf[48];
    const std::uint64_t pick = rng.next() % 1000;
    if (pick == 0) {
        out += "\"NAN\"";
        return;
    }
    const double v = (rng.uniform() - 0.3) * (field % 5 == 0 ? 1000.0 : 30.0);
    int n = 0;
    if (pick < 5) {
        n = std::snprintf(buf, sizeof buf, "%.4G", v * 1e-7);  // 1.234E-05
    } else if (field % 7 == 3) {
        n = std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(v)));
    } else {
        n = std::snprintf(buf, sizeof buf, "%.*f", field % 3 + 1, v);
    }
    out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: tablegen_tool LINES SEED OUT_PATH\n";
        return 2;
    }
    const long long lines = std::atoll(argv[1]);
    Rng rng(std::strtoull(argv[2], nullptr, 10));
    std::ofstream file(argv[3], std::ios::binary);
    if (!file) {
        std::cerr << "tablegen_tool: cannot write " << argv[3] << "\n";
        return 1;
    }
    std::string out;
    header(out);
    // From 2024-06-01 00:00:00, one record a second.
    const long long start_day = 19875;  // days from 1970-01-01 to 2024-06-01
    for (long long i = 0; i < lines; ++i) {
        const long long t = start_day * 86400 + i;
        out += '"';
        out += benchgen::civil_time(t);
        out += "\",";
        out += std::to_string(1000 + i);
        for (int f = 0; f < kFields; ++f) {
            out += ',';
            value(out, rng, f);
        }
        out += "\r\n";
        if (out.size() > (1 << 20)) {
            file << out;
            out.clear();
        }
    }
    file << out;
    if (!file.flush()) {
        std::cerr << "tablegen_tool: cannot write " << argv[3] << "\n";
        return 1;
    }
    std::cout << "tablegen_tool: " << lines << " lines -> " << argv[3] << "\n";
    return 0;
}
