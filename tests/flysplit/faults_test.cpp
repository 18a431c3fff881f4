// flysplit under faults, in real runs: input from pipes and FIFOs (read once, also when the
// layout is inferred), signals in mid-run, a killed run's leftovers, a file-size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/flights.hpp"
#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::string flysplit_exe() {
    return fs::absolute(built_program("flysplit/flysplit")).string();
}

// Runs `line` with /bin/sh in `dir`, $P standing for flysplit.
RunResult shell(const ScratchDir& dir, const std::string& line) {
    return run_program("/bin/sh", dir.path(), "", {{"P", flysplit_exe()}}, {"-c", line});
}

// Every file name of `dir`, hidden ones too.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The temporary files of a run with the stem "t".
std::size_t temporaries(const fs::path& dir) {
    std::size_t count = 0;
    for (const std::string& n : names_in(dir)) {
        count += n.rfind(".t_", 0) == 0 && n.find(".flysplit-") != std::string::npos;
    }
    return count;
}
bool has_temporary(const fs::path& dir) {
    return temporaries(dir) > 0;
}

// flysplit started in `dir` with `args`, reading a pipe that the test writes, its standard
// error to `err_path`; optionally under a file-size limit.
class Child {
  public:
    Child(const ScratchDir& dir, std::vector<std::string> args, const fs::path& err_path,
          rlim_t file_limit = RLIM_INFINITY) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        std::string exe = flysplit_exe();
        std::vector<char*> argv{exe.data()};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_RDWR);
            int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            struct rlimit lim {
                file_limit, file_limit
            };
            if (null < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0 ||
                ::setrlimit(RLIMIT_FSIZE, &lim) != 0) {
                ::_exit(127);
            }
            // As from a terminal: a test started with a signal ignored does not pass that on.
            for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
            ::dup2(fds[0], 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[0]);
        in_ = fds[1];
    }
    ~Child() {
        close_input();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    void write(const std::string& s) {
        std::size_t done = 0;
        while (done < s.size()) {
            ssize_t n = ::write(in_, s.data() + done, s.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    void close_input() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
};

// Waits (at most 20 s) until the run has made its temporary files in `dir`: one table and
// the log.
bool temporaries_appear(const fs::path& dir) {
    for (int i = 0; i < 2000; ++i) {
        if (temporaries(dir) == 2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// Standard input ("-" and /dev/stdin) from a pipe, and a FIFO: inference reads the input
// once, copying it, and the split reads the copy: the tables are those of the file.
TEST(FlysplitFaults, PipesAndFifosGiveTheTablesOfTheFile) {
    const std::string input = station_lines(3000, true);
    ScratchDir dir("fs_pipes");
    write_file(dir / "in.dat", input);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(shell(dir, "\"$P\" -q -o file --stem t in.dat").exit_status, 0);
    const std::set<std::string> tables = names_in(dir / "file");
    ASSERT_EQ(tables, (std::set<std::string>{"t_101.csv", "t_7.csv", "t_log.csv"}));
    const char* runs[] = {
        "cat in.dat | \"$P\" -q -o dash --stem t -",
        "cat in.dat | \"$P\" -q -o devstdin --stem t /dev/stdin",
        "cat in.dat > fifo & exec timeout 60 \"$P\" -q -o fifo_out --stem t fifo",
        "cat in.dat | \"$P\" -q --layout layout.toml -o given --stem t -",
    };
    write_file(dir / "layout.toml",
               "[101]\nvalues = 5\ntime = { year = 1, day = 2, hhmm = 3 }\n"
               "[7]\nvalues = 2\n");
    for (const char* run : runs) {
        SCOPED_TRACE(run);
        RunResult r = shell(dir, run);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const std::string out = std::string(run).substr(std::string(run).find("-o ") + 3);
        const fs::path folder = dir / out.substr(0, out.find(' '));
        EXPECT_EQ(names_in(folder), tables);
        if (std::string(run).find("--layout") != std::string::npos) continue;
        for (const std::string& t : tables) {
            EXPECT_EQ(read_file(folder / t), read_file(dir / "file" / t)) << t;
        }
    }
    // Standard input without a stem gives the stem "stdin", as /dev/stdin does.
    RunResult r = shell(dir, "cat in.dat | \"$P\" -q -o stem -");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(file_exists(dir / "stem" / "stdin_101.csv"));
}

// A FIFO whose writer is slow and opens it only after flysplit started: every line arrives.
TEST(FlysplitFaults, FifoWithASlowWriter) {
    ScratchDir dir("fs_fifo");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    write_file(dir / "layout.toml", kStationLayout);
    for (const char* layout : {"", "--layout layout.toml "}) {
        SCOPED_TRACE(layout);
        RunResult r =
            shell(dir, std::string("(sleep 0.3; for d in 1 2 3 4 5; do echo 101,2024,$d,1200,$d,2; "
                                   "sleep 0.1; done) > fifo & exec timeout 60 \"$P\" ") +
                           layout + "fifo");
        ASSERT_EQ(r.exit_status, 0) << r.err;
        EXPECT_NE(r.out.find(": 5 rows, 0 rejected"), std::string::npos) << r.out;
    }
}

// SIGINT, SIGTERM and SIGHUP in mid-run: the run ends by the signal, its temporary files
// are gone and the outputs of an earlier run are as they were.
TEST(FlysplitFaults, SignalLeavesOnlyEarlierOutputs) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        ScratchDir dir("fs_signal");
        write_file(dir / "layout.toml", kStationLayout);
        write_file(dir / "t_101.csv", "earlier\n");
        write_file(dir / "t_log.csv", "earlier log\n");
        write_file(dir / "err.txt", "");
        const std::set<std::string> before = names_in(dir.path());
        Child run(dir, {"--layout", "layout.toml", "--stem", "t", "-"}, dir.path() / "err.txt");
        run.write(station_lines(20000, true));
        ASSERT_TRUE(temporaries_appear(dir.path()));
        run.signal(sig);
        int status = run.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(names_in(dir.path()), before);
        EXPECT_EQ(read_file(dir / "t_101.csv"), "earlier\n");
        EXPECT_EQ(read_file(dir / "t_log.csv"), "earlier log\n");
    }
}

// A run killed outright leaves its temporary files; the next run into the folder removes
// them, and leaves alone hidden files that are not flysplit's and those of a live process.
TEST(FlysplitFaults, NextRunRemovesWhatAKilledRunLeft) {
    ScratchDir dir("fs_killed");
    write_file(dir / "layout.toml", kStationLayout);
    const std::string live = ".x.csv.flysplit-" + std::to_string(::getpid()) + "-abc123";
    const std::vector<std::string> foreign = {".x.csv.XXXXXX", live, ".flysplit-1-",
                                              ".x.flysplit-99999999999-abcdef"};
    for (const std::string& f : foreign) write_file(dir / f, "keep");
    {
        Child run(dir, {"--layout", "layout.toml", "--stem", "t", "-"},
                  dir.path().parent_path() / "fs_killed.err");
        run.write(station_lines(2000, true));
        ASSERT_TRUE(temporaries_appear(dir.path()));
        run.signal(SIGKILL);
        run.wait();
    }
    ASSERT_GT(names_in(dir.path()).size(), foreign.size() + 1);
    write_file(dir / "in.dat", station_lines(10, true));
    RunResult r = shell(dir, "\"$P\" --layout layout.toml in.dat");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("removed 2 temporary files that interrupted runs left in ."),
              std::string::npos)
        << r.err;
    std::set<std::string> want(foreign.begin(), foreign.end());
    want.insert({"layout.toml", "in.dat", "in_101.csv", "in_log.csv"});
    EXPECT_EQ(names_in(dir.path()), want);
}

// A file-size limit makes a write fail: exit status 1 naming the file, no temporary
// files, earlier outputs as they were.
TEST(FlysplitFaults, FileSizeLimitIsAWriteError) {
    ScratchDir dir("fs_fsize");
    write_file(dir / "layout.toml", kStationLayout);
    write_file(dir / "t_101.csv", "earlier\n");
    const fs::path err = dir.path().parent_path() / "fs_fsize.err";
    Child run(dir, {"--layout", "layout.toml", "--stem", "t", "-"}, err, 8192);
    run.write(station_lines(5000, true));
    run.close_input();
    int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string message = read_file(err);
    EXPECT_NE(message.find("flysplit: ./t_101.csv: cannot write: File too large"),
              std::string::npos)
        << message;
    EXPECT_FALSE(has_temporary(dir.path()));
    EXPECT_EQ(read_file(dir / "t_101.csv"), "earlier\n");
    fs::remove(err);
}
