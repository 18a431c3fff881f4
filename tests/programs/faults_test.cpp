// Faults injected into whole runs of every program: an output on a full disk, a file size
// limit, the run's input named as one of its outputs, input from pipes, and kill -9 in
// mid-run. Every run ends (none hangs), reports what went wrong, and leaves every file
// holding whole records only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.hpp"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct Program {
    const char* name;
    const char* built;     // path under the build folder
    const char* example;   // folder of an example run under examples/
    const char* cr10;      // its CR10 file (the spb file for specdump)
    const char* dialogue;  // standard input
};

const std::vector<Program> kSplitters = {
    {"flysort", "splitter/flysort", "flight", "20090612F1.DAT", ""},
    {"flysort_dated", "splitter/flysort_dated", "flight_dated", "20090615F1.DAT", ""},
    {"flysort_basic", "splitter/flysort_basic", "flight_basic", "X090618A.DAT", ""},
};
const Program kSpecdump = {"specdump", "specdump/specdump", "spectra", "flt042.spb", "names.txt\n"};

std::vector<Program> all_programs() {
    std::vector<Program> all = kSplitters;
    all.push_back(kSpecdump);
    return all;
}

// A scratch folder holding the program's example input (and ./len for specdump).
struct ProgramRun {
    const Program& program;
    ScratchDir dir;
    std::set<std::string> inputs;

    explicit ProgramRun(const Program& p) : program(p), dir(p.name) {
        fs::path from = fs::path(FT_SOURCE_DIR) / "examples" / p.example;
        for (const auto& e : fs::directory_iterator(from)) {
            fs::copy_file(e.path(), dir / e.path().filename().string());
        }
        if (std::string(p.name) == "specdump")
            fs::copy_file(built_program("tools/len"), dir / "len");
        for (const auto& e : fs::directory_iterator(dir.path())) {
            inputs.insert(e.path().filename().string());
        }
    }

    RunResult start(const std::vector<std::pair<std::string, std::string>>& env = {}) {
        return run_program(built_program(program.built), dir.path(), program.dialogue, env);
    }

    // Runs the program through the shell with `line`, in which $P stands for the program.
    RunResult shell(const std::string& line) {
        const std::string exe = fs::absolute(built_program(program.built)).string();
        return run_program("/bin/sh", dir.path(), program.dialogue, {{"P", exe}}, {"-c", line});
    }

    // The files the run wrote: every file of the folder that is no input.
    std::vector<std::string> outputs() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            std::string name = e.path().filename().string();
            if (!inputs.count(name) && name != "len.file") out.push_back(name);
        }
        return out;
    }

    // Every output holds whole records: it is empty or ends with CR LF.
    void expect_whole_records() const { expect_records_whole_or_cut_at(0); }

    // The same, but a file may also end at a multiple of `cut_unit` bytes. SIGKILL stops a
    // write to a regular file between two of the kernel's pages, and nothing a program does
    // can prevent that; any other torn end is a fault of the program.
    void expect_records_whole_or_cut_at(std::size_t cut_unit) const {
        for (const std::string& name : outputs()) {
            std::string bytes = read_file(dir / name);
            bool page_cut = cut_unit != 0 && bytes.size() % cut_unit == 0;
            EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n") || page_cut)
                << name << " ends inside a record at byte " << bytes.size();
        }
    }
};

// The report line of an error stop, from "*ERR*" on; "" when there is none.
std::string report_of(const RunResult& r) {
    std::size_t at = r.out.rfind("*ERR* ");
    return at == std::string::npos ? "" : r.out.substr(at);
}

std::vector<std::string> outputs_of_a_normal_run(const Program& p) {
    ProgramRun run(p);
    RunResult r = run.start();
    EXPECT_EQ(r.exit_status, 0) << r.out;
    return run.outputs();
}

// Counts the faults injected and survived, reported at the end of the test log.
int faults_injected = 0;

class FaultCount : public ::testing::Environment {
    void TearDown() override { std::printf("faults injected and survived: %d\n", faults_injected); }
};
const auto* const kFaultCount = ::testing::AddGlobalTestEnvironment(new FaultCount);

