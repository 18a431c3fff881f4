// Compression shared between the thread that writes the file and one helper thread: a
// block's chunks form a batch; the helper takes chunks of the batches in the order given,
// running ahead of the writing, and the writing thread takes what is left of the batch it
// is about to write, then waits for the helper's last chunk of it. Only the writing thread
// calls the netCDF and HDF5 libraries; compression needs neither.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "flysplit/write/netcdf/chunk_press.hpp"

namespace flysplit {

class PressBatch {
  public:
    // `job(i, press)` for i in [0, jobs): each run once, by whichever thread takes it.
    PressBatch(std::size_t jobs, std::function<void(std::size_t, ChunkPress&)> job);

    // Runs jobs not taken yet until none is left.
    void work(ChunkPress& press);
    // Waits until every job has run; rethrows the failure of a job.
    void wait();

  private:
    const std::size_t jobs_;
    std::function<void(std::size_t, ChunkPress&)> job_;  // dropped once every job has run
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable all_done_;
    std::size_t done_ = 0;
    std::exception_ptr failure_;
};

class PressHelper {
  public:
    PressHelper();
    // Finishes the job in hand, drops the batches still waiting and joins the thread.
    ~PressHelper();
    PressHelper(const PressHelper&) = delete;
    PressHelper& operator=(const PressHelper&) = delete;

    void give(std::shared_ptr<PressBatch> batch);

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<PressBatch>> batches_;
    bool stop_ = false;
    ChunkPress press_;  // the helper's own
    std::thread thread_;
};

}  // namespace flysplit
