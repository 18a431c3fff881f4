// netCDF chunks compressed before they are written: the shuffle of bytes on worked cases,
// every compressed chunk inflated by zlib (the library that HDF5's deflate filter uses) and
// unshuffled back to the values it was made of, the shuffle chosen on a variable's first
// chunk and kept, chunks of quality flags deflated as runs, and a file of several chunks
// per variable (flags too), its last one partial, read back by netCDF4 and xarray against
// the CSV tables of the same run.
#include "flysplit/write/netcdf/chunk_press.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
using flysplit::ChunkPress;
using flysplit::PressedChunk;
using flysplit::shuffle_bytes;
using flysplit::ShuffleChoice;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes shuffled(const Bytes& raw, std::size_t width) {
    Bytes out(raw.size());
    shuffle_bytes(raw, width, out);
    return out;
}

template <typename T>
Bytes bytes_of(const std::vector<T>& values) {
    Bytes b(values.size() * sizeof(T));
    std::memcpy(b.data(), values.data(), b.size());
    return b;
}

// What a reader gets back: the zlib stream inflated, then unshuffled when it was shuffled.
Bytes read_back(const PressedChunk& c, std::size_t size, std::size_t width) {
    Bytes inflated(size);
    uLongf n = size;
    EXPECT_EQ(uncompress(inflated.data(), &n, c.bytes.data(), c.bytes.size()), Z_OK);
    EXPECT_EQ(n, size);
    if (!c.shuffled) return inflated;
    Bytes out(size);
    const std::size_t values = size / width;
    for (std::size_t i = 0; i < values; ++i) {
        for (std::size_t k = 0; k < width; ++k) out[i * width + k] = inflated[k * values + i];
    }
    return out;
}

}  // namespace

TEST(FlysplitNetcdfChunks, ShuffleTakesEachByteOfEveryValueInTurn) {
    struct Case {
        Bytes raw;
        std::size_t width;
        Bytes want;
    };
    const Case cases[] = {
        // 1.0 and 2.0 as little-endian doubles.
        {{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40},
         8,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0, 0x3F, 0x40}},
        // 1, 256 and -1 as little-endian 32-bit integers.
        {{1, 0, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         4,
         {1, 0, 0xFF, 0, 1, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF}},
        {{1, 2, 3, 4, 5, 6}, 3, {1, 4, 2, 5, 3, 6}},
        {{1, 2, 3}, 1, {1, 2, 3}},
        {{}, 8, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shuffled(c.raw, c.width), c.want) << "width " << c.width;
    }
}

// Times a twentieth of a second apart change in their last bytes only: shuffled, they
// compress to far less. A logger's values of two decimals (a random walk in hundredths)
// compress better as they stand.
TEST(FlysplitNetcdfChunks, ShuffleIsChosenOnTheFirstChunkAndKept) {
    std::vector<double> times(65536), values(65536), zeros(1000);
    std::uint64_t x = 88172645463325252ULL;
    int hundredths = 2000;
    for (std::size_t i = 0; i < times.size(); ++i) {
        times[i] = 1.7e9 + static_cast<double>(i) * 0.05;
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        hundredths += static_cast<int>(x % 11) - 5;
        values[i] = hundredths / 100.0;
    }
    std::vector<std::int32_t> words(4096);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int32_t>(i % 5);
    struct Case {
        const char* what;
        Bytes raw;
        std::size_t width;
        ShuffleChoice::Value want;
    };
    const Case cases[] = {
        {"times", bytes_of(times), 8, ShuffleChoice::shuffle},
        {"values of two decimals", bytes_of(values), 8, ShuffleChoice::plain},
        {"status words", bytes_of(words), 4, ShuffleChoice::shuffle},
        {"zeros", bytes_of(zeros), 8, ShuffleChoice::plain},
    };
    ChunkPress press;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShuffleChoice choice;
        const PressedChunk first = press.press(c.raw, c.width, choice);
        EXPECT_EQ(choice.get(), c.want);
        EXPECT_EQ(first.shuffled, c.want == ShuffleChoice::shuffle);
        EXPECT_LT(first.bytes.size(), c.raw.size() / 2 + 64);
        EXPECT_EQ(read_back(first, c.raw.size(), c.width), c.raw);
        // The next chunk, whatever it holds, takes the variable's choice.
        Bytes next(c.raw.rbegin(), c.raw.rend());
        const PressedChunk second = press.press(next, c.width, choice);
        EXPECT_EQ(second.shuffled, c.want == ShuffleChoice::shuffle);
        EXPECT_EQ(read_back(second, next.size(), c.width), next);
    }
}

