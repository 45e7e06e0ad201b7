// The archive form on an arbitrary archive: whatever its bytes, the run ends with a code of
// the table, writes nothing but its new archive, removes its working directory, leaves the
// input and the canary alone, and keeps no descriptor open.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "convert/run_convert_form.h"
#include "testing/fault_host.h"
#include "testing/fuzz_targets.h"
#include "testing/scoped_time_zone.h"
#include "testing/temp_dir.h"
#include "testing/whole_file.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// The directory iterator holds a descriptor of its own on /proc/self/fd while it counts, so the
// result includes that one. Both calls include it equally, so only the difference between two
// counts means anything.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Names are relative to dir and sorted, and directories are listed as well as what is in them.
std::vector<std::string> Below(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// One directory serves every run in the process, made at the first call, so each run has to empty
// it first.
const fs::path& ArchiveScratch() {
  static const TempDir scratch;
  return scratch.path();
}

}  // namespace

std::string FuzzArchive(FuzzBytes data) {
  const fs::path& scratch = ArchiveScratch();
  // Without this, an archive from the previous run would still be in out/ and be counted as this
  // run's output.
  for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path());
  for (const char* dir : {"in", "out", "tmp", "xdg"}) fs::create_directory(scratch / dir);
  const std::string archive(reinterpret_cast<const char*>(data.data()), data.size());
  WriteWholeFile(scratch / "in/PACKET.ARC", archive);
  WriteWholeFile(scratch / "CANARY", "must outlive every run");

  ScopedTimeZone zone(kFiveHoursWest);
  FaultRuntime run;
  // Both variables point into the scratch directory, so that what the run puts there falls under
  // the checks below.
  run.host.SetEnvironment("TMPDIR", (scratch / "tmp").string());
  run.host.SetEnvironment("XDG_DATA_HOME", (scratch / "xdg").string());
  const std::vector<std::string> args = {"corvane", "convert", (scratch / "in/PACKET.ARC").string(),
                                         "-o", (scratch / "out").string()};
  // Counted after the input files are written and right before the run, so a later difference
  // comes from the run.
  const int descriptors = OpenDescriptors();
  const int exit_code = RunConvertForm(run.host, args);

  std::string problems;
  auto problem = [&problems](const std::string& text) { problems += text + "\n"; };
  if (exit_code < 0 || exit_code > 254) problem("exit code " + std::to_string(exit_code));
  if (OpenDescriptors() != descriptors) problem("descriptors left open");
  if (run.host.open_handles() != 0) problem("file handles left open");
  if (!fs::is_empty(scratch / "tmp")) problem("working directory left behind");
  if (ReadWholeFile(scratch / "in/PACKET.ARC") != archive) problem("input archive changed");
  if (ReadWholeFile(scratch / "CANARY") != "must outlive every run") problem("canary changed");
  std::vector<std::string> expected = {"CANARY", "in", "in/PACKET.ARC", "out", "tmp", "xdg"};
  // The listing is recursive: a folder in out/ holding one file gives two entries and fails the
  // check for a single output.
  const std::vector<std::string> outputs = Below(scratch / "out");
  if (exit_code == 0) {
    if (outputs.size() != 1) problem("not one output archive");
  } else if (!outputs.empty()) {
    problem("output written by a failed run");
  }
  // Entries below out/ were judged above, and those below xdg/ are allowed. The directories
  // themselves lack the trailing slash, so they must be in expected. A leftover tmp/x is reported
  // here by name, besides the working directory problem.
  for (const std::string& name : Below(scratch))
    if (name.rfind("out/", 0) != 0 && name.rfind("xdg/", 0) != 0 &&
        std::find(expected.begin(), expected.end(), name) == expected.end())
      problem("written outside: " + name);
  return problems;
}

}  // namespace corvane::testing
