/*
 * Repeats raw write calls, each from where the last stopped, until the whole text is out or one
 * fails.
 */
#include "recio/channel/write_fully.hpp"

#include <unistd.h>

#include <cerrno>

namespace recio {

Written write_fully(int fd, std::string_view text) {
    Written w;
    while (w.bytes < text.size()) {
        const ssize_t n = ::write(fd, text.data() + w.bytes, text.size() - w.bytes);
        if (n > 0) {
            w.bytes += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Retrying a zero return could loop without end; errno is read only when the call
            // returned a negative value.
            w.error = n == 0 ? ENOSPC : errno;
            break;
        }
    }
    return w;
}

}  // namespace recio
