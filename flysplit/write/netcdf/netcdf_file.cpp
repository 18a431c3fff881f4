#include "flysplit/write/netcdf/netcdf_file.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <netcdf.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "flysplit/failure.hpp"
#include "flysplit/text/printable_text.hpp"
#include "flysplit/write/netcdf/netcdf_library.hpp"

namespace flysplit {

namespace {

constexpr int kDeflateLevel = 1;

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

NetcdfFile::NetcdfFile(std::string final_path)
    : final_(std::move(final_path)), temp_(std::make_unique<TempFile>(final_)) {
    // HDF5 allocates and frees a chunk-sized buffer (and more) for every chunk it writes;
    // by glibc's defaults those come from mmap and go back at once, a page fault for every
    // page every time. Kept on the heap they are reused: a third less CPU time.
    ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);
    // The library makes its file under the temporary file's name and locks it while open
    // (HDF5's file locking): the temporary file's own lock makes way meanwhile.
    ::flock(temp_->fd(), LOCK_UN);
    netcdf_thread_setup();
    int status = nc_create(temp_->path().c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_);
    if (status != NC_NOERR) {
        ncid_ = -1;
        check(status, "cannot create it");
    }
    ::fchmod(temp_->fd(), new_file_mode());
}

NetcdfFile::~NetcdfFile() {
    // After a failed call the library's state of the file is not to be trusted: closing or
    // aborting it then reads freed memory. It is left as it is; the temporary file goes.
    if (ncid_ >= 0 && !failed_) nc_abort(ncid_);
}

void NetcdfFile::check(int status, std::string_view doing) const {
    if (status == NC_NOERR) return;
    failed_ = true;
    const int cause = netcdf_take_system_error();
    fail_on_file(final_, std::string(doing) + ": " +
                             (cause != 0 ? std::strerror(cause)
                                         : std::string("netCDF: ") + nc_strerror(status)));
}

void NetcdfFile::check_storage(bool ok, std::string_view doing) const {
    if (ok) return;
    failed_ = true;
    const int cause = netcdf_take_system_error();
    fail_on_file(final_, std::string(doing) + ": " +
                             (cause != 0 ? std::strerror(cause) : std::string("HDF5 error")));
}

void NetcdfFile::end_define() {
    netcdf_thread_setup();
    const int status = nc_enddef(ncid_);
    if (status != NC_ENOTINDEFINE) check(status, "cannot write");
}

void NetcdfFile::reopen() {
    netcdf_thread_setup();
    const int id = ncid_;
    ncid_ = -1;
    check(nc_close(id), "cannot write");
    int status = nc_open(temp_->path().c_str(), NC_WRITE, &ncid_);
    if (status != NC_NOERR) {
        ncid_ = -1;
        check(status, "cannot write");
    }
}

std::string NetcdfFile::variable_name(int var) const {
    char name[NC_MAX_NAME + 1] = {};
    check(nc_inq_varname(ncid_, var, name), "variable name");
    return name;
}

int NetcdfFile::unlimited_dim(const std::string& name) {
    int dim = -1;
    check(nc_def_dim(ncid_, name.c_str(), NC_UNLIMITED, &dim), "dimension " + name);
    return dim;
}

int NetcdfFile::variable(const std::string& name, int type, std::span<const int> dims,
                         std::size_t chunk, bool deflate) {
    int var = -1;
    const std::string doing = "variable " + name;
    check(nc_def_var(ncid_, name.c_str(), type, static_cast<int>(dims.size()), dims.data(), &var),
          doing);
    if (dims.empty()) return var;
    std::size_t chunks[1] = {chunk};
    check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, chunks), doing);
    if (deflate) check(nc_def_var_deflate(ncid_, var, 1, 1, kDeflateLevel), doing);
    // Every record is written: no fill on disk first. Whole chunks are written at once, so
    // a cache of chunks would only copy them.
    if (type == NC_STRING) return var;
    check(nc_def_var_fill(ncid_, var, NC_NOFILL, nullptr), doing);
    check(nc_set_var_chunk_cache(ncid_, var, 1, 1, 1.0f), doing);
    return var;
}

