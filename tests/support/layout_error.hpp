// Test support: the message of the layout error that a layout text gives.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "flysplit/failure.hpp"
#include "flysplit/layout/layout_file.hpp"

namespace testsupport {

// The message of the layout error that `text` gives as the layout file t.toml ("" when it
// parses); a layout error is always a usage failure.
inline std::string layout_error(const std::string& text) {
    try {
        flysplit::parse_layout(text, "t.toml", ".");
    } catch (const flysplit::Failure& f) {
        EXPECT_EQ(f.status, flysplit::kUsageFailure);
        return f.what();
    }
    return "";
}

}  // namespace testsupport
