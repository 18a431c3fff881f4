// The threads of a run's background work (compressing and writing the netCDF file, reading
// the inputs again for their digests) give way to the thread that decodes: that thread is
// the run's longest chain of work, and with more threads than cores an equal share of them
// holds it back. On two cores, a netCDF run of the generated 1,000,000-line flight took
// 0.82 s of wall time with these threads at nice 5 against 0.91 s at the same priority
// (nice 3 and 10 alike).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace flysplit {

inline constexpr int kBackgroundNice = 5;

// Lowers the calling thread's priority by kBackgroundNice from what the run was started
// with (which needs no privilege); a hint only, so a failure changes nothing else.
inline void lower_thread_priority() {
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno != 0) return;
    (void)::setpriority(PRIO_PROCESS, self, std::min(now + kBackgroundNice, 19));
}

}  // namespace flysplit
