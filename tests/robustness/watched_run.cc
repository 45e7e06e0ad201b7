#include "watched_run.h"

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

#include "testing/run_program.h"

namespace corvane::testing {
namespace {

constexpr std::uint32_t kChanges =
    IN_MODIFY | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM;

}  // namespace

WatchedRun RunWatched(const WatchedStart& start) {
  // The watches exist before the child does, so no change of the run goes unseen.
  const int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (changes < 0) throw std::runtime_error("inotify_init1 failed");
  for (const std::string& dir : start.watched)
    if (inotify_add_watch(changes, dir.c_str(), kChanges) < 0) {
      close(changes);
      throw std::runtime_error("cannot watch " + dir);
    }

  pid_t child = -1;
  bool killed = false;
  auto kill_now = [&] {
    if (!killed && start.kill_when && start.kill_when()) {
      kill(child, start.signal);
      killed = true;
    }
  };
  ProgramStart program;
  program.path = start.path;
  program.arguments = start.arguments;
  program.directory = start.directory;
  program.watchdog_seconds = start.watchdog_seconds;
  if (start.file_size_limit) program.file_size_limit = *start.file_size_limit;
  program.on_started = [&](pid_t started) {
    child = started;
    kill_now();
  };
  program.watch_fd = changes;
  program.on_watch_ready = [&] {
    char events[4096];
    while (read(changes, events, sizeof events) > 0) {
    }
    kill_now();
  };
  ProgramRun ended = RunProgram(program);
  close(changes);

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
