// Test support for library tests: reading back the records a channel wrote, and the
// failure code of an error stop (with recio::intercept_error_stops() in force).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/run/stop.hpp"
#include "recio/run/stop_testing.hpp"

namespace testsupport {

// Splits file content into records; every record must end in CR LF.
inline std::vector<std::string> records_of(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "record without CR LF at byte " << at;
        if (end == std::string::npos) break;
        out.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// Runs `f` and returns the error stop it makes (code and message empty when none).
template <class F>
recio::ErrorStopped stop_of(F&& f) {
    try {
        f();
    } catch (const recio::ErrorStopped& e) {
        return e;
    }
    return {"", ""};
}

// Runs `f` and returns the failure code of the error stop it makes ("" when none).
template <class F>
std::string stop_code(F&& f) {
    return stop_of(f).code;
}

}  // namespace testsupport
