// Runs the built program as a child process with the faults the robustness tests need: a
// file size limit set in the child before exec, and a SIGKILL sent the moment a condition
// on the files holds. The condition is looked at after every change inotify reports in
// the watched directories, so the kill lands at a point of the run's progress rather than
// after some time, and nothing sleeps.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

struct WatchedStart {
  std::string path;                    // the file executed
  std::vector<std::string> arguments;  // argv, argv[0] included
  std::string directory;               // working directory
  std::optional<rlim_t> file_size_limit;
  // Directories whose changes are watched, and the condition that gets the child killed.
  std::vector<std::string> watched;
  std::function<bool()> kill_when;
  int signal = SIGKILL;  // what kill_when sends
  int watchdog_seconds = 120;
};

struct WatchedRun {
  int exit_code = -1;  // -1 when a signal ended the child
  int signal = 0;
  bool killed = false;  // the condition held and the signal was sent (and a SIGKILL landed)
  bool hung = false;    // the watchdog killed it
  std::string standard_output;
  std::string standard_error;
};

WatchedRun RunWatched(const WatchedStart& start);

}  // namespace corvane::testing
