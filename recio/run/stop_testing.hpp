// Test hooks of the run-time error stop: unit tests of failure codes catch the stop
// instead of ending the test program. Not for programs.
#pragma once

#include <functional>
#include <string>

#include "recio/run/stop.hpp"

namespace recio {

// When set, ERROR_STOP calls this instead of ending the process. The handler must not
// return (it throws); channels stay as they are.
using ErrorStopHandler = std::function<void(const std::string& code, const std::string& message)>;
void set_error_stop_handler(ErrorStopHandler handler);

// Thrown by the handler that `intercept_error_stops()` installs.
struct ErrorStopped {
    std::string code;
    std::string message;
};
// Makes ERROR_STOP throw ErrorStopped.
void intercept_error_stops();

}  // namespace recio
