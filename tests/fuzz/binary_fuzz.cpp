// Fuzz target: the input as a binary table file (TOB1, TOB2, TOB3), its header parsed (a
// malformed one is refused with Failure) and every record read. Each row has one cell and
// one text per column; each fault names a byte inside the file; the rows never hold more
// records than the file has bytes for (never a crash, a hang or unbounded memory).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "flysplit/failure.hpp"
#include "flysplit/layout/columns.hpp"
#include "flysplit/read/binary/binary_reader.hpp"

using namespace flysplit;

namespace {

// The reader reads a file: the input is written to one of this process's own.
const std::string& scratch_path() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr ? dir : "/tmp") + "/binary_fuzz_" +
               std::to_string(::getpid()) + ".dat";
    }();
    return path;
}

bool write_input(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(scratch_path().c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BinaryHeader h;
    try {
        h = parse_binary_header(bytes, "fuzz.dat");
    } catch (const Failure&) {
        return 0;
    }
    const ArrayLayout a = table_array(h.table, h.shape(), "fuzz", {});
    const std::size_t cells = columns_of(a).size();
    if (!write_input(data, size)) std::abort();
    BinaryTableReader reader(scratch_path(), h, a, 3600);
    std::uint64_t rows = 0;
    while (const BinaryDecoded* d = reader.next()) {
        if (d->offset >= size) std::abort();
        if (!d->is_row) continue;
        if (d->cells.size() != cells || d->texts.size() != cells) std::abort();
        if (d->offset + h.record_size > size) std::abort();
        ++rows;
    }
    if (rows * h.record_size > size || rows != reader.counts().records) std::abort();
    ::unlink(scratch_path().c_str());
    return 0;
}
