// Runs a program as a child process, as a user or a batch file would: its own working
// directory, standard input from /dev/null, both output streams captured. A child that
// outlives the watchdog is killed, so a hang fails the test instead of stalling it.
#pragma once

#include <string>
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
  std::string path;                    // the file executed
  std::vector<std::string> arguments;  // argv; argv[0] included
  std::string directory;               // working directory; "" keeps the test's own
  // Variables set in addition to the inherited environment ("NAME=value"); "NAME" alone
  // removes the variable.
  std::vector<std::string> environment;
  int watchdog_seconds = 60;
};

ProgramRun RunProgram(const ProgramStart& start);

#ifdef CORVANE_BINARY
// The built corvane binary (the define is given to each test binary, not to this library).
inline std::string CorvaneBinary() { return CORVANE_BINARY; }
#endif

}  // namespace corvane::testing
