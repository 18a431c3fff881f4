/*
 * Holds the bodies of the helpers declared in run_program.hpp. ScratchDir builds a folder name
 * from the test process's id and a running serial, and removes the folder when it goes out of
 * scope. run_program first writes the input file, then builds argv and the environment, then
 * forks. The child points its standard streams at three files beside the run folder, changes into
 * that folder and execs the program. The parent waits for it, reads both output files and deletes
 * all three files.
 */
#include "support/run_program.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& tag) {
    // The pid keeps folders of test processes running at the same time apart, and the serial keeps
    // apart the folders of one process; remove_all clears anything left by an earlier run that had
    // the same pid.
    static int serial = 0;
    path_ = fs::current_path() /
            ("scratch_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // The error_code overload reports failure instead of throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out << bytes;
}

bool file_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

static void write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        // A write may take only part of the string, so the loop goes on from where the last write
        // stopped; it gives up on an error or a zero-byte write.
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

RunResult run_program(const fs::path& exe, const fs::path& dir, const std::string& input,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      const std::vector<std::string>& args) {
    // Standard input comes from a file, so a program that does not read it cannot block us.
    fs::path in_path = dir.parent_path() / (dir.filename().string() + ".stdin");
    // The output files sit beside dir, not inside it, so a listing of dir after the run shows only
    // what the program made.
    fs::path out_path = dir.parent_path() / (dir.filename().string() + ".stdout");
    fs::path err_path = dir.parent_path() / (dir.filename().string() + ".stderr");
    write_file(in_path, input);

    // Made absolute because the child changes into dir before execve, and a relative path would
    // then be looked up from dir.
    std::string exe_s = fs::absolute(exe).string();
    // Copied so that data() gives the non-const char* that argv needs.
    std::vector<std::string> words = args;
    std::vector<char*> argv{exe_s.data()};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    // argv and envp are built before the fork, so the child only opens files, duplicates
    // descriptors, changes folder and execs.
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = ::open(in_path.c_str(), O_RDONLY);
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A child that cannot set up its streams or folder exits with 127, the same code the test
        // sees when execve fails.
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(exe_s.c_str(), argv.data(), envp.data());
        write_all(2, "exec failed\n");
        _exit(127);
    }
    int status = 0;
    // waitpid is called again until it succeeds, for example after a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0) {
    }
    RunResult r;
    // A program killed by a signal has no exit code and gives -1.
    r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    std::error_code ec;
    fs::remove(in_path, ec);
    fs::remove(out_path, ec);
    fs::remove(err_path, ec);
    return r;
}

fs::path built_program(const std::string& relative) {
    return fs::path(FT_BIN_DIR) / relative;
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace testsupport
