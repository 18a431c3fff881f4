/*
 * A batch's jobs are shared out by an atomic counter, so the helper thread and the writing thread
 * can both call work() on one batch and each index runs exactly once. The mutex guards only the
 * count of finished jobs and the first failure. The helper takes batches from its queue in the
 * order given.
 */
#include "flysplit/write/netcdf/press_crew.hpp"

#include "flysplit/write/blocked_signals_thread.hpp"
#include "flysplit/write/thread_priority.hpp"

namespace flysplit {

PressBatch::PressBatch(std::size_t jobs, std::function<void(std::size_t, ChunkPress&)> job)
    : jobs_(jobs), job_(std::move(job)) {}

void PressBatch::work(ChunkPress& press) {
    for (;;) {
        // Relaxed order is enough, since the counter only shares out indices; it may run past
        // jobs_ when both threads look at once, and that is harmless.
        const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= jobs_) return;
        std::exception_ptr failed;
        try {
            job_(i, press);
        } catch (...) {
            failed = std::current_exception();
        }
        // Declared before the lock, so the swapped-out job, and the values it holds, is destroyed
        // after the mutex is released.
        std::function<void(std::size_t, ChunkPress&)> last;
        std::lock_guard lock(mutex_);
        if (failed && !failure_) failure_ = failed;
        if (++done_ == jobs_) {
            // What the jobs hold (the block's values) goes as soon as the last has run.
            last.swap(job_);
            all_done_.notify_all();
        }
    }
}

void PressBatch::wait() {
    std::unique_lock lock(mutex_);
    all_done_.wait(lock, [this] { return done_ == jobs_; });
    if (failure_) std::rethrow_exception(failure_);
}

PressHelper::PressHelper() : thread_(blocked_signals_thread([this] { loop(); })) {}

PressHelper::~PressHelper() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        batches_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PressHelper::give(std::shared_ptr<PressBatch> batch) {
    {
        std::lock_guard lock(mutex_);
        batches_.push_back(std::move(batch));
    }
    changed_.notify_all();
}

void PressHelper::loop() {
    lower_thread_priority();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !batches_.empty(); });
        if (stop_) return;
        // A copy, so the batch stays alive while it is worked on unlocked, even if give() or the
        // destructor changes the queue meanwhile.
        std::shared_ptr<PressBatch> batch = batches_.front();
        lock.unlock();
        batch->work(press_);
        lock.lock();
        // The batch may have been dropped meanwhile (stop_), or be at the front still.
        if (!batches_.empty() && batches_.front() == batch) batches_.pop_front();
    }
}

}  // namespace flysplit
