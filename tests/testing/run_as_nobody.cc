/*
 * Runs a program without root's rights by putting setpriv in front of its command line.
 * RunAsNobody first changes permissions on disk and leaves them changed, then returns what
 * RunProgram reports. Callers ask CanRunAsNobody beforehand, since RunAsNobody does not check
 * again.
 */
#include "testing/run_as_nobody.h"

#include <unistd.h>

#include <filesystem>

namespace corvane::testing {

namespace fs = std::filesystem;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

bool CanRunAsNobody() { return geteuid() == 0 && access(kSetpriv, X_OK) == 0; }

ProgramRun RunAsNobody(const TempDir& root, const std::vector<std::string>& open_directories,
                       const std::vector<std::string>& argv) {
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  // Files already inside these directories keep their own permissions.
  for (const std::string& dir : open_directories)
    fs::permissions(root.path() / dir, fs::perms::all);
  ProgramStart start;
  start.path = kSetpriv;
  // The first entry is setpriv's own argv[0]. Supplementary groups are dropped too, as they could
  // still grant access.
  start.arguments = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  start.arguments.insert(start.arguments.end(), argv.begin(), argv.end());
  start.directory = root.path().string();
  return RunProgram(start);
}

}  // namespace corvane::testing
