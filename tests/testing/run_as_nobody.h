// Runs a program as the unprivileged user nobody (setpriv), so file permissions bite even
// when the tests run as root, as CI does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane::testing {

// Whether RunAsNobody can work here: root, and setpriv installed.
bool CanRunAsNobody();

// Where below root a run as nobody keeps its directory locks (its XDG_RUNTIME_DIR).
inline constexpr const char* kNobodyRuntime = "nobody-runtime";

// Copies program to root/name, executable by everyone, and returns the copy's path. A link
// would not do for another user: the build tree may lie in a home directory of mode 700 (a
// clone in /root), which only its owner may enter.
std::string CopyExecutable(const std::string& program, const TempDir& root, const std::string& name);

#ifdef CORVANE_BINARY
// The built program, copied so that nobody can start it.
inline std::string CopyProgram(const TempDir& root, const std::string& name = "bin/corvane") {
  return CopyExecutable(CorvaneBinary(), root, name);
}
#endif

// Why another user could not start program: "" when it is a file of its own, executable by
// everyone, below directories everyone may enter; else the first obstacle.
std::string UnreachableByOthers(const std::filesystem::path& program);

// start, run as nobody instead (its path and arguments after setpriv's). Fails the test
// when nobody could not reach the program, whichever directory this machine keeps the
// build tree in.
ProgramStart AsNobody(const ProgramStart& start);

// Opens root (read and enter) and the named directories below it (everything) to nobody,
// then runs argv (argv[0] is the program file) as nobody with root as working directory
// and root/kNobodyRuntime as its XDG_RUNTIME_DIR.
ProgramRun RunAsNobody(const TempDir& root, const std::vector<std::string>& open_directories,
                       const std::vector<std::string>& argv);

}  // namespace corvane::testing
