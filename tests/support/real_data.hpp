// Test support: the real logger files beside the repository, and CSV text cut into lines
// and cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline const std::filesystem::path kRealData =
    std::filesystem::path(FT_SOURCE_DIR) / ".." / "shared" / "realdata";

// True when the real files are absent: the caller skips, except under CI, where their
// absence is a failure.
inline bool real_data_missing() {
    if (std::filesystem::exists(kRealData)) return false;
    if (std::getenv("CI") != nullptr) {
        ADD_FAILURE() << "real data missing under CI: " << kRealData;
    }
    return true;
}

// `s` cut at each `sep`; a trailing separator gives a last empty piece.
inline std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(s);
    while (std::getline(in, cell, sep)) out.push_back(cell);
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

// The lines of `s` without their LF or CR LF ends.
inline std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out = split(s, '\n');
    for (auto& l : out) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
    }
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

}  // namespace testsupport
