// SIZE_SPB: has the sizing program ./len measure the spb file, then reads the byte count
// that it leaves in len.file.
//
// ./len is started directly, never through a shell: the spb file name comes from a file,
// and no character of it may change what is run. The trimmed name is split at runs of
// blanks into len's arguments, the same words a shell would have passed.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "recio/channel.hpp"
#include "recio/failure_codes.hpp"
#include "recio/free_field.hpp"
#include "recio/stop.hpp"
#include "specdump/dump_run.hpp"
#include "specdump/refusals.hpp"

extern char** environ;

namespace specdump {

namespace {

constexpr const char* kLenProgram = "./len";

std::vector<std::string> split_at_blanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// Runs ./len with the words of `name` as its arguments and waits for it to end. Its exit
// status is not examined; a program that cannot be started ends the run.
void run_len(std::string_view name) {
    std::vector<std::string> args = split_at_blanks(name);
    std::string program = kLenProgram;
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Whatever len prints comes after the lines written so far.
    recio::flush_console();
    pid_t pid = 0;
    int err = ::posix_spawn(&pid, kLenProgram, nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
        recio::ERROR_STOP(recio::kSystemFailure, std::string(std::strerror(err)) +
                                                     " starting the sizing program " + kLenProgram);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void SIZE_SPB(DumpRun& run) {
    run_len(run.spb_name.view().substr(0, static_cast<std::size_t>(run.spb_name_length)));
    recio::OPEN_CHANNEL(kSizeChannel, "len.file", {.status = "old"});
    recio::FREE_READ(kSizeChannel, {run.byte_count});
    recio::FREE_WRITE(recio::kConsole, {"Number of bytes in spb file=", run.byte_count});

    if (run.byte_count < kHeaderBytes) {
        recio::ERROR_STOP(kShortByteCount, "byte count " + std::to_string(run.byte_count) +
                                               " of the spb file is below the 32 bytes "
                                               "of its header");
    }
}

}  // namespace specdump
