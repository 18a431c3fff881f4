// The run's temporary files, and what happens to them when the run is interrupted.
//
// Every temporary file of a run is named ".<final name>.flysplit-<pid>-XXXXXX" beside its
// final file, and is registered while it exists: SIGINT, SIGTERM and SIGHUP remove every
// registered file, then end the process with the signal's own default action (its usual
// exit status). SIGXFSZ is ignored, so that a file-size limit is a failed write, reported
// like a full disk. A run killed outright (SIGKILL, power loss) leaves its temporary files
// behind; the next run into the same folder removes those whose process is gone and
// which no process holds locked (sweep_stale_temps), and nothing else.
//
// Writers put every temporary file through here: AtomicFile does; a writer that makes its
// files itself (a library that creates its file by name) takes a TempFile and writes to
// its path(), or registers a path of its own with TempRegistration.
#pragma once

#include <signal.h>

#include <cstddef>
#include <optional>
#include <string>

namespace flysplit {

// Installs the signal handlers described above (once; later calls do nothing). A signal
// the process was started with ignored (nohup) stays ignored.
void install_signal_cleanup();

// The path stays registered for removal by the signal handlers while this lives.
class TempRegistration {
  public:
    explicit TempRegistration(const std::string& path);
    ~TempRegistration();
    TempRegistration(const TempRegistration&) = delete;
    TempRegistration& operator=(const TempRegistration&) = delete;

  private:
    std::size_t slot_;  // kNoSlot when every slot was taken (the sweep still finds it)
};

// A new empty temporary file beside `final_path`, open, locked against sweeps and
// registered. Destroyed before put_in_place(), it removes the file.
class TempFile {
  public:
    explicit TempFile(const std::string& final_path);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The open file; it keeps the lock, so write through a dup() of it when the writing
    // descriptor is closed before put_in_place().
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::string& final_path() const { return final_; }
    // Renames the file to its final name; a failure names the final file.
    void put_in_place();

  private:
    std::string final_;
    std::string path_;
    int fd_ = -1;
    bool placed_ = false;
    std::optional<TempRegistration> registration_;
};

// Holds SIGINT, SIGTERM and SIGHUP while it lives, so that a set of finished files is put
// in place all together; a signal that came meanwhile acts when it ends.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t saved_;
};

// An open file for scratch data in `dir` with no name at all: nothing is left of it when
// the run ends, however it ends. A failure names `what` and the folder.
int anonymous_temp_file(const std::string& dir, const std::string& what);

// Removes the temporary files that killed runs left in `dir` (named as above, their
// process gone, no lock held on them). Returns how many it removed.
std::size_t sweep_stale_temps(const std::string& dir);

}  // namespace flysplit
