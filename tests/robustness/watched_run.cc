#include "watched_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace corvane::testing {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

constexpr std::uint32_t kChanges =
    IN_MODIFY | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM;

}  // namespace

WatchedRun RunWatched(const WatchedStart& start) {
  // The watches exist before the child does, so no change of the run goes unseen.
  const int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (changes < 0) throw std::runtime_error("inotify_init1 failed");
  for (const std::string& dir : start.watched)
    if (inotify_add_watch(changes, dir.c_str(), kChanges) < 0)
      throw std::runtime_error("cannot watch " + dir);

  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<std::string> arguments = start.arguments;
  std::vector<char*> argv = Pointers(arguments);
  const rlimit limit{start.file_size_limit.value_or(RLIM_INFINITY),
                     start.file_size_limit.value_or(RLIM_INFINITY)};

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input < 0 || dup2(null_input, 0) < 0 || dup2(out_pipe[1], 1) < 0 ||
        dup2(err_pipe[1], 2) < 0)
      _exit(126);
    if (chdir(start.directory.c_str()) != 0) _exit(126);
    if (start.file_size_limit && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    execv(start.path.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);

  WatchedRun run;
  auto kill_now = [&] {
    if (!run.killed && start.kill_when && start.kill_when()) {
      kill(child, SIGKILL);
      run.killed = true;
    }
  };
  kill_now();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(start.watchdog_seconds);
  pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {changes, POLLIN, 0}};
  std::string* sinks[2] = {&run.standard_output, &run.standard_error};
  int open_streams = 2;
  // The child holds both pipes until it ends, so their end of file is its end.
  while (open_streams > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.hung = true;
      kill(child, SIGKILL);
      break;
    }
    const int ready = poll(fds, 3, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (fds[2].revents & POLLIN) {
      char events[4096];
      while (read(changes, events, sizeof events) > 0) {
      }
      kill_now();
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (int i = 0; i < 2; ++i)
    if (fds[i].fd >= 0) close(fds[i].fd);
  close(changes);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // A child that ended on its own before the kill reached it was not killed.
  if (run.killed && run.signal != SIGKILL) run.killed = false;
  return run;
}

}  // namespace corvane::testing
