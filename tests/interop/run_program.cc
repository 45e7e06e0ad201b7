#include "interop/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace corvane::interop {

namespace {

// Waits for the child without blocking past the deadline; kills it there.
int WaitWithDeadline(pid_t pid, int output_fd, std::chrono::steady_clock::time_point deadline,
                     std::string& output, bool& timed_out) {
  bool output_open = true;
  int status = 0;
  for (;;) {
    if (output_open) {
      pollfd descriptor{output_fd, POLLIN, 0};
      if (poll(&descriptor, 1, 50) > 0) {
        char buffer[4096];
        ssize_t got = read(output_fd, buffer, sizeof buffer);
        if (got > 0)
          output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
          output_open = false;
      }
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // Collect what is still buffered; a process the program left behind may hold the
      // pipe open, so read only what is there.
      if (output_open) {
        fcntl(output_fd, F_SETFL, fcntl(output_fd, F_GETFL) | O_NONBLOCK);
        char buffer[4096];
        ssize_t got;
        while ((got = read(output_fd, buffer, sizeof buffer)) > 0)
          output.append(buffer, static_cast<std::size_t>(got));
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    if (!output_open) usleep(2000);  // output closed, the process not yet reaped
  }
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds time_limit,
                         const std::string& working_dir) {
  ProgramResult result;
  if (argv.empty()) return result;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return result;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return result;
  }
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  result.exit_code = WaitWithDeadline(pid, pipe_fds[0], std::chrono::steady_clock::now() + time_limit,
                                      result.output, result.timed_out);
  close(pipe_fds[0]);
  return result;
}

bool ProgramExists(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream directories(path);
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    if (directory.empty()) continue;
    std::filesystem::path candidate = std::filesystem::path(directory) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

void RemoveAfterThisProcess(const std::filesystem::path& dir, const std::string& last_words) {
  const std::string quoted = ShellQuote(dir.string());
  const std::string watchdog = "exec </dev/null >/dev/null 2>&1; while kill -0 " + std::to_string(getpid()) + " 2>/dev/null && [ -d " +
                               quoted + " ]; do sleep 1; done; [ -d " + quoted + " ] || exit 0; " +
                               (last_words.empty() ? "" : last_words + "; ") + "rm -rf " + quoted;
  RunProgram({"setsid", "-f", "sh", "-c", watchdog});
}

std::string ShellQuote(const std::string& argument) {
  std::string quoted = "'";
  for (char c : argument) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace corvane::interop
