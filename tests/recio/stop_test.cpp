// How a run ends: the final stop, the run-time error stop and the last statement, each
// run in a child process with standard output going to a file, so the console lines,
// the report line, the exit status and the files left behind can be checked.
#include "recio/run/stop.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "recio/channel/channel.hpp"
#include "recio/format/format.hpp"
#include "recio/free/free_field.hpp"
#include "recio/run/stop_testing.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::crlf;
using testsupport::read_file;
using testsupport::ScratchDir;

struct Ended {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;       // its standard output
};

constexpr int kReturned = 99;  // the child's status when the body came back

// Runs `body` in a child process whose standard output is the file `out`.
Ended run_child(const fs::path& out, const std::function<void()>& body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(98);
        ::close(fd);
        recio::set_error_stop_handler(nullptr);  // the real error stop
        body();
        ::_exit(kReturned);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return {};
    Ended e;
    e.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    e.out = read_file(out);
    return e;
}

// The last line of `out` (without its CR LF), or "" when `out` does not end in CR LF.
std::string last_line(const std::string& out) {
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) return "";
    std::size_t start = out.rfind("\r\n", out.size() - 3);
    start = start == std::string::npos ? 0 : start + 2;
    return out.substr(start, out.size() - 2 - start);
}

// A report line: "*ERR*", a blank, the code, a blank, a message of words separated by
// single blanks.
void expect_report(const std::string& line, const std::string& code) {
    EXPECT_EQ(line.rfind("*ERR* " + code + " ", 0), 0u) << line;
    std::string message = line.substr(std::min(line.size(), 7 + code.size()));
    EXPECT_FALSE(message.empty()) << line;
    EXPECT_EQ(message.find("  "), std::string::npos) << line;
    EXPECT_NE(message.front(), ' ') << line;
    EXPECT_NE(message.back(), ' ') << line;
}

class StopTest : public ::testing::Test {
  protected:
    fs::path out() const { return dir_ / "stdout.txt"; }
    ScratchDir dir_{"stop"};
};

TEST_F(StopTest, FinalStopPrintsItsTextAndEndsWithStatusZero) {
    Ended e = run_child(out(), [] { recio::FINAL_STOP("0"); });
    EXPECT_EQ(e.exit_status, 0);
    EXPECT_EQ(e.out, "0\r\n");
}

TEST_F(StopTest, FinalStopWritesHeldConsoleLinesFirst) {
    Ended e = run_child(out(), [] {
        recio::FREE_WRITE(recio::kConsole, {" Total lines read:", 12});
        recio::FORMAT_WRITE(recio::kConsole, recio::Format("(I3)"), {7});
        recio::FINAL_STOP("0");
    });
    EXPECT_EQ(e.exit_status, 0);
    EXPECT_EQ(e.out, crlf({" Total lines read:          12", "  7", "0"}));
}

TEST_F(StopTest, EmptyStopTextPrintsNothing) {
    Ended e = run_child(out(), [] {
        recio::FREE_WRITE(recio::kConsole, {"listing"});
        recio::FINAL_STOP("");
    });
    EXPECT_EQ(e.exit_status, 0);
    EXPECT_EQ(e.out, crlf({"listing"}));
}

TEST_F(StopTest, LastStatementWritesHeldLinesAndEndsWithStatusZero) {
    fs::path data = dir_ / "data.txt";
    Ended e = run_child(out(), [&] {
        recio::OPEN_CHANNEL(22, data.string());
        recio::write_record(22, "record");
        recio::FREE_WRITE(recio::kConsole, {"done"});
        recio::end_of_run();
    });
    EXPECT_EQ(e.exit_status, 0);
    EXPECT_EQ(e.out, crlf({"done"}));
    EXPECT_EQ(read_file(data), "record\r\n");
}