class EachProgram : public ::testing::TestWithParam<Program> {};

// Each output in turn on a full disk: the run stops with IO-09 naming the file; all the
// others hold whole records.
TEST_P(EachProgram, EachOutputOnAFullDisk) {
    const Program& p = GetParam();
    const std::vector<std::string> outputs = outputs_of_a_normal_run(p);
    ASSERT_FALSE(outputs.empty());
    for (const std::string& full : outputs) {
        SCOPED_TRACE(full);
        ProgramRun run(p);
        RunResult r = run.start({{full, "/dev/full"}});
        ++faults_injected;
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(report_of(r).rfind("*ERR* IO-09 disk full writing file /dev/full on channel ", 0),
                  0u)
            << r.out;
        run.expect_whole_records();
    }
}

// A file size limit of 4 KiB cuts a write short: the file keeps its whole records.
TEST_P(EachProgram, FileSizeLimit) {
    ProgramRun run(GetParam());
    RunResult r = run.shell("ulimit -f 8 && exec \"$P\"");
    ++faults_injected;
    EXPECT_EQ(r.exit_status, 1) << r.out;
    EXPECT_NE(report_of(r).find("*ERR* IO-09 File too large writing file "), std::string::npos)
        << r.out;
    run.expect_whole_records();
}

// The run's input named as one of its outputs (by the variable that replaces an output's
// name): the run stops before it writes to that file, which keeps its content.
TEST_P(EachProgram, InputNamedAsAnOutput) {
    const Program& p = GetParam();
    for (const std::string& output : outputs_of_a_normal_run(p)) {
        SCOPED_TRACE(output);
        ProgramRun run(p);
        const std::string input = read_file(run.dir / p.cr10);
        RunResult r = run.start({{output, p.cr10}});
        ++faults_injected;
        EXPECT_EQ(r.exit_status, 1);
        std::string report = report_of(r);
        EXPECT_EQ(report.rfind("*ERR* IO-09 file " + std::string(p.cr10) + " on channel ", 0), 0u)
            << r.out;
        EXPECT_NE(report.find("is also open on channel"), std::string::npos) << report;
        EXPECT_EQ(read_file(run.dir / p.cr10), input);
        run.expect_whole_records();
    }
}

INSTANTIATE_TEST_SUITE_P(All, EachProgram, ::testing::ValuesIn(all_programs()),
                         [](const auto& info) { return std::string(info.param.name); });

// The control file's CR10 line naming one of the outputs, as a user may type it.
TEST(Faults, Cr10LineNamingTheErrFile) {
    ProgramRun run(kSplitters[0]);
    write_file(run.dir / "D20090612F1.ERR", read_file(run.dir / "20090612F1.DAT"));
    std::string infile = read_file(run.dir / "infile");
    infile.replace(infile.find("20090612F1.DAT"), 14, "D20090612F1.ERR");
    write_file(run.dir / "infile", infile);
    RunResult r = run.start();
    ++faults_injected;
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(report_of(r),
              "*ERR* IO-09 file D20090612F1.ERR on channel 13 is also open on channel 12 as "
              "D20090612F1.ERR; it is left unwritten\r\n");
    EXPECT_EQ(read_file(run.dir / "D20090612F1.ERR"), read_file(run.dir / "20090612F1.DAT"));
}

// A NUL in a file name: refused before any output file exists, the name shown escaped.
TEST(Faults, NulInFileNames) {
    using namespace std::string_literals;
    struct NulCase {
        const Program& program;
        std::string file, from, to, report;
    };
    const std::vector<NulCase> cases = {
        {kSplitters[0], "infile", "20090612F1.DAT", "20090612F1.DAT\0x"s,
         "*ERR* IO-21 file name 20090612F1.DAT\\0x for channel 12 holds a NUL character, which "
         "no file name can hold\r\n"},
        {kSplitters[1], "infile", "\n\n", "\nout\0/\n"s,
         "*ERR* IO-09 file name out\\0/D20090615F1.ERR for channel 13 holds a NUL character, "
         "which no file name can hold\r\n"},
        {kSpecdump, "names.txt", "flt042.spb", "flt042.spb\0"s,
         "*ERR* IO-21 file name flt042.spb\\0 for channel 1 holds a NUL character, which no "
         "file name can hold\r\n"},
    };
    for (const NulCase& c : cases) {
        SCOPED_TRACE(c.program.name);
        ProgramRun run(c.program);
        std::string text = read_file(run.dir / c.file);
        text.replace(text.find(c.from), c.from.size(), c.to);
        write_file(run.dir / c.file, text);
        RunResult r = run.start();
        ++faults_injected;
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(report_of(r), c.report) << r.out;
        EXPECT_TRUE(run.outputs().empty());
    }
}

