#include "flysplit/write/temp_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "flysplit/failure.hpp"

namespace flysplit {

namespace {

constexpr std::string_view kMark = ".flysplit-";
constexpr std::size_t kRandomChars = 6;  // mkstemp's XXXXXX

// The registered paths, as the signal handler reads them: it may only load these
// pointers and unlink what they name. Registration and its end happen under a mutex; a
// path's text is kept until the process ends, so that a handler running in another thread
// never reads freed memory.
constexpr std::size_t kSlots = 4096;
constexpr std::size_t kNoSlot = kSlots;
std::array<std::atomic<const char*>, kSlots> g_slots{};
static_assert(std::atomic<const char*>::is_always_lock_free);

struct Owned {
    std::mutex lock;
    std::vector<std::unique_ptr<char[]>> texts;
    std::size_t next = 0;  // where the search for a free slot starts
};
Owned& owned() {
    static Owned o;
    return o;
}

constexpr std::array kCleanupSignals{SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temps_and_end(int sig) {
    for (auto& slot : g_slots) {
        if (const char* p = slot.load(std::memory_order_acquire)) ::unlink(p);
    }
    // End as the signal would have ended the process without the handler.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t just;
    ::sigemptyset(&just);
    ::sigaddset(&just, sig);
    ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // not reached: the default action of these signals ends the process
}

// ".<name>.flysplit-<pid>-XXXXXX" beside `final_path`.
std::string temp_template(const std::string& final_path) {
    std::filesystem::path p(final_path);
    std::string name = ".";
    name.append(p.filename().string())
        .append(kMark)
        .append(std::to_string(::getpid()))
        .append("-")
        .append(kRandomChars, 'X');
    return (p.parent_path() / name).string();
}

// The process ID in a name made by temp_template(), or 0 when the name is none of those.
pid_t owner_of(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return 0;
    std::size_t mark = name.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0) return 0;
    std::string_view rest = name.substr(mark + kMark.size());
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
    if (rest.size() != dash + 1 + kRandomChars) return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dash + 1)) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!ok) return 0;
    }
    return pid;
}

bool process_gone(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes `name` in the folder `dir_fd` when it is a regular file that nobody holds locked.
bool remove_if_unlocked(int dir_fd, const char* name) {
    int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        removed = ::unlinkat(dir_fd, name, 0) == 0;
    }
    ::close(fd);
    return removed;
}

}  // namespace

void install_signal_cleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
        struct sigaction act {};
        act.sa_handler = remove_temps_and_end;
        ::sigemptyset(&act.sa_mask);
        for (int s : kCleanupSignals) ::sigaddset(&act.sa_mask, s);
        for (int s : kCleanupSignals) {
            struct sigaction old {};
            ::sigaction(s, nullptr, &old);
            if (old.sa_handler != SIG_IGN) ::sigaction(s, &act, nullptr);
        }
    });
}

TempRegistration::TempRegistration(const std::string& path) : slot_(kNoSlot) {
    Owned& o = owned();
    std::lock_guard<std::mutex> hold(o.lock);
    for (std::size_t i = 0; i < kSlots; ++i) {
        std::size_t at = (o.next + i) % kSlots;
        if (g_slots[at].load(std::memory_order_relaxed) != nullptr) continue;
        auto text = std::make_unique<char[]>(path.size() + 1);
        std::memcpy(text.get(), path.c_str(), path.size() + 1);
        g_slots[at].store(text.get(), std::memory_order_release);
        o.texts.push_back(std::move(text));
        o.next = at + 1;
        slot_ = at;
        return;
    }
}

TempRegistration::~TempRegistration() {
    if (slot_ == kNoSlot) return;
    std::lock_guard<std::mutex> hold(owned().lock);
    g_slots[slot_].store(nullptr, std::memory_order_release);
}

TempFile::TempFile(const std::string& final_path)
    : final_(final_path), path_(temp_template(final_path)) {
    // Signals are held from its creation to its registration: no moment leaves it unknown
    // to the handler.
    SignalsHeld held;
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) fail_on_file(final_, std::string("cannot create it: ") + std::strerror(errno));
    registration_.emplace(path_);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    // No other process holds this new file: the lock only tells sweeps that it is in use.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

TempFile::~TempFile() {
    if (!placed_ && fd_ >= 0) ::unlink(path_.c_str());
    registration_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void TempFile::put_in_place() {
    if (::rename(path_.c_str(), final_.c_str()) != 0) {
        fail_on_file(final_, std::string("cannot put it in place: ") + std::strerror(errno));
    }
    placed_ = true;
    registration_.reset();
}

SignalsHeld::SignalsHeld() {
    sigset_t hold;
    ::sigemptyset(&hold);
    for (int s : kCleanupSignals) ::sigaddset(&hold, s);
    ::pthread_sigmask(SIG_BLOCK, &hold, &saved_);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

int anonymous_temp_file(const std::string& dir, const std::string& what) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without unnamed files: a named one, removed at once.
    std::string path = temp_template((std::filesystem::path(dir) / what).string());
    {
        SignalsHeld held;
        fd = ::mkstemp(path.data());
        if (fd >= 0) ::unlink(path.c_str());
    }
    if (fd < 0) {
        fail_on_file(dir, "cannot make a temporary file for " + what + ": " + std::strerror(errno));
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

std::size_t sweep_stale_temps(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return 0;
    std::size_t removed = 0;
    while (const dirent* e = ::readdir(d)) {
        pid_t pid = owner_of(e->d_name);
        if (pid > 0 && process_gone(pid) && remove_if_unlocked(::dirfd(d), e->d_name)) ++removed;
    }
    ::closedir(d);
    return removed;
}

}  // namespace flysplit
