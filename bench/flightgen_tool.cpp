// flightgen_tool: writes a synthetic but realistic CR10 flight file, together with the
// control file `infile` (and, for the calibrating edition, four calibration factor files)
// in the same folder, so that a splitter can be run there at once.
//
//   flightgen_tool calibrating|dated|basic LINES SEED OUT_CR10_PATH [FLIGHT_STEM]
//
// The file holds exactly LINES lines and depends only on the arguments. Every second of the
// flight gives one line each of IDs 201 to 205; an ID 100 line starts the file and every
// fifth minute, an ID 200 line follows it at the start and every minute (for the basic edition
// the ID 200 lines are bad IDs); the dated edition also gets an ID 400 line every fifth
// minute and as its last line. The flight crosses midnight two fifths of the way in (six
// hours in for flights of more than fifteen hours).
// About one line in a thousand is bad: a bad ID, a garbled or truncated value, a blank line,
// or a status word written with a decimal point. No line is short.
//
// FLIGHT_STEM (default 20090612F1) names the flight in the calibrating and dated control
// files; its first eight characters are the flight date (YYYYMMDD), which gives the year and
// the day numbers written in the time fields, and, for the dated edition, the number of ID 205
// values (12 up to 20080424, 14 after). For the basic edition the CR10 file name must be at
// most 24 characters; its characters 2 to 7 are then the flight stem of the output files.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "splitmix.hpp"

namespace {

using benchgen::Rng;

enum class Kind { calibrating, dated, basic };

// A value as the logger prints it: fixed decimals, trailing zeros and a lone leading zero
// dropped, so 0.750 becomes .75, -0.0127 stays -.0127 and 1013.250 becomes 1013.25.
void put_number(std::string& out, double v, int decimals) {
    char buf[64];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    int n = static_cast<int>(r.ptr - buf);
    if (std::memchr(buf, '.', static_cast<std::size_t>(n)) != nullptr) {
        while (buf[n - 1] == '0') --n;
        if (buf[n - 1] == '.') --n;
    }
    const char* p = buf;
    const bool negative = buf[0] == '-';
    if (negative) {
        ++p;
        --n;
    }
    if (n == 1 && p[0] == '0') {
        out += '0';
        return;
    }
    if (n > 1 && p[0] == '0' && p[1] == '.') {
        ++p;
        --n;
    }
    if (negative) out += '-';
    out.append(p, static_cast<std::size_t>(n));
}

void put_int(std::string& out, long v) {
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// What a channel measures, and so how its value moves and is printed.
enum class Sense {
    air_temp,  // follows altitude, about -25 to 25 degrees C, 3 decimals
    pressure,  // follows altitude, 1013.25 hPa at the ground, 2 decimals
    humidity,  // 0 to 100 %, 1 decimal
    small,     // a small signal around zero, 4 decimals, often negative
    voltage,   // a supply, about 12.5 V, 3 decimals
    heading,   // 0 to 360 degrees, 1 decimal
    speed,     // true air speed, m/s, 2 decimals
    counts,    // a particle counter, whole numbers
    altitude,  // metres, 1 decimal
    position,  // latitude or longitude, 5 decimals
    flow,      // a sample flow, about 1.5, 3 decimals, with sensor drop-outs (-6999)
};

struct Channel {
    Sense sense;
    double offset;  // per-channel shift so that channels of the same sense differ
    double walk;    // slow random walk state
    bool latitude;  // a position channel: latitude, else longitude
};

constexpr int kMeasured = 16;

// The sixteen channels of each of IDs 201 to 204, in a mix of magnitudes.
const Sense kLayout[4][kMeasured] = {
    {Sense::air_temp, Sense::pressure, Sense::humidity, Sense::altitude, Sense::speed,
     Sense::heading, Sense::position, Sense::position, Sense::small, Sense::small, Sense::voltage,
     Sense::air_temp, Sense::counts, Sense::flow, Sense::small, Sense::humidity},
    {Sense::small, Sense::small, Sense::small, Sense::small, Sense::speed, Sense::speed,
     Sense::speed, Sense::air_temp, Sense::air_temp, Sense::pressure, Sense::pressure,
     Sense::voltage, Sense::counts, Sense::counts, Sense::heading, Sense::flow},
    {Sense::counts, Sense::counts, Sense::counts, Sense::counts, Sense::counts, Sense::counts,
     Sense::counts, Sense::counts, Sense::flow, Sense::flow, Sense::pressure, Sense::air_temp,
     Sense::small, Sense::small, Sense::voltage, Sense::humidity},
    {Sense::air_temp, Sense::air_temp, Sense::air_temp, Sense::air_temp, Sense::humidity,
     Sense::humidity, Sense::small, Sense::small, Sense::small, Sense::small, Sense::voltage,
     Sense::voltage, Sense::pressure, Sense::speed, Sense::heading, Sense::altitude},
};

// The aircraft's state at one second of the flight.
struct Flight {
    double altitude = 0.0;  // m
    double heading = 0.0;   // degrees
    double speed = 0.0;     // m/s
    double lat = 0.0, lon = 0.0;
};

class Generator {
  public:
    Generator(Kind kind, long lines, std::uint64_t seed, const std::string& stem)
        : kind_(kind), lines_(lines), rng_(seed) {
        const int date = std::atoi(stem.substr(0, 8).c_str());
        year_ = date / 10000;
        day_ = day_of_year(year_, (date / 100) % 100, date % 100);
        values205_ = (kind == Kind::dated && date > 20080424) ? 14 : 12;
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < kMeasured; ++j) {
                chan_[k][j] = Channel{kLayout[k][j], rng_.uniform(-1.0, 1.0), 0.0, j % 2 == 0};
            }
        }
        // About five lines per second, plus the odd ID 100, 200 and 400 line.
        seconds_ = lines / 5 + 2;
        // Cross midnight two fifths of the way in, or six hours in for long flights.
        long to_midnight = static_cast<long>(0.4 * static_cast<double>(seconds_));
        if (to_midnight > 6 * 3600) to_midnight = 6 * 3600;
        if (to_midnight < 30) to_midnight = 30;
        start_sod_ = 86400 - to_midnight;
        // The logger's clock ticks at a fixed fraction of a second.
        static const double fractions[] = {0.0, 0.25, 0.5, 0.75};
        frac_ = fractions[rng_.below(4)];
        flight_.heading = rng_.uniform(0.0, 360.0);
        flight_.speed = 35.0;
        flight_.lat = rng_.uniform(35.0, 55.0);
        flight_.lon = rng_.uniform(-10.0, 20.0);
        status_[0] = 0x0A5;
        status_[1] = 0x801;
        status_[2] = 0x00F;
    }

