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
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      int wait_ms = static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), 50)));
      if (poll(&descriptor, 1, wait_ms) > 0) {
        char buffer[4096];
        ssize_t got = read(output_fd, buffer, sizeof buffer);
        if (got > 0) {
          output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          output_open = false;
        }
      }
    } else {
      pollfd none{-1, 0, 0};
      poll(&none, 0, 20);
    }
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // Collect what is still buffered in the pipe.
      if (output_open) {
        char buffer[4096];
        ssize_t got;
        int flags = fcntl(output_fd, F_GETFL);
        fcntl(output_fd, F_SETFL, flags | O_NONBLOCK);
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
