// A flysplit run, from the command line to the summary.
#pragma once

#include "flysplit/options.hpp"

namespace flysplit {

// The whole program: parses the command line, runs, reports a failure on standard error
// and returns the exit status.
int main_program(int argc, char** argv);

// One run with parsed options; failures throw Failure.
int run(const Options& o);

}  // namespace flysplit
