#include "recio/run/stop.hpp"

#include <unistd.h>

#include <cstdlib>

#include "recio/channel/channel.hpp"
#include "recio/channel/text_field.hpp"
#include "recio/channel/write_fully.hpp"
#include "recio/run/stop_testing.hpp"

namespace recio {

namespace {

ErrorStopHandler& handler() {
    static ErrorStopHandler h;
    return h;
}

bool& stopping() {
    static bool s = false;
    return s;
}

// Writes straight to standard output: the last words of a run must not be held back.
void write_line(std::string_view text) {
    std::string line(text);
    line.append("\r\n");
    write_fully(STDOUT_FILENO, line);  // nowhere left to report a failure
}

}  // namespace

void set_error_stop_handler(ErrorStopHandler h) {
    handler() = std::move(h);
}

void intercept_error_stops() {
    set_error_stop_handler([](const std::string& code, const std::string& message) {
        throw ErrorStopped{code, message};
    });
}

void ERROR_STOP(std::string_view code, std::string_view message) {
    write_held_records();  // the records a failing statement completed come first
    if (handler()) {
        handler()(std::string(code), std::string(message));
        std::abort();  // a handler must not return
    }
    if (!stopping()) {
        stopping() = true;  // a failure while closing must not report twice
        flush_console();
        std::string report = "*ERR* ";
        report.append(code);
        report.push_back(' ');
        // A control character in a name must not break the report into several lines.
        report.append(shown_escaped(message));
        write_line(report);
        close_all_channels();
    }
    std::_Exit(1);
}

void FINAL_STOP(std::string_view text) {
    flush_console();
    if (!text.empty()) write_line(text);
    close_all_channels();
    std::_Exit(0);
}

void end_of_run() {
    flush_console();
    close_all_channels();
    std::_Exit(0);
}

}  // namespace recio
