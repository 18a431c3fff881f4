// A netCDF-4 file under construction, through the netCDF C library: made under a temporary
// name beside its final one and renamed into place by publish(), like every output. Every
// library error becomes a Failure that names the final file, what was being done and, when
// a system call failed, its cause ("cannot write: No space left on device").
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flysplit/write/temp_files.hpp"

namespace flysplit {

class NetcdfFile {
  public:
    explicit NetcdfFile(std::string final_path);
    ~NetcdfFile();
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;

    // Throws Failure naming the file when `status` is a netCDF error.
    void check(int status, std::string_view doing) const;

    int unlimited_dim(const std::string& name);
    // A variable of `type` (an nc_type) along `dims`; `chunk` records per chunk along the
    // first dimension, deflated with shuffle when `deflate`. No dims: a scalar.
    int variable(const std::string& name, int type, std::span<const int> dims, std::size_t chunk,
                 bool deflate);

    // Attributes of variable `var` (NC_GLOBAL: the file's). Text is NC_CHAR, made UTF-8 (a byte
    // that starts no character as U+FFFD).
    void text(int var, const std::string& name, std::string_view value);
    void doubles(int var, const std::string& name, std::span<const double> values);
    // Reals as an attribute of `type` (an nc_type: NC_FLOAT for a float variable's fill).
    void doubles(int var, const std::string& name, int type, std::span<const double> values);
    void ints(int var, const std::string& name, int type, std::span<const std::int64_t> values);

    // Data: records [start, start + values.size()) of a one-dimensional variable.
    void put(int var, std::size_t start, std::span<const double> values);
    void put(int var, std::size_t start, std::span<const std::int32_t> values);
    void put(int var, std::size_t start, std::span<const std::int64_t> values);
    void put(int var, std::size_t start, std::span<const signed char> values);
    void put(int var, std::size_t start, std::span<const char*> values);
    // `count` values in the variable's own type and the machine's byte order.
    void put_stored(int var, std::size_t start, std::size_t count, const void* values);
    void get(int var, std::size_t start, std::span<double> values) const;
    void put_scalar(int var, double value);

    // Ends the definitions (the first write does it too): the variables exist in the file.
    void end_define();
    // Closes the file and opens it again: the library learns the lengths of variables
    // written past it (directly through HDF5), to read them back.
    void reopen();
    std::string variable_name(int var) const;
    // Throws Failure naming the file unless `ok`, for a failed call into HDF5 itself.
    void check_storage(bool ok, std::string_view doing) const;
    bool failed() const { return failed_; }

    int id() const { return ncid_; }
    // The temporary file the library writes.
    const std::string& working_path() const { return temp_->path(); }
    const std::string& path() const { return final_; }

    // Closes the file and syncs it to disk; publish() renames it to its final name.
    void finish();
    void publish();

  private:
    std::string final_;
    std::unique_ptr<TempFile> temp_;
    int ncid_ = -1;
    // A library call failed (on either thread): the file is abandoned, never closed.
    mutable std::atomic<bool> failed_ = false;
};

}  // namespace flysplit
