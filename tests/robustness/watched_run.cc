/*
 * Copies a WatchedStart into a ProgramStart, has RunProgram run it to its end, and moves the
 * result into a WatchedRun.
 */
#include "watched_run.h"

#include <signal.h>

#include "testing/run_program.h"

namespace corvane::testing {

WatchedRun RunWatched(const WatchedStart& start) {
  bool killed = false;
  ProgramStart program;
  program.path = start.path;
  program.arguments = start.arguments;
  program.directory = start.directory;
  program.watchdog_seconds = start.watchdog_seconds;
  program.environment = start.environment;
  if (start.file_size_limit) program.file_size_limit = *start.file_size_limit;
  if (start.kill_when) {
    // The callback borrows killed and start by reference, so it is usable only while this call
    // lasts. Once killed is set, kill_when is not asked again and no second signal goes out.
    program.on_system_call = [&](pid_t child) {
      if (!killed && start.kill_when()) {
        kill(child, start.signal);
        killed = true;
      }
    };
  }
  ProgramRun ended = RunProgram(program);

  WatchedRun run;
  run.exit_code = ended.exit_code;
  run.signal = ended.signal;
  run.hung = ended.hung;
  run.standard_output = std::move(ended.standard_output);
  run.standard_error = std::move(ended.standard_error);
  // A child that ended on its own before the kill reached it was not killed.
  run.killed = killed && (start.signal != SIGKILL || run.signal == SIGKILL);
  return run;
}

}  // namespace corvane::testing
