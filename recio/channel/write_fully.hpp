// The one write loop of the system: every byte of a text to a file descriptor.
#pragma once

#include <cstddef>
#include <string_view>

namespace recio {

struct Written {
    std::size_t bytes = 0;  // how many bytes went out
    int error = 0;          // 0, or the errno of the failure

    bool ok() const { return error == 0; }
};

// Writes all of `text` to `fd`, going on after partial writes and interrupted calls. A
// write that makes no progress fails with ENOSPC.
//   write_fully(fd, "12\n") -> {3, 0}      on a full disk after 1 byte -> {1, ENOSPC}
Written write_fully(int fd, std::string_view text);

}  // namespace recio