// Bytes that do not compress (every value drawn at random) still make a stream zlib reads.
TEST(FlysplitNetcdfChunks, IncompressibleChunkReadsBack) {
    Bytes raw(1 << 16);
    std::uint64_t x = 88172645463325252ULL;
    for (unsigned char& b : raw) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<unsigned char>(x);
    }
    ChunkPress press;
    ShuffleChoice choice;
    const PressedChunk c = press.press(raw, 8, choice);
    EXPECT_NE(choice.get(), ShuffleChoice::undecided);
    EXPECT_EQ(read_back(c, raw.size(), 8), raw);
}

// Flag chunks: long runs of one value, runs broken now and then, flags at random, and bytes
// that do not compress at all.
TEST(FlysplitNetcdfChunks, FlagChunksDeflatedAsRunsReadBack) {
    std::uint64_t x = 88172645463325252ULL;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    Bytes ones(16384, 1), broken(16384, 1), mixed(16384), noise(16384);
    for (std::size_t i = 0; i < broken.size(); i += 200 + next() % 300) broken[i] = 9;
    const unsigned char codes[] = {1, 1, 1, 1, 1, 2, 3, 3, 4, 9};
    for (unsigned char& b : mixed) b = codes[next() % 10];
    for (unsigned char& b : noise) b = static_cast<unsigned char>(next());
    struct Case {
        const char* what;
        Bytes raw;
        std::size_t at_most;  // bytes of the stream
    };
    const Case cases[] = {
        {"one value", ones, 64},      {"runs broken", broken, 400}, {"mixed flags", mixed, 8000},
        {"noise", noise, 16384 + 64}, {"one byte", {9}, 16},        {"none", {}, 16},
    };
    ChunkPress press;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PressedChunk p = press.press_bytes(c.raw);
        EXPECT_FALSE(p.shuffled);
        EXPECT_LE(p.bytes.size(), c.at_most);
        EXPECT_EQ(read_back(p, c.raw.size(), 1), c.raw);
    }
}

namespace {

const char* const kLayout =
    "[5]\nname = \"a\"\ntime = { year = 1, day = 2, hhmm = 3, seconds = 4 }\n"
    "columns = [\"v\", \"w\"]\nstatus = { positions = [6], bits = 2 }\n"
    "[5.qc]\nv = { gross_range = { fail = [0, 990], suspect = [0, 900] } }\n";

// A line a second from the start of 2024: past nine whole chunks of 16,384 records.
std::string lines(int n) {
    std::string s;
    char line[96];
    for (int i = 0; i < n; ++i) {
        const int day = 1 + i / 86400, second = i % 86400;
        std::snprintf(line, sizeof line, "5,2024,%d,%d,%d,%.2f,%d\n", day,
                      second / 3600 * 100 + second / 60 % 60, second % 60, (i * 7 % 4000) * 0.25,
                      i % 4);
        s += line;
    }
    return s;
}

}  // namespace

TEST(FlysplitNetcdfChunks, ManyChunksReadBackEqualToTheCsv) {
    ScratchDir dir("nc_chunks");
    write_file(dir / "layout.toml", kLayout);
    write_file(dir / "in.dat", lines(150000));
    write_file(dir / "checks.json", R"({"arrays": ["a"], "attributes": {"": {"rows": 150000}}})");
    RunResult r =
        run_program(built_program("flysplit/flysplit"), dir.path(), "", {},
                    {"-q", "--layout", "layout.toml", "--format", "csv,netcdf", "in.dat"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    RunResult back = run_program(
        "/usr/bin/python3", dir.path(), "", {},
        {std::string(FT_SOURCE_DIR) + "/tests/netcdf/read_back.py", ".", "in", "checks.json"});
    EXPECT_EQ(back.exit_status, 0) << back.err << back.out;
    RunResult header = run_program("/usr/bin/ncdump", dir.path(), "", {}, {"-h", "in.nc"});
    EXPECT_NE(header.out.find("time_a = UNLIMITED ; // (150000 currently)"), std::string::npos)
        << header.out;
    // The flag of v's only test is its aggregate (compared with the CSV above), chunk by chunk.
    RunResult twin = run_program(
        "/usr/bin/python3", dir.path(), "", {},
        {"-c",
         "import netCDF4, numpy\n"
         "d = netCDF4.Dataset('in.nc')\n"
         "q, g = d['a_v_qc'][:], d['a_v_qc_gross_range'][:]\n"
         "assert len(g) == 150000 and (q == g).all() and set(numpy.unique(g)) == {1, 3, 4}\n"});
    EXPECT_EQ(twin.exit_status, 0) << twin.err;
}
