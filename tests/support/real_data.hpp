// Test support: the real logger files, and CSV text cut into lines
// and cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The real logger files. Those whose licences allow it are in the repository
// (tests/data/real/, their origins in SOURCES.md there); the others (no licence stated, or
// GPL) are read from the folder beside the repository, ../shared/realdata/, when it is there.
inline const std::filesystem::path kRepoRealData =
    std::filesystem::path(FT_SOURCE_DIR) / "tests" / "data" / "real";
inline const std::filesystem::path kRealData =
    std::filesystem::path(FT_SOURCE_DIR) / ".." / "shared" / "realdata";

// The real file `name` (e.g. "cr1000_sapflow.dat", "tob/TOB1_full9.dat"): the repository's
// copy, else the one beside the repository.
inline std::filesystem::path real_file(const std::string& name) {
    std::filesystem::path own = kRepoRealData / name;
    return std::filesystem::exists(own) ? own : kRealData / name;
}

// True when the real file `name` is nowhere: the caller skips, except under CI, where its
// absence is a failure (CI always has the folder beside the repository).
inline bool real_file_missing(const std::string& name) {
    if (std::filesystem::exists(real_file(name))) return false;
    if (std::getenv("CI") != nullptr) {
        ADD_FAILURE() << "real data missing under CI: " << real_file(name);
    }
    return true;
}

// True when the folder beside the repository is absent (see real_file_missing).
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