class EachSplitter : public ::testing::TestWithParam<Program> {};

// The last lines of a run's console: its summary and stop.
std::string summary_of(const std::string& out) {
    std::size_t at = out.find("flysort normal exit");
    return at == std::string::npos ? out : out.substr(at);
}

// The CR10 file and the control file as pipes, and the CR10 file as /dev/stdin: the run
// reads to the pipe's end and ends as with regular files. `timeout` turns a hang into a
// failure.
TEST_P(EachSplitter, InputFromPipesEnds) {
    const Program& p = GetParam();
    ProgramRun plain(p);
    const std::string expected = summary_of(plain.start().out);

    ProgramRun fifo(p);
    fs::rename(fifo.dir / p.cr10, fifo.dir / "cr10.data");
    fs::rename(fifo.dir / "infile", fifo.dir / "infile.data");
    ASSERT_EQ(::mkfifo((fifo.dir / p.cr10).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((fifo.dir / "infile").c_str(), 0600), 0);
    RunResult r = fifo.shell(std::string("cat infile.data > infile & cat cr10.data > '") + p.cr10 +
                             "' & exec timeout 60 \"$P\"");
    faults_injected += 2;
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(summary_of(r.out), expected);

    if (std::string(p.name) == "flysort_basic") return;  // its file names come from the CR10 name
    ProgramRun piped(p);
    std::string infile = read_file(piped.dir / "infile");
    infile.replace(infile.find(p.cr10), std::string(p.cr10).size(), "/dev/stdin");
    write_file(piped.dir / "infile", infile);
    r = piped.shell(std::string("cat '") + p.cr10 + "' | timeout 60 \"$P\"");
    ++faults_injected;
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(summary_of(r.out), expected);
}

INSTANTIATE_TEST_SUITE_P(All, EachSplitter, ::testing::ValuesIn(kSplitters),
                         [](const auto& info) { return std::string(info.param.name); });

// specdump's name file as a pipe.
TEST(Faults, SpecdumpNameFileFromAPipe) {
    ProgramRun plain(kSpecdump);
    const std::string expected = plain.start().out;
    ProgramRun fifo(kSpecdump);
    fs::rename(fifo.dir / "names.txt", fifo.dir / "names.data");
    ASSERT_EQ(::mkfifo((fifo.dir / "names.txt").c_str(), 0600), 0);
    RunResult r = fifo.shell("cat names.data > names.txt & exec timeout 60 \"$P\"");
    ++faults_injected;
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(r.out, expected);
}

// kill -9 at a few moments of a long run: every file holds whole records.
TEST(Faults, KillInMidRunLeavesWholeRecords) {
    const Program& p = kSplitters[0];
    const std::string exe = fs::absolute(built_program(p.built)).string();
    for (int delay_ms : {2, 10, 30, 80, 200}) {
        SCOPED_TRACE(delay_ms);
        ProgramRun run(p);
        const std::string flight = read_file(run.dir / p.cr10);
        std::string longer;
        for (int i = 0; i < 40; ++i) longer += flight;
        write_file(run.dir / p.cr10, longer);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDWR);
            if (null < 0 || ::chdir(run.dir.path().c_str()) != 0) ::_exit(127);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        struct timespec pause {
            0, delay_ms * 1000000L
        };
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++faults_injected;
        run.expect_records_whole_or_cut_at(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    }
}

}  // namespace