void NetcdfFile::text(int var, const std::string& name, std::string_view value) {
    // Readers take text attributes as UTF-8, as they take string values.
    const std::string utf8 = is_utf8(value) ? std::string(value) : valid_utf8(value);
    check(nc_put_att_text(ncid_, var, name.c_str(), utf8.size(), utf8.data()), "attribute " + name);
}

void NetcdfFile::doubles(int var, const std::string& name, std::span<const double> values) {
    doubles(var, name, NC_DOUBLE, values);
}

void NetcdfFile::doubles(int var, const std::string& name, int type,
                         std::span<const double> values) {
    check(nc_put_att_double(ncid_, var, name.c_str(), type, values.size(), values.data()),
          "attribute " + name);
}

void NetcdfFile::ints(int var, const std::string& name, int type,
                      std::span<const std::int64_t> values) {
    std::vector<long long> v(values.begin(), values.end());
    check(nc_put_att_longlong(ncid_, var, name.c_str(), type, v.size(), v.data()),
          "attribute " + name);
}

void NetcdfFile::put(int var, std::size_t start, std::span<const double> values) {
    netcdf_thread_setup();
    std::size_t count = values.size();
    check(nc_put_vara_double(ncid_, var, &start, &count, values.data()), "cannot write");
}

void NetcdfFile::put(int var, std::size_t start, std::span<const std::int32_t> values) {
    netcdf_thread_setup();
    std::size_t count = values.size();
    check(nc_put_vara_int(ncid_, var, &start, &count, values.data()), "cannot write");
}

void NetcdfFile::put(int var, std::size_t start, std::span<const std::int64_t> values) {
    netcdf_thread_setup();
    std::size_t count = values.size();
    static_assert(sizeof(long long) == sizeof(std::int64_t));
    check(nc_put_vara_longlong(ncid_, var, &start, &count,
                               reinterpret_cast<const long long*>(values.data())),
          "cannot write");
}

void NetcdfFile::put(int var, std::size_t start, std::span<const signed char> values) {
    netcdf_thread_setup();
    std::size_t count = values.size();
    check(nc_put_vara_schar(ncid_, var, &start, &count, values.data()), "cannot write");
}

void NetcdfFile::put(int var, std::size_t start, std::span<const char*> values) {
    netcdf_thread_setup();
    std::size_t count = values.size();
    check(nc_put_vara_string(ncid_, var, &start, &count, values.data()), "cannot write");
}

void NetcdfFile::put_stored(int var, std::size_t start, std::size_t count, const void* values) {
    netcdf_thread_setup();
    check(nc_put_vara(ncid_, var, &start, &count, values), "cannot write");
}

void NetcdfFile::get(int var, std::size_t start, std::span<double> values) const {
    netcdf_thread_setup();
    std::size_t count = values.size();
    check(nc_get_vara_double(ncid_, var, &start, &count, values.data()), "cannot read back");
}

void NetcdfFile::put_scalar(int var, double value) {
    netcdf_thread_setup();
    check(nc_put_var_double(ncid_, var, &value), "cannot write");
}

void NetcdfFile::finish() {
    netcdf_thread_setup();
    int id = ncid_;
    ncid_ = -1;
    check(nc_close(id), "cannot write");
    ::flock(temp_->fd(), LOCK_EX | LOCK_NB);
    // The library closes without syncing: sync the file before it may be put in place.
    if (::fsync(temp_->fd()) != 0) {
        fail_on_file(final_, std::string("cannot write: ") + std::strerror(errno));
    }
    std::error_code ec;
    if (std::filesystem::is_directory(final_, ec)) fail_on_file(final_, "is a folder");
}

void NetcdfFile::publish() {
    temp_->put_in_place();
}

}  // namespace flysplit
