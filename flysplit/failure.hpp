// How a flysplit run fails: the exit status and the exception that carries the message.
// Rejected lines are no failures: they are logged and the run goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace flysplit {

enum ExitStatus : int {
    kDone = 0,
    kRunFailure = 1,    // unreadable input, unwritable output
    kUsageFailure = 2,  // a bad command line or layout
};

// A failure that ends the run; what() names the file and the condition.
struct Failure : std::runtime_error {
    Failure(ExitStatus s, const std::string& message) : std::runtime_error(message), status(s) {}
    ExitStatus status;
};

// "<path>: <condition>" for a run-time failure on a file.
[[noreturn]] inline void fail_on_file(const std::string& path, const std::string& condition) {
    throw Failure(kRunFailure, path + ": " + condition);
}

}  // namespace flysplit
