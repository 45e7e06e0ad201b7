// Runs a program as a child process, as a user or a batch file would: its own working
// directory, standard input from /dev/null, both output streams captured. A child that
// outlives the watchdog is killed, so a hang fails the test instead of stalling it. The
// run is over when the child has ended: a process it left behind (a tmux server, say) may
// keep the output pipes open, and what it writes later is not waited for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <sys/types.h>
#include <vector>

namespace corvane::testing {

struct ProgramRun {
  int exit_code = -1;        // -1 when killed by a signal
  int signal = 0;            // the signal that ended it, 0 otherwise
  bool hung = false;         // killed by the watchdog
  std::string standard_output;
  std::string standard_error;
};

struct ProgramStart {
  std::string path;                    // the file executed; looked up in PATH without a '/'
  std::vector<std::string> arguments;  // argv; argv[0] included
  std::string directory;               // working directory; "" keeps the test's own
  // Variables set in addition to the inherited environment ("NAME=value"); "NAME" alone
  // removes the variable.
  std::vector<std::string> environment;
  int watchdog_seconds = 60;
  // Standard error into the same pipe as standard output, in the order written.
  bool error_into_output = false;
  // RLIMIT_FSIZE of the child, set before exec.
  std::optional<unsigned long long> file_size_limit;
  // The user and group the child runs as (no supplementary groups), set before exec by a
  // caller that is root; a traced child is one exec away from the program, as through
  // setpriv it would not be.
  std::optional<std::pair<uid_t, gid_t>> user;
  // Called once with the child's id as soon as it runs.
  std::function<void(pid_t)> on_started;
  // When set, the child is traced and this is called before each of its system calls that
  // changes a file or ends it, the child stopped there: its files are exactly what its
  // calls so far made them, whatever the speed of the machine.
  std::function<void(pid_t)> on_system_call;
};

ProgramRun RunProgram(const ProgramStart& start);

#ifdef CORVANE_BINARY
// The built corvane binary (the define is given to each test binary, not to this library).
inline std::string CorvaneBinary() { return CORVANE_BINARY; }
#endif

}  // namespace corvane::testing
