// flysplit --format netcdf when a write of the netCDF file fails (a file-size limit here, a
// full disk alike): exit status 1 with one line naming the file and the cause, no crash,
// no library diagnostics, no temporary file left, an earlier file of the name untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/flights.hpp"
#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A table file of `n` records, a minute apart, with a text column.
std::string table_file(int n) {
    std::string s =
        "\"TOA5\",\"S\",\"M\",\"1\",\"OS\",\"p\",\"1\",\"tab\"\r\n"
        "\"TIMESTAMP\",\"RECORD\",\"a\",\"note\"\r\n\"TS\",\"RN\",\"degC\",\"\"\r\n"
        "\"\",\"\",\"Smp\",\"Smp\"\r\n";
    for (int i = 0; i < n; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "\"2024-01-%02d %02d:%02d:00\",%d,%d.5,\"n%d\"\r\n",
                      1 + i / 1440, i / 60 % 24, i % 60, i, i % 1000, i % 13);
        s += line;
    }
    return s;
}

struct Exit {
    bool exited = false;
    int status = -1;
    int signal = 0;
};

// flysplit with `args` in `dir` under a file-size limit of `limit` bytes, its standard
// error to `err`.
Exit run_limited(const fs::path& dir, std::vector<std::string> args, rlim_t limit,
                 const fs::path& err) {
    std::string exe = fs::absolute(built_program("flysplit/flysplit")).string();
    std::vector<char*> argv{exe.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit lim {
            limit, limit
        };
        int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &lim) != 0) {
            ::_exit(127);
        }
        ::dup2(fd, 2);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Limits that stop the file while it is defined, while rows are written (on the writing
// thread) and when it is closed, for a mixed-array file and a table file; each limit is a
// share of the file that the same run makes without one.
TEST(FlysplitNetcdfFaults, FailedWriteIsOneLineNamingTheCause) {
    const std::vector<std::string> inputs[] = {{"--layout", "layout.toml", "in.dat"}, {"in.tab"}};
    const double shares[] = {0.0, 0.25, 0.5, 0.9, 0.999};
    ScratchDir dir("nc_faults");
    write_file(dir / "layout.toml", kStationLayout);
    write_file(dir / "in.dat", station_lines(20000, false));
    write_file(dir / "in.tab", table_file(20000));
    const fs::path err = dir.path().parent_path() / "nc_faults.err";
    for (const std::vector<std::string>& input : inputs) {
        SCOPED_TRACE(input.back());
        std::vector<std::string> args{"-q", "--format", "netcdf", "-o", "out", "--stem", "t"};
        args.insert(args.end(), input.begin(), input.end());
        fs::remove_all(dir / "out");
        Exit whole = run_limited(dir.path(), args, RLIM_INFINITY, err);
        ASSERT_TRUE(whole.exited && whole.status == 0) << read_file(err);
        const auto size = static_cast<double>(fs::file_size(dir / "out" / "t.nc"));
        ASSERT_GT(size, 16384.0);
        for (double share : shares) {
            const auto limit = static_cast<rlim_t>(std::max(4096.0, share * size));
            SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
            fs::remove_all(dir / "out");
            fs::create_directory(dir / "out");
            write_file(dir / "out" / "t.nc", "earlier\n");
            const Exit e = run_limited(dir.path(), args, limit, err);
            ASSERT_TRUE(e.exited) << "ended by signal " << e.signal;
            EXPECT_EQ(e.status, 1);
            EXPECT_EQ(read_file(err), "flysplit: out/t.nc: cannot write: File too large\n");
            EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{"t.nc"});
            EXPECT_TRUE(read_file(dir / "out" / "t.nc") == "earlier\n") << "t.nc was replaced";
        }
    }
    fs::remove(err);
}
