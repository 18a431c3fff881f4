#include "flysplit/write/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "flysplit/failure.hpp"

namespace flysplit {

namespace {

// The permissions a newly created file gets from the process's umask.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

AtomicFile::AtomicFile(std::string final_path)
    : final_(std::move(final_path)), temp_(final_), fd_(::fcntl(temp_.fd(), F_DUPFD_CLOEXEC, 0)) {
    if (fd_ < 0) fail_on_file(final_, std::string("cannot create it: ") + std::strerror(errno));
    ::fchmod(fd_, new_file_mode());
    buf_.reserve(kBlock + 4096);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
}

void AtomicFile::flush() {
    const char* p = buf_.data();
    std::size_t left = buf_.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail_on_file(final_, std::string("cannot write: ") + std::strerror(errno));
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buf_.clear();
}

void AtomicFile::finish() {
    flush();
    // A folder of the final name would refuse the rename only after other files of the
    // set were put in place.
    std::error_code ec;
    if (std::filesystem::is_directory(final_, ec)) fail_on_file(final_, "is a folder");
    int fd = fd_;
    fd_ = -1;
    int failed = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && failed == 0) failed = errno;
    if (failed != 0) fail_on_file(final_, std::string("cannot write: ") + std::strerror(failed));
}

void AtomicFile::publish() {
    temp_.put_in_place();
}

}  // namespace flysplit
