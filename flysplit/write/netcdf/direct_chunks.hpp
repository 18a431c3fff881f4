// Chunks of the file's numeric variables written as they stand, compressed already: HDF5
// opens the file that the netCDF library made, and still holds open, a second time (the
// two share it within the process) and writes each chunk with its record of filters, so
// that no chunk passes through HDF5's filters or chunk cache. A variable is extended to
// the chunk's last record before its chunk is written; the last chunk is padded to the
// chunk's size (the extent leaves the padding out). Writing thread only, like every call
// into the libraries; closed before the file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "flysplit/write/netcdf/chunk_press.hpp"
#include "flysplit/write/netcdf/netcdf_file.hpp"

namespace flysplit {

class DirectChunks {
  public:
    explicit DirectChunks(NetcdfFile& file) : file_(file) {}
    // Closes what is open, unless a library call on the file failed (then nothing of it is
    // to be trusted, and the run ends).
    ~DirectChunks();
    DirectChunks(const DirectChunks&) = delete;
    DirectChunks& operator=(const DirectChunks&) = delete;

    // Ends the file's definitions (the library writes them out) and opens it a second time;
    // done by the first put() when not before.
    void start();
    // Records [start, start + rows) of `var`, a deflated, shuffled variable of `width`-byte
    // values in chunks of `chunk` records: written as `pressed` when the variable is one the
    // chunks are made for, else `raw` (the records in its own type) through the netCDF
    // library.
    void put(int var, std::size_t width, std::size_t chunk, std::size_t start, std::size_t rows,
             const PressedChunk& pressed, const void* raw);
    void close();

  private:
    struct Dataset {
        std::int64_t id = -1;       // an HDF5 hid_t; -1 when the variable is not written here
        unsigned shuffle_mask = 0;  // the filter mask of a chunk not shuffled
        std::uint64_t extent = 0;
    };
    // Whether `var`'s chunks can be written here.
    bool takes(int var, std::size_t width, std::size_t chunk);
    Dataset open(int var, std::size_t width, std::size_t chunk);
    // The chunk of `var` that starts at record `start` and holds `rows` records.
    void write(int var, std::size_t start, std::size_t rows, const PressedChunk& chunk);

    NetcdfFile& file_;
    std::int64_t file_id_ = -1;
    std::unordered_map<int, Dataset> sets_;
};

}  // namespace flysplit
