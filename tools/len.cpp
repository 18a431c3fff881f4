// len: the sizing program of specdump. Joins its arguments with single blanks into a file
// name and writes that file's size in bytes, a decimal integer and a line end, into
// len.file in the working directory.
//
// When the file cannot be sized (missing, not a regular file, or larger than the largest
// 4-byte signed integer, 2147483647 bytes) it removes any len.file, so no earlier count
// can be taken for this file's, says why on standard error and exits with status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "recio/channel/write_fully.hpp"

namespace {

constexpr const char* kSizeFile = "len.file";
constexpr std::int64_t kLargestSize = 2147483647;

int refuse(const std::string& why) {
    std::remove(kSizeFile);
    std::fprintf(stderr, "len: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) name.push_back(' ');
        name.append(argv[i]);
    }
    if (name.empty()) return refuse("no file name given");

    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        return refuse("cannot size " + name + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return refuse("cannot size " + name + ": not a regular file");
    if (st.st_size > kLargestSize) {
        return refuse("cannot size " + name + ": " + std::to_string(st.st_size) +
                      " bytes, more than 2147483647");
    }

    const std::string text = std::to_string(st.st_size) + "\n";
    int fd = ::open(kSizeFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return refuse(std::string("cannot write len.file: ") + std::strerror(errno));
    const recio::Written w = recio::write_fully(fd, text);
    bool written = w.ok();
    int err = w.error;
    if (::close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) return refuse(std::string("cannot write len.file: ") + std::strerror(err));
    return 0;
}