TEST_F(StopTest, ErrorStopReportsAfterHeldLinesWithStatusOne) {
    fs::path missing = dir_ / "infile";
    Ended e = run_child(out(), [&] {
        recio::FREE_WRITE(recio::kConsole, {" Input data file is: ", "flight.c10"});
        recio::FREE_WRITE(recio::kConsole, {" record #", 17});
        recio::OpenAttrs attrs;
        attrs.status = "old";
        recio::OPEN_CHANNEL(10, missing.string(), attrs);
    });
    EXPECT_EQ(e.exit_status, 1);
    std::string held = crlf({" Input data file is: flight.c10", " record #          17"});
    ASSERT_EQ(e.out.rfind(held, 0), 0u) << e.out;
    std::string report = e.out.substr(held.size());
    EXPECT_EQ(last_line(e.out) + "\r\n", report);
    expect_report(last_line(e.out), "IO-21");
    EXPECT_FALSE(fs::exists(missing));
}

// One statement's records go out together, but a statement that fails part way leaves
// the records it completed, before the report.
TEST_F(StopTest, StatementFailingPartWayLeavesItsCompletedRecords) {
    fs::path data = dir_ / "out.dat";
    Ended e = run_child(out(), [&] {
        recio::OPEN_CHANNEL(22, data.string());
        recio::FORMAT_WRITE(22, recio::Format("(I5)"), {1, 2});
        recio::FORMAT_WRITE(22, recio::Format("(I5)"), {3, 4, "five"});  // IO-10 at "five"
    });
    EXPECT_EQ(e.exit_status, 1);
    expect_report(last_line(e.out), "IO-10");
    EXPECT_EQ(read_file(data), crlf({"    1", "    2", "    3", "    4"}));
}

// The records of one statement are in the file when the statement returns.
TEST_F(StopTest, StatementRecordsAreInTheFileWhenItReturns) {
    fs::path data = dir_ / "out.dat";
    Ended e = run_child(out(), [&] {
        recio::OPEN_CHANNEL(22, data.string());
        recio::FORMAT_WRITE(22, recio::Format("(I5)"), {1, 2, 3});
        recio::FREE_WRITE(
            recio::kConsole,
            {read_file(data) == crlf({"    1", "    2", "    3"}) ? "all three" : "missing"});
        recio::end_of_run();
    });
    EXPECT_EQ(e.out, crlf({"all three"}));
}

// A write that the system cuts short (here at a file size limit of 20 bytes, inside the
// third record) leaves the file ending with the last whole record: a statement of five
// records, and statements of one record each (written without a copy held).
TEST_F(StopTest, WriteCutShortEndsWithTheLastWholeRecord) {
    struct Case {
        const char* file;
        void (*write)(const recio::Format& f);
    };
    const Case cases[] = {
        {"statement.dat",
         [](const recio::Format& f) {
             recio::FORMAT_WRITE(22, f, {1, 2, 3, 4, 5});
         }},
        {"lone.dat",
         [](const recio::Format& f) {
             for (std::int32_t k = 1; k <= 5; ++k) recio::FORMAT_WRITE(22, f, {k});
         }},
    };
    for (const Case& c : cases) {
        fs::path data = dir_ / c.file;
        Ended e = run_child(out(), [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{20, 20};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(97);
            recio::OPEN_CHANNEL(22, data.string());
            c.write(recio::Format("(I5)"));
        });
        // The limit holds for standard output too: the report line does not fit in it.
        EXPECT_EQ(e.exit_status, 1) << c.file;
        EXPECT_EQ(read_file(data), crlf({"    1", "    2"})) << c.file;
    }
}

