/*
 * A single worker thread takes jobs from a bounded queue under one mutex. One condition variable
 * wakes both sides: for room in the queue, a new job, a finished job or a failure. The first
 * failing job stops the queue, and post() and drain() rethrow it.
 */
#include "flysplit/write/serial_worker.hpp"

#include "flysplit/write/blocked_signals_thread.hpp"

namespace flysplit {

SerialWorker::SerialWorker(std::size_t depth)
    : depth_(depth), thread_(blocked_signals_thread([this] { loop(); })) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || jobs_.size() < depth_; });
    if (failure_) std::rethrow_exception(failure_);
    jobs_.push_back(std::move(job));
    changed_.notify_all();
}

void SerialWorker::drain() {
    {
        std::unique_lock lock(mutex_);
        // Waiting on busy_ as well means the last job has finished, not just been taken from the
        // queue.
        changed_.wait(lock, [this] { return failure_ || (jobs_.empty() && !busy_); });
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
}

void SerialWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // A stop with the queue empty ends the loop. After drain() that means every job has run;
        // after the destructor, the waiting jobs were dropped.
        if (jobs_.empty() || failure_) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            jobs_.clear();
            busy_ = false;
            changed_.notify_all();
            return;
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace flysplit
