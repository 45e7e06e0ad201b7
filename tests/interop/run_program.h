// Runs an outside program (tmux, zip, unzip, corvane) for the interop tests, with a bound on
// how long it may take, so that no test can hang on a program that stops answering.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::interop {

struct ProgramResult {
  int exit_code = -1;    // -1 when the program was killed or could not be started
  bool timed_out = false;
  std::string output;    // standard output and standard error together
};

// Runs argv[0] (looked up in PATH) with the arguments through the tests' child-process
// runner, standard input /dev/null, in working_dir when it is not empty. A program still
// running after time_limit is killed.
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         std::chrono::seconds time_limit = std::chrono::seconds(30),
                         const std::string& working_dir = "");

// The time zone of every MultiMail and corvane run in these tests, as both read it from the
// C library: half an hour off the whole hours, with summer time (south: in force around
// the turn of the year), so that a date converted in the wrong zone shows.
inline constexpr const char* kTimeZone = "Australia/Adelaide";
inline constexpr const char* kTimeZoneSetting = "TZ=Australia/Adelaide";

// True when the program can be found in PATH.
bool ProgramExists(const std::string& name);

// Should this process end without removing dir (killed by a signal, say), a watchdog runs
// last_words (a shell command, may be empty) and removes dir within about a second. The
// watchdog ends by itself once dir is gone.
void RemoveAfterThisProcess(const std::filesystem::path& dir, const std::string& last_words = "");

// The argument quoted for /bin/sh.
std::string ShellQuote(const std::string& argument);

}  // namespace corvane::interop