TEST_F(StopTest, ErrorStopKeepsWhatFilesHold) {
    fs::path data = dir_ / "out.201";
    fs::path control = dir_ / "control";
    testsupport::write_file(control, "only line\r\n");
    Ended e = run_child(out(), [&] {
        recio::OPEN_CHANNEL(22, data.string(), {.record_length = 512});
        recio::FORMAT_WRITE(22, recio::Format("(I3,F6.1)"), {201, 2.5});
        recio::FREE_WRITE(22, {"second"});
        recio::OPEN_CHANNEL(4, control.string(), {.status = "old"});
        recio::TextField a(10), b(10);
        recio::FORMAT_READ(4, recio::Format("(A10)"), {a, b});  // one line short
    });
    EXPECT_EQ(e.exit_status, 1);
    std::string line = last_line(e.out);
    expect_report(line, "IO-09");
    EXPECT_NE(line.find("end of file"), std::string::npos) << line;
    EXPECT_EQ(e.out, line + "\r\n");
    EXPECT_EQ(read_file(data), crlf({"201   2.5", "second"}));
    EXPECT_EQ(read_file(control), "only line\r\n");
}

TEST_F(StopTest, ControlCharactersInTheReportAreShownEscaped) {
    using namespace std::string_literals;
    Ended e = run_child(out(),
                        [] { recio::ERROR_STOP("IO-21", "file does not exist: a\rb\nc\0d\x1b"s); });
    EXPECT_EQ(e.exit_status, 1);
    EXPECT_EQ(e.out, "*ERR* IO-21 file does not exist: a\\rb\\nc\\0d\\x1b\r\n");
}

TEST_F(StopTest, FileSizeLimitLeavesWholeRecords) {
    // Records of 90 characters and CR LF: the limit of 1000 bytes (above the report line,
    // which goes to a file too) falls inside the eleventh.
    fs::path data = dir_ / "data.txt";
    auto record = [](int i) { return std::to_string(100 + i) + std::string(87, '.'); };
    Ended e = run_child(out(), [&] {
        struct rlimit limit {
            1000, 1000
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        recio::OPEN_CHANNEL(22, data.string());
        for (int i = 0; i < 20; ++i) recio::write_record(22, record(i));
    });
    EXPECT_EQ(e.exit_status, 1);
    expect_report(last_line(e.out), "IO-09");
    EXPECT_NE(last_line(e.out).find(data.string()), std::string::npos) << e.out;
    std::vector<std::string> whole;
    for (int i = 0; i < 10; ++i) whole.push_back(record(i));
    EXPECT_EQ(read_file(data), crlf(whole));
}

TEST_F(StopTest, FailureCodesOfReadsWithoutBranchReachTheReport) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* code;
    };
    const Case cases[] = {
        {"integer overflow",
         [] {
             std::int32_t v = 0;
             recio::FREE_READ("2147483648", {v});
         },
         "IO-37"},
        {"quoted text for a number",
         [] {
             std::int32_t v = 0;
             recio::FREE_READ("'12'", {v});
         },
         "IO-11"},
        {"invalid character in a field",
         [] {
             double v = 0;
             recio::FORMAT_READ("1,5   ", recio::Format("(F6.0)"), {v});
         },
         "IO-07"},
        {"write on a read-only channel",
         [this] {
             fs::path p = dir_ / "ro.txt";
             testsupport::write_file(p, "");
             recio::OPEN_CHANNEL(3, p.string(), {.action = "read"});
             recio::write_record(3, "x");
         },
         "IO-30"},
        {"channel number above 999", [] { recio::OPEN_CHANNEL(1000, "x"); }, "IO-24"},
        {"integer field out of range, with blanks",
         [] {
             std::int32_t v = 0;
             recio::FORMAT_READ("  99999999999 ", recio::Format("(I14)"), {v});
         },
         "IO-37"},
        {"real field out of range, with blanks",
         [] {
             double v = 0;
             recio::FORMAT_READ(" 1  E999", recio::Format("(F8.0)"), {v});
         },
         "IO-38"},
        {"keyword value with blanks",
         [this] { recio::OPEN_CHANNEL(3, (dir_ / "k").string(), {.status = "  new  "}); }, "IO-28"},
    };
    for (const Case& c : cases) {
        Ended e = run_child(out(), c.body);
        EXPECT_EQ(e.exit_status, 1) << c.name;
        EXPECT_EQ(e.out, last_line(e.out) + "\r\n") << c.name;
        expect_report(last_line(e.out), c.code);
    }
}

}  // namespace
