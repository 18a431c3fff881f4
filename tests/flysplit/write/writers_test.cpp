// The writers of a run finish side by side: every one's finish runs, even when another's
// fails; the failure reported is the first in the writers' order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flysplit/failure.hpp"
#include "flysplit/write/row_sink.hpp"

using flysplit::Failure;
using flysplit::RowSink;
using flysplit::Writers;

namespace {

struct Finishes {
    std::atomic<int> started{0};
    std::atomic<int> done{0};
};

// A writer whose finish notes that it ran, waits (up to 10 s) until `wait_for` finishes
// have started, then fails with `failure` when it has one.
class FakeWriter : public RowSink {
  public:
    FakeWriter(Finishes& f, int wait_for, std::string failure)
        : f_(f), wait_for_(wait_for), failure_(std::move(failure)) {}
    void row(const flysplit::Row&) override {}
    void log(const flysplit::LogRecord&) override {}
    void flags(const flysplit::RowFlags&) override {}
    void publish() override {}
    std::vector<std::string> outputs() const override { return {}; }
    void finish() override {
        ++f_.started;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (f_.started < wait_for_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ++f_.done;
        if (!failure_.empty()) throw Failure(flysplit::kRunFailure, failure_);
    }

  private:
    Finishes& f_;
    int wait_for_;
    std::string failure_;
};

}  // namespace

TEST(FlysplitWriters, FinishRunsEveryWriterSideBySideAndReportsTheFirstFailure) {
    struct Case {
        const char* what;
        std::vector<std::string> failures;  // per writer; empty: it succeeds
        std::string want;                   // the failure reported; empty: none
    };
    const Case cases[] = {
        {"one writer", {""}, ""},
        {"one writer that fails", {"a.csv: cannot write"}, "a.csv: cannot write"},
        {"none fails", {"", "", ""}, ""},
        {"the second fails", {"", "b.nc: cannot write"}, "b.nc: cannot write"},
        {"both fail", {"a.csv: cannot write", "b.nc: cannot write"}, "a.csv: cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Finishes f;
        Writers w;
        const int n = static_cast<int>(c.failures.size());
        // Each finish waits for all to have started: one after another, that would stall.
        for (const std::string& failure : c.failures) {
            w.add(std::make_unique<FakeWriter>(f, n, failure));
        }
        const auto began = std::chrono::steady_clock::now();
        std::string got;
        try {
            w.finish();
        } catch (const Failure& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(f.done, n);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    }
}
