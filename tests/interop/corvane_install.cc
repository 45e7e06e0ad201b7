/*
 * Gives a test its own copy of the program under home(), with a configuration naming the packet
 * and reply directories there, and runs that copy as a child process. The constructor lays all
 * this out, so Run and Convert can start the copy by its full path. FilesIn then tells a test what
 * a run left in a directory.
 */
#include "interop/corvane_install.h"
#include "testing/whole_file.h"

#include <algorithm>


namespace corvane::interop {

using testing::WriteWholeFile;

CorvaneInstall::CorvaneInstall() {
  RemoveAfterThisProcess(home());
  std::filesystem::create_directory(packet_dir());
  std::filesystem::create_directory(reply_dir());
  // A copy rather than a link: the program finds its configuration and keeps its .INF copy
  // beside its own path, wherever a link would lead.
  std::filesystem::copy_file(CORVANE_BINARY, home() / "corvane");
  WriteWholeFile(home() / "corvane.CFG",
                 packet_dir().string() + "\r\n" + reply_dir().string() + "\r\n");
}

ProgramResult CorvaneInstall::Run(const std::string& bbs_id, const std::string& mode,
                                  const std::vector<std::string>& options) const {
  // env applies the setting and then runs the rest of the list, so the time zone holds for the
  // child alone.
  std::vector<std::string> argv = {"env", kTimeZoneSetting, (home() / "corvane").string(), bbs_id,
                                   mode};
  argv.insert(argv.end(), options.begin(), options.end());
  return RunProgram(argv, std::chrono::seconds(60), home().string());
}

ProgramResult CorvaneInstall::Convert(const std::vector<std::string>& arguments) const {
  // A directory that already exists is no error here, so one install can convert repeatedly.
  std::filesystem::create_directories(scratch_parent());
  std::vector<std::string> argv = {"env", kTimeZoneSetting, "XDG_DATA_HOME=" + (home() / "data").string(),
                                   "TMPDIR=" + scratch_parent().string(), (home() / "corvane").string(),
                                   "convert"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, std::chrono::seconds(60), home().string());
}

std::vector<std::string> CorvaneInstall::FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order; sorting makes the result the same on every file system.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace corvane::interop
