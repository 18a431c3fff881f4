// SIZE_SPB: has the sizing program ./len (or the len installed beside specdump) measure
// the spb file, then reads the byte count that it leaves in len.file.
//
// ./len is started directly, never through a shell: the spb file name comes from a file,
// and no character of it may change what is run. The trimmed name is split at runs of
// blanks into len's arguments, the same words a shell would have passed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

// ./len in the working folder, else the len installed beside this program.
std::string find_len() {
    if (::access(kLenProgram, F_OK) == 0) return kLenProgram;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string beside = ec ? std::string("len") : (self.parent_path() / "len").string();
    if (!ec && ::access(beside.c_str(), F_OK) == 0) return beside;
    recio::ERROR_STOP(recio::kSystemFailure, std::string("no sizing program: neither ") +
                                                 kLenProgram + " in the working folder nor " +
                                                 beside + " beside specdump exists");
}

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

// Runs len with the words of `name` as its arguments and waits for it to end. Its exit
// status is not examined; a program that cannot be started ends the run.
void run_len(std::string_view name) {
    std::vector<std::string> args = split_at_blanks(name);
    std::string program = find_len();
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Whatever len prints comes after the lines written so far.
    recio::flush_console();
    pid_t pid = 0;
    int err = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
        recio::ERROR_STOP(recio::kSystemFailure, std::string(std::strerror(err)) +
                                                     " starting the sizing program " + program);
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
