// A thread of the run's writers starts with every signal blocked, so that the run's signal
// handling (held while outputs are put in place) stays with the thread that holds it.
#pragma once

#include <signal.h>

#include <thread>
#include <utility>

namespace flysplit {

template <class F>
std::thread blocked_signals_thread(F&& body) {
    sigset_t all, saved;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    std::thread t(std::forward<F>(body));
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return t;
}

}  // namespace flysplit
