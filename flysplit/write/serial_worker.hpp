// Jobs run one after another on a thread of their own, in the order posted, so that a
// writer's library calls (compression, above all) overlap the decoding of the next lines.
// Only the worker touches what its jobs touch until drain() returns.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace flysplit {

class SerialWorker {
  public:
    // At most `depth` jobs wait: post() blocks beyond, which bounds their memory.
    explicit SerialWorker(std::size_t depth);
    // Drops the jobs still waiting and joins the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Queues a job; rethrows the failure of an earlier job, after which no job runs.
    void post(std::function<void()> job);
    // Waits until every job has run, ends the thread; rethrows a job's failure.
    void drain();

  private:
    void loop();

    std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace flysplit
