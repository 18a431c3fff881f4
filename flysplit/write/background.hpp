// A value computed on a thread of its own, started when the object is made, so that what
// the run needs only at its end is ready by then. The thread starts with every signal
// blocked, like the writers' other threads.
#pragma once

#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "flysplit/write/blocked_signals_thread.hpp"

namespace flysplit {

template <class T>
class Background {
  public:
    template <class F>
    explicit Background(F&& compute)
        : thread_(blocked_signals_thread([this, compute = std::forward<F>(compute)]() mutable {
              try {
                  value_.emplace(compute());
              } catch (...) {
                  failure_ = std::current_exception();
              }
          })) {}
    // Waits for the thread: the owner makes the computation end early first, if it can.
    ~Background() {
        if (thread_.joinable()) thread_.join();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Waits for the value; rethrows the computation's failure. Once only.
    T get() {
        if (thread_.joinable()) thread_.join();
        if (failure_) std::rethrow_exception(failure_);
        return std::move(*value_);
    }

  private:
    std::optional<T> value_;
    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace flysplit