    // Writes the whole file; returns false on a write failure.
    bool write(const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        file_ = f;
        buf_.reserve(1 << 20);
        for (long sec = 0; written_ < lines_; ++sec) one_second(sec);
        flush();
        const bool ok = std::fflush(f) == 0 && !std::ferror(f);
        return std::fclose(f) == 0 && ok;
    }

    void report(std::ostream& os, const std::string& path) const {
        os << "wrote " << path << ": " << written_ << " lines, " << bad_id_ << " bad ID lines ("
           << bad_id_200_ << " of them ID 200), " << bad_data_ << " bad data lines (blank "
           << blank_ << ", garbled " << garbled_ << ", truncated " << truncated_
           << ", status with point " << status_point_ << ")\n";
    }

  private:
    static int day_of_year(int y, int m, int d) {
        static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        if (m < 1 || m > 12) return 1;
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return before[m - 1] + d + ((leap && m > 2) ? 1 : 0);
    }

    bool full() const { return written_ >= lines_; }

    void flush() {
        if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), file_);
        buf_.clear();
    }

    void end_line() {
        buf_ += '\n';
        ++written_;
        if (buf_.size() > (1u << 20) - 4096) flush();
    }

    // The time of the current second as day, hhmm and seconds.
    void put_time(long sec, bool with_year) {
        const long t = start_sod_ + sec;
        const long day = day_ + t / 86400;
        const long sod = t % 86400;
        if (with_year) {
            put_int(buf_, year_);
            buf_ += ',';
        }
        put_int(buf_, day);
        buf_ += ',';
        put_int(buf_, (sod / 3600) * 100 + (sod / 60) % 60);
        buf_ += ',';
        put_number(buf_, static_cast<double>(sod % 60) + frac_, 2);
    }

    void timed_line(int id, long sec) {
        put_int(buf_, id);
        buf_ += ',';
        put_time(sec, true);
        end_line();
    }

    // Advances the aircraft by one second: a climb and a descent of 6 m/s at most, and in
    // between a cruise around 3200 m with slow level changes.
    void fly(long sec) {
        const double t = static_cast<double>(sec);
        const double left = static_cast<double>(seconds_ - sec);
        const double target =
            std::min({3200.0 + 600.0 * std::sin(t / 1500.0), 6.0 * t, 6.0 * left});
        flight_.altitude += 0.05 * (target - flight_.altitude) + 0.3 * rng_.normal();
        if (flight_.altitude < 0.0) flight_.altitude = 0.0;
        flight_.heading += 0.2 * rng_.normal();
        if (rng_.chance(0.002)) flight_.heading += rng_.uniform(-90.0, 90.0);
        flight_.heading = std::fmod(flight_.heading + 360.0, 360.0);
        flight_.speed += 0.02 * (62.0 - flight_.speed) + 0.15 * rng_.normal();
        const double rad = flight_.heading * 3.141592653589793 / 180.0;
        flight_.lat += flight_.speed * std::cos(rad) / 111000.0;
        flight_.lon += flight_.speed * std::sin(rad) / 75000.0;
    }

    double measure(Channel& c) {
        const double alt = flight_.altitude;
        c.walk = 0.995 * c.walk + 0.02 * rng_.normal();
        switch (c.sense) {
            case Sense::air_temp:
                return 18.0 + 2.0 * c.offset - 0.0065 * alt + c.walk + 0.01 * rng_.normal();
            case Sense::pressure:
                return 1013.25 * std::exp(-alt / 8400.0) + 0.5 * c.offset + 0.05 * rng_.normal();
            case Sense::humidity: {
                const double h = 55.0 + 20.0 * c.offset - 0.008 * alt + 10.0 * c.walk;
                return h < 0.0 ? 0.0 : (h > 100.0 ? 100.0 : h);
            }
            case Sense::small:
                return 0.01 * c.offset + 0.005 * c.walk + 0.004 * rng_.normal();
            case Sense::voltage:
                return 12.5 + 0.4 * c.offset + 0.02 * c.walk + 0.003 * rng_.normal();
            case Sense::heading:
                return std::fmod(flight_.heading + 2.0 * c.offset + 360.0, 360.0);
            case Sense::speed:
                return flight_.speed * (1.0 + 0.02 * c.offset) + 0.2 * rng_.normal();
            case Sense::counts: {
                const double n =
                    800.0 * (1.5 + c.offset) * std::exp(-alt / 2500.0) * (1.0 + 0.3 * c.walk) +
                    25.0 * rng_.normal();
                return n < 0.0 ? 0.0 : std::floor(n);
            }
            case Sense::altitude:
                return alt + 3.0 * c.offset;
            case Sense::position:
                return c.latitude ? flight_.lat : flight_.lon;
            case Sense::flow:
                if (rng_.chance(0.003)) return -6999.0;
                return 1.5 + 0.2 * c.offset + 0.01 * c.walk + 0.002 * rng_.normal();
        }
        return 0.0;
    }

    static int decimals(Sense s) {
        switch (s) {
            case Sense::air_temp:
            case Sense::voltage:
            case Sense::flow:
                return 3;
            case Sense::pressure:
            case Sense::speed:
                return 2;
            case Sense::humidity:
            case Sense::heading:
            case Sense::altitude:
                return 1;
            case Sense::small:
                return 4;
            case Sense::position:
                return 5;
            case Sense::counts:
                return 0;
        }
        return 2;
    }

    // A value field the logger garbled: free-field input reads none of them as a number.
    const char* garbled_field() {
        static const char* const kGarbled[] = {"12.3.4", "abc", "1..5", "-1.2.3", "2#7", "9.9x"};
        return kGarbled[rng_.below(6)];
    }

    // A value field cut short: an exponent letter, a sign or a point without digits.
    const char* truncated_field() {
        static const char* const kTruncated[] = {"1.5e", "-", ".", "-.", "23.4E+"};
        return kTruncated[rng_.below(5)];
    }

    // Measured values of ID 201 + k into the buffer; one of them may be spoiled.
    void put_measured(int k, int spoil_at, bool truncate) {
        for (int j = 0; j < kMeasured; ++j) {
            buf_ += ',';
            Channel& c = chan_[k][j];
            const double v = measure(c);
            if (j == spoil_at) {
                buf_ += truncate ? truncated_field() : garbled_field();
            } else if (v == -6999.0) {
                buf_ += "-6999";
            } else {
                put_number(buf_, v, decimals(c.sense));
            }
        }
    }

    // Decides whether the next data line is spoiled; returns the field index or -1.
    int spoil(bool& truncate) {
        truncate = false;
        if (written_ < 20 || !rng_.chance(kBadRate * 0.45)) return -1;
        truncate = rng_.chance(0.4);
        if (truncate) {
            ++truncated_;
        } else {
            ++garbled_;
        }
        ++bad_data_;
        return static_cast<int>(rng_.below(kMeasured));
    }

    void data_line(int id, long sec) {
        bool truncate = false;
        const int at = spoil(truncate);
        put_int(buf_, id);
        if (id == 201) {
            buf_ += ',';
            put_time(sec, false);
        }
        put_measured(id - 201, at, truncate);
        end_line();
    }

    void status_line() {
        bool point = false;
        if (written_ >= 20 && rng_.chance(kBadRate * 0.1)) {
            point = true;
            ++status_point_;
            ++bad_data_;
        }
        buf_ += "205,";
        // Battery voltage and logger panel temperature, then the three status words.
        put_number(buf_, 12.6 + 0.05 * rng_.normal(), 2);
        buf_ += ',';
        put_number(buf_, 21.0 + 0.002 * flight_.altitude + 0.1 * rng_.normal(), 2);
        for (int w = 0; w < 3; ++w) {
            if (rng_.chance(0.01)) status_[w] ^= 1 << rng_.below(12);
            buf_ += ',';
            put_int(buf_, status_[w]);
            if (point && w == 0) buf_ += ".0";
        }
        // Housekeeping values: heater currents, valve positions, a pump duty cycle.
        for (int i = 3; i < values205_ - 2; ++i) {
            buf_ += ',';
            const double v = (i % 3 == 0)   ? 0.85 + 0.05 * rng_.normal()
                             : (i % 3 == 1) ? -0.02 + 0.01 * rng_.normal()
                                            : 45.0 + 5.0 * rng_.normal();
            put_number(buf_, v, i % 3 == 1 ? 4 : 2);
        }
        end_line();
    }

    void exit_line(long sec) {
        // Run counter, seconds flown, last altitude, supply voltage, exit code.
        buf_ += "400,";
        put_int(buf_, ++exit_count_);
        buf_ += ',';
        put_int(buf_, sec);
        buf_ += ',';
        put_number(buf_, flight_.altitude, 1);
        buf_ += ',';
        put_number(buf_, 12.5 + 0.05 * rng_.normal(), 2);
        buf_ += ",0";
        end_line();
    }

    // Lines that stand between the records of a second now and then.
    void maybe_bad_line(long sec) {
        if (full() || written_ < 20 || !rng_.chance(kBadRate * 0.45)) return;
        if (rng_.chance(0.4)) {
            ++blank_;
            ++bad_data_;
            end_line();
            return;
        }
        ++bad_id_;
        static const int kBadIds[] = {300, 301, 99, 206, 999, 2010};
        const int id = kBadIds[rng_.below(6)];
        put_int(buf_, id);
        buf_ += ',';
        put_time(sec, false);
        for (int j = 0; j < 8; ++j) {
            buf_ += ',';
            put_number(buf_, rng_.uniform(-50.0, 50.0), 3);
        }
        end_line();
    }

    void one_second(long sec) {
        fly(sec);
        const bool last_is_exit = kind_ == Kind::dated;
        auto room = [&](long n) { return written_ + n <= lines_ - (last_is_exit ? 1 : 0); };
        if (sec % 300 == 0) {
            if (room(1)) timed_line(100, sec);
        }
        if (sec % 60 == 0) {
            if (room(1)) {
                timed_line(200, sec);
                if (kind_ == Kind::basic) {
                    ++bad_id_;
                    ++bad_id_200_;
                }
            }
        }
        for (int id = 201; id <= 205; ++id) {
            if (!room(1)) break;
            if (id == 205) {
                status_line();
            } else {
                data_line(id, sec);
            }
            if (room(1)) maybe_bad_line(sec);
        }
        if (kind_ == Kind::dated && sec > 0 && sec % 300 == 0 && room(1)) exit_line(sec);
        if (last_is_exit && !full() && !room(1)) exit_line(sec);
    }

    static constexpr double kBadRate = 0.001;

    Kind kind_;
    long lines_;
    Rng rng_;
    int year_ = 2009;
    int day_ = 163;
    int values205_ = 12;
    long seconds_ = 0;
    long start_sod_ = 0;
    double frac_ = 0.0;
    Channel chan_[4][kMeasured];
    Flight flight_;
    int status_[3] = {0, 0, 0};
    long exit_count_ = 0;

    std::FILE* file_ = nullptr;
    std::string buf_;
    long written_ = 0;
    long bad_id_ = 0, bad_id_200_ = 0, bad_data_ = 0;
    long blank_ = 0, garbled_ = 0, truncated_ = 0, status_point_ = 0;
};

