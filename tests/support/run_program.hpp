// Test support: scratch folders, whole-file reads and writes, and running a built
// program of the project in a folder with given standard input and environment.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh, empty folder under the test's working directory, removed on destruction.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& bytes);
bool file_exists(const std::filesystem::path& p);

struct RunResult {
    int exit_status = -1;  // exit code, or -1 when the program did not exit normally
    std::string out;       // everything written to standard output
    std::string err;       // everything written to standard error
};

// Runs the program `exe` (a path) in folder `dir` with the arguments `args`, `input` on
// standard input and the extra environment variables `env` (name, value) added to the
// test's own.
RunResult run_program(const std::filesystem::path& exe, const std::filesystem::path& dir,
                      const std::string& input = "",
                      const std::vector<std::pair<std::string, std::string>>& env = {},
                      const std::vector<std::string>& args = {});

// Path of a program built by the project, e.g. built_program("splitter/flysort").
std::filesystem::path built_program(const std::string& relative);

// Joins lines, ending each with CR LF: crlf({"a", "b"}) == "a\r\nb\r\n".
std::string crlf(const std::vector<std::string>& lines);

}  // namespace testsupport
