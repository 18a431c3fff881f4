// What every writer may tell of the run that made its files.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace flysplit {

struct RunInfo {
    std::string out_dir;
    std::string stem;                 // of every output's name
    std::string command_line;         // as the outputs' history tells it
    std::vector<std::string> inputs;  // as given
    std::uint64_t input_bytes = 0;    // bounds the rows, to size the chunks of short tables
    std::chrono::system_clock::time_point started = std::chrono::system_clock::now();
};

}  // namespace flysplit
