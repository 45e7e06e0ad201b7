/*
 * Adapts the tests' child-process runner to a simpler call, looks programs up in PATH and leaves a
 * shell watchdog behind to clean up a directory. The watchdog is itself started through
 * RunProgram, with its paths passed through ShellQuote.
 */
#include "interop/run_program.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "testing/run_program.h"

namespace corvane::interop {

ProgramResult RunProgram(const std::vector<std::string>& argv, std::chrono::seconds time_limit,
                         const std::string& working_dir) {
  ProgramResult result;
  if (argv.empty()) return result;
  testing::ProgramStart start;
  start.path = argv[0];
  // The arguments include argv[0], so the program's name is given both as path and as first
  // argument.
  start.arguments = argv;
  start.directory = working_dir;
  start.watchdog_seconds = static_cast<int>(time_limit.count());
  start.error_into_output = true;
  const testing::ProgramRun run = testing::RunProgram(start);
  result.exit_code = run.exit_code;
  result.timed_out = run.hung;
  result.output = run.standard_output;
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
  // The loop polls once a second while this process lives and the directory exists. If the
  // directory is already gone, the shell exits without running last_words.
  const std::string watchdog = "exec </dev/null >/dev/null 2>&1; while kill -0 " + std::to_string(getpid()) + " 2>/dev/null && [ -d " +
                               quoted + " ]; do sleep 1; done; [ -d " + quoted + " ] || exit 0; " +
                               (last_words.empty() ? "" : last_words + "; ") + "rm -rf " + quoted;
  // With -f setsid forks and returns, so this call does not wait for the watchdog, which runs on
  // in a session of its own.
  RunProgram({"setsid", "-f", "sh", "-c", watchdog});
}

std::string ShellQuote(const std::string& argument) {
  std::string quoted = "'";
  for (char c : argument) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace corvane::interop