bool write_text(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
    f.close();
    return static_cast<bool>(f);
}

// Four factor files: sixteen lines, the factor in columns 1 to 6, a channel note after it.
bool write_calfacs(const std::filesystem::path& dir, std::uint64_t seed,
                   std::vector<std::string>& names) {
    Rng rng(seed ^ 0xCA1FAC5ull);
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "calfac" + std::to_string(200 + k) + ".txt";
        std::string text;
        for (int j = 1; j <= kMeasured; ++j) {
            char line[64];
            const double factor = (j % 7 == 0) ? 1.0 : rng.uniform(0.95, 1.05);
            std::snprintf(line, sizeof line, "%-6.3f  ch%02d id%d\n", factor, j, 200 + k);
            text += line;
        }
        if (!write_text(dir / name, text)) return false;
        names.push_back(name);
    }
    return true;
}

int usage() {
    std::cerr << "usage: flightgen_tool calibrating|dated|basic LINES SEED OUT_CR10_PATH "
                 "[FLIGHT_STEM]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return usage();
    const std::string kind_arg = argv[1];
    Kind kind;
    if (kind_arg == "calibrating") {
        kind = Kind::calibrating;
    } else if (kind_arg == "dated") {
        kind = Kind::dated;
    } else if (kind_arg == "basic") {
        kind = Kind::basic;
    } else {
        return usage();
    }
    char* end = nullptr;
    const long lines = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || lines < 0) return usage();
    const std::uint64_t seed = std::strtoull(argv[3], &end, 10);
    if (*end != '\0') return usage();
    const std::filesystem::path out = argv[4];
    const std::string stem = argc == 6 ? argv[5] : "20090612F1";
    if (stem.size() < 8 || stem.size() > 11) {
        std::cerr << "flightgen_tool: the flight stem must have 8 to 11 characters\n";
        return 2;
    }
    const std::string cr10_name = out.filename().string();
    const std::size_t name_limit = kind == Kind::basic ? 24 : 50;
    if (cr10_name.empty() || cr10_name.size() > name_limit) {
        std::cerr << "flightgen_tool: the CR10 file name must have 1 to " << name_limit
                  << " characters\n";
        return 2;
    }
    std::filesystem::path dir = out.parent_path();
    if (dir.empty()) dir = ".";

    Generator gen(kind, lines, seed, stem);
    if (!gen.write(out.string())) {
        std::cerr << "flightgen_tool: cannot write " << out.string() << "\n";
        return 1;
    }

    std::string control;
    switch (kind) {
        case Kind::calibrating: {
            std::vector<std::string> names;
            if (!write_calfacs(dir, seed, names)) {
                std::cerr << "flightgen_tool: cannot write the calibration files\n";
                return 1;
            }
            control = "flysort\n" + stem + "\n" + cr10_name + "\n\n";
            for (const std::string& n : names) control += n + "\n";
            break;
        }
        case Kind::dated:
            control = "flysort\n" + stem + "\n" + cr10_name + "\n\n";
            break;
        case Kind::basic:
            control = cr10_name + "\n";
            break;
    }
    if (!write_text(dir / "infile", control)) {
        std::cerr << "flightgen_tool: cannot write the control file\n";
        return 1;
    }
    gen.report(std::cout, out.string());
    return 0;
}
