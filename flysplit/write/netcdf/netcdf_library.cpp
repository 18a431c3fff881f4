#include "flysplit/write/netcdf/netcdf_library.hpp"

#include <hdf5.h>
#include <netcdf.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace flysplit {

namespace {

thread_local bool set_up = false;
thread_local int system_error = 0;

// HDF5 describes a failed system call as "..., errno = 27, error message = ...".
herr_t find_errno(unsigned, const H5E_error2_t* e, void*) {
    const char* at = e->desc == nullptr ? nullptr : std::strstr(e->desc, "errno = ");
    if (at == nullptr) return 0;
    int n = std::atoi(at + 8);
    if (n > 0) system_error = n;
    return 0;
}

// In place of HDF5's printing of its error stack: the cause is kept, nothing printed.
herr_t keep_cause(hid_t stack, void*) {
    H5Ewalk2(stack, H5E_WALK_DOWNWARD, find_errno, nullptr);
    return 0;
}

}  // namespace

void netcdf_thread_setup() {
    if (set_up) return;
    set_up = true;
    // Only before HDF5 starts does this take; every file is closed or abandoned by then.
    // The netCDF library, started, silences HDF5 on its thread: started first, it is
    // answered below.
    static std::once_flag once;
    std::call_once(once, [] {
        H5dont_atexit();
        nc_initialize();
    });
    // The error stack, and how it is reported, is each thread's own.
    H5Eset_auto2(H5E_DEFAULT, keep_cause, nullptr);
}

int netcdf_take_system_error() {
    H5Eclear2(H5E_DEFAULT);
    int e = system_error;
    system_error = 0;
    return e;
}

}  // namespace flysplit
