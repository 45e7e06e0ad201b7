#include "testing/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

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

// A sanitizer build's leak check attaches to the process itself, which a traced process
// does not allow: it would end every traced run with a fatal error.
void TurnLeakCheckOff(std::vector<std::string>& environment) {
  constexpr std::string_view kName = "ASAN_OPTIONS=";
  for (std::string& entry : environment) {
    if (entry.starts_with(kName)) {
      entry += entry.size() > kName.size() ? ":detect_leaks=0" : "detect_leaks=0";
      return;
    }
  }
  environment.push_back(std::string(kName) + "detect_leaks=0");
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both output pipes until the child has ended (child_ended readable) and what it
// wrote is taken; kills it at the deadline.
void CollectOutput(int out_fd, int err_fd, int child_ended, pid_t child,
                   std::chrono::steady_clock::time_point deadline, ProgramRun& run) {
  pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {child_ended, POLLIN, 0}};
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
    const int ready = poll(fds, 3, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (fds[2].revents & POLLIN) {
      // Everything the child wrote is in the pipes now: take what is there, wait for no
      // more (a process it left behind may hold the pipes open).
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
}

#if defined(__x86_64__)
// Stopping the child only at the calls that change a file or end it keeps a traced run
// nearly as fast as a free one: a seccomp filter hands just these to the tracer. (Not
// SYS_exit: should the exec fail, the child ends through it before the tracer is set up.)
constexpr bool kFilteredTrace = true;
constexpr int kStoppingCalls[] = {
    SYS_write,     SYS_pwrite64,  SYS_writev,   SYS_pwritev, SYS_open,     SYS_openat,
    SYS_creat,     SYS_close,     SYS_unlink,   SYS_unlinkat, SYS_rename,  SYS_renameat,
    SYS_renameat2, SYS_truncate,  SYS_ftruncate, SYS_fsync,   SYS_fdatasync, SYS_syncfs,
    SYS_sync,      SYS_mkdir,     SYS_mkdirat,  SYS_rmdir,   SYS_exit_group};

std::vector<sock_filter> StoppingCallsFilter() {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (int call : kStoppingCalls) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return filter;
}
#else
// Elsewhere every system call stops the child (entry and exit), which is slower but the
// same points.
constexpr bool kFilteredTrace = false;
std::vector<sock_filter> StoppingCallsFilter() { return {}; }
#endif

// Runs the traced child from its stop at exec to its end, calling on_system_call at every
// system-call stop of any of its threads; signals other than the tracing traps go on to
// the child. Threads the child starts are traced too: the filter it inherits would
// otherwise fail their stopping calls. Returns the child's wait status; the child is reaped.
int TraceUntilEnd(pid_t child, const std::function<void(pid_t)>& on_system_call) {
  int status = 0;
  bool at_exec = true;
  const int resume = kFilteredTrace ? PTRACE_CONT : PTRACE_SYSCALL;
  std::set<pid_t> threads = {child};
  for (;;) {
    const pid_t stopped = waitpid(-1, &status, __WALL);
    if (stopped < 0) {
      if (errno == EINTR) continue;
      return status;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (stopped == child) return status;
      threads.erase(stopped);
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    int pass_on = 0;
    if (threads.insert(stopped).second) {
      // A new thread's first stop: the one that attaches it.
    } else if (at_exec && stopped == child) {
      at_exec = false;  // the SIGTRAP of the exec itself
      ptrace(PTRACE_SETOPTIONS, child, nullptr,
             PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE |
                 (kFilteredTrace ? PTRACE_O_TRACESECCOMP : PTRACE_O_TRACESYSGOOD));
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_CLONE << 8))) {
      // The parent's stop at the clone; the new thread reports on its own.
    } else if (kFilteredTrace ? status >> 8 == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8))
                              : WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      on_system_call(child);
    } else {
      pass_on = WSTOPSIG(status);
    }
    ptrace(static_cast<__ptrace_request>(resume), stopped, nullptr, pass_on);  // fails once killed
  }
}

}  // namespace

ProgramRun RunProgram(const ProgramStart& start) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<std::string> arguments = start.arguments;
  const bool traced = static_cast<bool>(start.on_system_call);
  std::vector<std::string> environment = MergedEnvironment(start.environment);
  if (traced) TurnLeakCheckOff(environment);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  const rlim_t size_limit = start.file_size_limit ? static_cast<rlim_t>(*start.file_size_limit)
                                                  : RLIM_INFINITY;
  const rlimit limit{size_limit, size_limit};
  std::vector<sock_filter> filter = traced ? StoppingCallsFilter() : std::vector<sock_filter>();
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};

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
    if (start.user && (setgroups(0, nullptr) != 0 || setgid(start.user->second) != 0 ||
                       setuid(start.user->first) != 0))
      _exit(126);
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    if (!filter.empty() && (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                            syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0))
      _exit(126);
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
  int status = 0;
  if (traced) {
    // The tracing must stay on this thread (the one that forked); the output is taken on
    // another, so a child writing into a full pipe never waits for the tracer.
    std::thread collector(CollectOutput, out_pipe[0], err_pipe[0], child_ended, child, deadline,
                          std::ref(run));
    status = TraceUntilEnd(child, start.on_system_call);
    collector.join();
  } else {
    CollectOutput(out_pipe[0], err_pipe[0], child_ended, child, deadline, run);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(child_ended);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace corvane::testing
