#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

extern char** environ;

namespace corvane::testing {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) merged.emplace_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(merged, [&name](const std::string& e) {
      return e.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) merged.push_back(change);
  }
  return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProgramRun RunProgram(const ProgramStart& start) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<std::string> arguments = start.arguments;
  std::vector<std::string> environment = MergedEnvironment(start.environment);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  const rlim_t size_limit = start.file_size_limit ? static_cast<rlim_t>(*start.file_size_limit)
                                                  : RLIM_INFINITY;
  const rlimit limit{size_limit, size_limit};

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input < 0 || dup2(null_input, 0) < 0 || dup2(out_pipe[1], 1) < 0 ||
        dup2(start.error_into_output ? out_pipe[1] : err_pipe[1], 2) < 0)
      _exit(126);
    if (!start.directory.empty() && chdir(start.directory.c_str()) != 0) _exit(126);
    if (start.file_size_limit && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    execvpe(start.path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);

  // Readable once the child has ended.
  const int child_ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (child_ended < 0) throw std::runtime_error("pidfd_open failed");

  ProgramRun run;
  if (start.on_started) start.on_started(child);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(start.watchdog_seconds);
  pollfd fds[4] = {{out_pipe[0], POLLIN, 0},
                   {err_pipe[0], POLLIN, 0},
                   {child_ended, POLLIN, 0},
                   {start.watch_fd, POLLIN, 0}};
  const nfds_t watched = start.watch_fd >= 0 ? 4 : 3;
  std::string* sinks[2] = {&run.standard_output, &run.standard_error};
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.hung = true;
      kill(child, SIGKILL);
      break;
    }
    const int ready = poll(fds, watched, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (watched == 4 && (fds[3].revents & POLLIN) && start.on_watch_ready) start.on_watch_ready();
    if (fds[2].revents & POLLIN) {
      // Everything the child wrote is in the pipes now: take what is there, wait for no more.
      ended = true;
      for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0) fcntl(fds[i].fd, F_SETFL, fcntl(fds[i].fd, F_GETFL) | O_NONBLOCK);
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (!ended && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0))
        continue;
      char buffer[4096];
      ssize_t got;
      do {
        got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } while (ended && got > 0);
      if (got == 0 || (got < 0 && errno != EINTR && (!ended || errno != EAGAIN))) {
        close(fds[i].fd);
        fds[i].fd = -1;  // poll leaves it out from now on
      }
    }
  }
  for (int i = 0; i < 2; ++i)
    if (fds[i].fd >= 0) close(fds[i].fd);
  close(child_ended);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace corvane::testing
