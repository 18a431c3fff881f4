// How a run ends: the final stop, the run-time error stop, and the program's last statement.
// Each one writes out held console output and closes every open channel, the most
// recently opened first.
#pragma once

#include <string>
#include <string_view>

namespace recio {

// Final stop: the stop text as one console line (CR LF), then exit status 0.
// An empty text prints nothing.  FINAL_STOP("0") prints "0\r\n".
[[noreturn]] void FINAL_STOP(std::string_view text);

// Run-time error stop: the report line "*ERR* <code> <message>" (CR LF) on standard
// output, then exit status 1.  ERROR_STOP("IO-21", "file does not exist: infile")
// prints "*ERR* IO-21 file does not exist: infile\r\n".
[[noreturn]] void ERROR_STOP(std::string_view code, std::string_view message);

// End of run by the program's last statement: like a final stop without a stop line.
[[noreturn]] void end_of_run();

}  // namespace recio
