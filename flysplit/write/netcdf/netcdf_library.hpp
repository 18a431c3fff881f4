// What the netCDF library's storage layer (HDF5) is told before a file is made, so that a
// failed write is a plain failure: HDF5's own messages go nowhere, the system error behind
// a failed write is kept for the message, and nothing of HDF5 runs at exit (it would close
// a file that a failed write left half made, and crash in doing so).
#pragma once

namespace flysplit {

// Call on every thread before its first netCDF call; later calls on the thread cost a test.
void netcdf_thread_setup();

// The error number of the last failed system call that HDF5 reported on this thread (27,
// EFBIG, under a file-size limit; 28, ENOSPC, on a full disk), or 0; it is cleared, and so
// is HDF5's record of the failure (held otherwise until the next call into HDF5).
int netcdf_take_system_error();

}  // namespace flysplit
