/*
 * Starts a program through setpriv after making its surroundings reachable for another user.
 * RunAsNobody sets the directory modes first, because AsNobody then has UnreachableByOthers check
 * the program's whole path before wrapping the start for RunProgram. A program in a closed
 * directory has to be copied with CopyExecutable beforehand.
 */
#include "testing/run_as_nobody.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace corvane::testing {

namespace fs = std::filesystem;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

bool CanRunAsNobody() { return geteuid() == 0 && access(kSetpriv, X_OK) == 0; }

std::string CopyExecutable(const std::string& program, const TempDir& root, const std::string& name) {
  const fs::path copy = root.path() / name;
  // name may hold directories, as "bin/corvane" does.
  fs::create_directories(copy.parent_path());
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy.string();
}

std::string UnreachableByOthers(const fs::path& program) {
  std::error_code error;
  const fs::path absolute = fs::absolute(program, error);
  // Looks at the path itself without following a link, so that a link can be reported as one.
  const fs::file_status status = fs::symlink_status(absolute, error);
  if (error) return absolute.string() + ": " + error.message();
  if (fs::is_symlink(status)) return absolute.string() + " is a link";
  if (!fs::is_regular_file(status)) return absolute.string() + " is not a regular file";
  if ((status.permissions() & fs::perms::others_exec) == fs::perms::none)
    return absolute.string() + " is not executable by others";
  // The file's own mode is not enough: for /root/x/prog, x, /root and / are checked in turn, and a
  // /root of mode 700 is the obstacle returned. The root directory is tested before the loop ends.
  for (fs::path dir = absolute.parent_path();; dir = dir.parent_path()) {
    if ((fs::status(dir, error).permissions() & fs::perms::others_exec) == fs::perms::none)
      return dir.string() + " may not be entered by others";
    if (dir == dir.root_path()) return "";
  }
}

ProgramStart AsNobody(const ProgramStart& start) {
  const std::string obstacle = UnreachableByOthers(start.path);
  // A failed expectation marks the test but does not stop it; the wrapped start is still returned.
  EXPECT_EQ(obstacle, "") << "nobody cannot start the program; run a CopyProgram copy";
  ProgramStart as_nobody = start;
  as_nobody.path = kSetpriv;
  as_nobody.arguments = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  as_nobody.arguments.push_back(start.path);
  // Drops the old argv[0], since setpriv takes the program's path in its place: {"corvane", "A"}
  // ends as the path, then "A". The check keeps begin() + 1 valid.
  if (!start.arguments.empty())
    as_nobody.arguments.insert(as_nobody.arguments.end(), start.arguments.begin() + 1,
                               start.arguments.end());
  return as_nobody;
}

ProgramRun RunAsNobody(const TempDir& root, const std::vector<std::string>& open_directories,
                       const std::vector<std::string>& argv) {
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  // These directories must already exist, as fs::permissions throws on a missing path.
  for (const std::string& dir : open_directories)
    fs::permissions(root.path() / dir, fs::perms::all);
  // nobody's directory locks go into a private directory it makes here.
  fs::create_directories(root.path() / kNobodyRuntime);
  // Set explicitly because the umask limits the mode of a newly created directory.
  fs::permissions(root.path() / kNobodyRuntime, fs::perms::all);
  ProgramStart start;
  start.path = argv.front();
  start.arguments = argv;
  start.directory = root.path().string();
  start.environment = {"XDG_RUNTIME_DIR=" + (root.path() / kNobodyRuntime).string()};
  return RunProgram(AsNobody(start));
}

}  // namespace corvane::testing
