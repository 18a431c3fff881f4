/*
 * Writes already compressed chunks through a second HDF5 handle on the file that netCDF holds
 * open. The first put() for a variable opens and checks its dataset once and caches the result.
 * Chunks of a variable that fails the check go through the netCDF library as plain records
 * instead.
 */
#include "flysplit/write/netcdf/direct_chunks.hpp"

#include <hdf5.h>
#include <netcdf.h>

#include <type_traits>

namespace flysplit {

// The ids are kept as std::int64_t, so the header needs no HDF5 include.
static_assert(std::is_same_v<hid_t, std::int64_t>);

namespace {

struct Filters {
    int shuffle = -1, deflate = -1;  // their places in the variable's pipeline
    std::size_t chunk = 0;
};

Filters filters_of(hid_t dataset) {
    Filters f;
    hid_t dcpl = H5Dget_create_plist(dataset);
    if (dcpl < 0) return f;
    hsize_t dims[1] = {0};
    // Only a chunked layout of one dimension yields a chunk size; otherwise chunk stays 0.
    if (H5Pget_layout(dcpl) == H5D_CHUNKED && H5Pget_chunk(dcpl, 1, dims) == 1) {
        f.chunk = static_cast<std::size_t>(dims[0]);
    }
    const int n = H5Pget_nfilters(dcpl);
    for (int i = 0; i < n; ++i) {
        unsigned flags = 0, config = 0;
        std::size_t nvalues = 0;
        const H5Z_filter_t id = H5Pget_filter2(dcpl, static_cast<unsigned>(i), &flags, &nvalues,
                                               nullptr, 0, nullptr, &config);
        if (id == H5Z_FILTER_SHUFFLE) f.shuffle = i;
        if (id == H5Z_FILTER_DEFLATE) f.deflate = i;
    }
    H5Pclose(dcpl);
    return f;
}

}  // namespace

DirectChunks::~DirectChunks() {
    if (file_.failed()) return;
    for (auto& [var, d] : sets_) {
        if (d.id >= 0) H5Dclose(d.id);
    }
    if (file_id_ >= 0) H5Fclose(file_id_);
}

void DirectChunks::start() {
    if (file_id_ >= 0) return;
    // The definitions must be written out before HDF5 can find the datasets.
    file_.end_define();
    file_id_ = H5Fopen(file_.working_path().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    file_.check_storage(file_id_ >= 0, "cannot write");
}

bool DirectChunks::takes(int var, std::size_t width, std::size_t chunk) {
    auto at = sets_.find(var);
    // A failed check is cached too, as id -1, so each variable is opened and checked only once.
    if (at == sets_.end()) at = sets_.emplace(var, open(var, width, chunk)).first;
    return at->second.id >= 0;
}

// The variable's dataset, when it is the one the chunks are made for: its name may be
// another object's (a dimension's), and its filters must be those the chunks went through.
DirectChunks::Dataset DirectChunks::open(int var, std::size_t width, std::size_t chunk) {
    start();
    Dataset d;
    const hid_t id = H5Dopen2(file_id_, file_.variable_name(var).c_str(), H5P_DEFAULT);
    if (id < 0) return d;
    const Filters f = filters_of(id);
    const hid_t type = H5Dget_type(id);
    // The chunks were shuffled and then deflated, so deflate must come after shuffle in the
    // pipeline. The value width and chunk length must also match what the press used.
    const bool fits = type >= 0 && H5Tget_size(type) == width && f.chunk == chunk &&
                      f.shuffle >= 0 && f.deflate > f.shuffle;
    if (type >= 0) H5Tclose(type);
    if (!fits) {
        H5Dclose(id);
        return d;
    }
    d.id = id;
    // A set bit marks a skipped filter. With shuffle at place 0 the mask is 1, and an unshuffled
    // chunk written with that mask is only inflated by readers.
    d.shuffle_mask = 1u << static_cast<unsigned>(f.shuffle);
    return d;
}

void DirectChunks::write(int var, std::size_t start, std::size_t rows, const PressedChunk& chunk) {
    Dataset& d = sets_.at(var);
    const hsize_t end[1] = {start + rows};
    // The extent only ever grows: a chunk at start 4096 with 100 rows makes it 4196, which leaves
    // out the padding of a shorter last chunk.
    if (end[0] > d.extent) {
        file_.check_storage(H5Dset_extent(d.id, end) >= 0, "cannot write");
        d.extent = end[0];
    }
    const hsize_t offset[1] = {start};
    file_.check_storage(H5Dwrite_chunk(d.id, H5P_DEFAULT, chunk.shuffled ? 0 : d.shuffle_mask,
                                       offset, chunk.bytes.size(), chunk.bytes.data()) >= 0,
                        "cannot write");
}

void DirectChunks::put(int var, std::size_t width, std::size_t chunk, std::size_t start,
                       std::size_t rows, const PressedChunk& pressed, const void* raw) {
    if (takes(var, width, chunk)) {
        write(var, start, rows, pressed);
    } else {
        file_.put_stored(var, start, rows, raw);
    }
}

void DirectChunks::close() {
    for (auto& [var, d] : sets_) {
        if (d.id >= 0) H5Dclose(d.id);
    }
    sets_.clear();
    if (file_id_ >= 0) {
        const hid_t id = file_id_;
        // The id is cleared before the check, so the destructor does not close the file again
        // whatever the check does.
        file_id_ = -1;
        file_.check_storage(H5Fclose(id) >= 0, "cannot write");
    }
}

}  // namespace flysplit
