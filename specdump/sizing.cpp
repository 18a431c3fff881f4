// SIZE_SPB: has the sizing program ./len (or the len installed beside specdump) measure
// the spb file, then reads the byte count that it leaves in len.file. Only a count this
// run's len wrote is read: len.file is removed first, and a len that fails ends the run
// with its reason.
//
// ./len is started directly, never through a shell: the spb file name comes from a file,
// and no character of it may change what is run. The trimmed name is split at runs of
// blanks into len's arguments, the same words a shell would have passed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recio/channel/channel.hpp"
#include "recio/free/free_field.hpp"
#include "recio/run/failure_codes.hpp"
#include "recio/run/stop.hpp"
#include "specdump/dump_run.hpp"
#include "specdump/refusals.hpp"

extern char** environ;

namespace specdump {

namespace {

constexpr const char* kLenProgram = "./len";
constexpr const char* kCountFile = "len.file";

// Everything readable from `fd` up to its end (the first 4 KiB of it).
std::string read_all(int fd) {
    constexpr std::size_t kKept = 4096;
    std::string text;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buf,
                    std::min(static_cast<std::size_t>(n), kKept - std::min(kKept, text.size())));
    }
}

// Why len failed, from its standard error (lines joined with "; ") or its end.
std::string failure_of(std::string said, int status) {
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    std::string::size_type at = 0;
    while ((at = said.find('\n', at)) != std::string::npos) said.replace(at, 1, "; ");
    if (!said.empty()) return said;
    if (WIFSIGNALED(status)) return "len was ended by signal " + std::to_string(WTERMSIG(status));
    return "len ended with exit status " + std::to_string(WEXITSTATUS(status));
}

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

// Runs len with the words of `name` as its arguments and waits for it to end. Returns
// "" when it succeeded, else why it failed: what it wrote to standard error, or how it
// ended. A program that cannot be started ends the run.
std::string run_len(std::string_view name) {
    std::vector<std::string> args = split_at_blanks(name);
    std::string program = find_len();
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Whatever len prints comes after the lines written so far.
    recio::flush_console();
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        recio::ERROR_STOP(recio::kSystemFailure, std::string(std::strerror(errno)) +
                                                     " starting the sizing program " + program);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    pid_t pid = 0;
    int err = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err_pipe[1]);
    if (err != 0) {
        ::close(err_pipe[0]);
        recio::ERROR_STOP(recio::kSystemFailure, std::string(std::strerror(err)) +
                                                     " starting the sizing program " + program);
    }
    std::string said = read_all(err_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // A warning of a len that succeeded still reaches the user.
        if (!said.empty()) (void)!::write(STDERR_FILENO, said.data(), said.size());
        return "";
    }
    return failure_of(said, status);
}

// Removes len.file of an earlier run: only a count that this run's len wrote may be read.
void remove_old_count(std::string_view spb) {
    if (::unlink(kCountFile) == 0 || errno == ENOENT) return;
    recio::ERROR_STOP(kNotSized, "cannot size the spb file " + std::string(spb) + ": " +
                                     std::strerror(errno) + " removing the " + kCountFile +
                                     " of an earlier run");
}

}  // namespace

void SIZE_SPB(DumpRun& run) {
    const std::string_view spb =
        run.spb_name.view().substr(0, static_cast<std::size_t>(run.spb_name_length));
    if (spb.find('\0') != std::string_view::npos) {
        // len would size the name's part before the NUL: another file. The open refuses it.
        recio::OPEN_CHANNEL(kSpbChannel, spb, {.status = "old"});
    }
    remove_old_count(spb);
    std::string why = run_len(spb);
    if (why.empty() && ::access(kCountFile, F_OK) != 0)
        why = "len left no " + std::string(kCountFile);
    if (!why.empty()) {
        // A missing spb file is refused like any missing input (IO-21).
        bool missing = ::access(std::string(spb).c_str(), F_OK) != 0 && errno == ENOENT;
        recio::ERROR_STOP(missing ? recio::kMissingFile : kNotSized,
                          "cannot size the spb file " + std::string(spb) + ": " + why);
    }
    recio::OPEN_CHANNEL(kSizeChannel, kCountFile, {.status = "old"});
    recio::FREE_READ(kSizeChannel, {run.byte_count});
    recio::FREE_WRITE(recio::kConsole, {"Number of bytes in spb file=", run.byte_count});

    if (run.byte_count < kHeaderBytes) {
        recio::ERROR_STOP(kShortByteCount, "byte count " + std::to_string(run.byte_count) +
                                               " of the spb file is below the 32 bytes "
                                               "of its header");
    }
}

}  // namespace specdump
