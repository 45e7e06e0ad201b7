// Runs a program as the unprivileged user nobody (setpriv), so file permissions bite even
// when the tests run as root, as CI does.
#pragma once

#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane::testing {

// Whether RunAsNobody can work here: root, and setpriv installed.
bool CanRunAsNobody();

// Opens root (read and enter) and the named directories below it (everything) to nobody,
// then runs argv (argv[0] is the program file) as nobody with root as working directory.
ProgramRun RunAsNobody(const TempDir& root, const std::vector<std::string>& open_directories,
                       const std::vector<std::string>& argv);

}  // namespace corvane::testing
