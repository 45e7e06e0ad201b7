// The archive form on an arbitrary archive, in-process on a memory host: whatever its
// bytes, the run ends with a code of the table, writes nothing but its new archive,
// removes its working directory, leaves the input and the canary alone, and keeps no file
// open.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "convert/run_convert_form.h"
#include "host/memory_host.h"
#include "testing/fault_host.h"
#include "testing/fuzz_targets.h"
#include "testing/scoped_time_zone.h"

namespace corvane::testing {
namespace {

constexpr const char* kCanaryBytes = "must outlive every run";

// Every entry below dir, as paths relative to it.
std::vector<std::string> Below(MemoryHost& host, const std::string& dir, const std::string& prefix = "") {
  std::vector<std::string> names;
  for (const std::string& name : host.List(dir)) {
    const std::string relative = prefix + name;
    names.push_back(relative);
    if (host.KindOf(dir + "/" + name) == EntryKind::kDirectory) {
      std::vector<std::string> inner = Below(host, dir + "/" + name, relative + "/");
      names.insert(names.end(), inner.begin(), inner.end());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string FuzzArchive(FuzzBytes data) {
  std::unique_ptr<MemoryHost> memory = MakeMemoryHost();
  for (const char* dir : {"/fuzz/in", "/fuzz/out", "/fuzz/tmp", "/fuzz/xdg"}) memory->MakeDirectories(dir);
  const std::string archive(reinterpret_cast<const char*>(data.data()), data.size());
  memory->Put("/fuzz/in/PACKET.ARC", archive);
  memory->Put("/fuzz/CANARY", kCanaryBytes);

  ScopedTimeZone zone(kFiveHoursWest);
  FaultHost host(*memory);
  host.SetEnvironment("TMPDIR", "/fuzz/tmp");
  host.SetEnvironment("XDG_DATA_HOME", "/fuzz/xdg");
  host.SetEnvironment("HOME", std::nullopt);
  const std::vector<std::string> args = {"corvane", "convert", "/fuzz/in/PACKET.ARC", "-o", "/fuzz/out"};
  const int exit_code = RunConvertForm(host, args);

  std::string problems;
  auto problem = [&problems](const std::string& text) { problems += text + "\n"; };
  if (exit_code < 0 || exit_code > 254) problem("exit code " + std::to_string(exit_code));
  if (host.open_handles() != 0) problem("file handles left open");
  if (!memory->List("/fuzz/tmp").empty()) problem("working directory left behind");
  if (memory->Get("/fuzz/in/PACKET.ARC") != archive) problem("input archive changed");
  if (memory->Get("/fuzz/CANARY") != kCanaryBytes) problem("canary changed");
  const std::vector<std::string> expected = {"CANARY", "in", "in/PACKET.ARC", "out", "tmp", "xdg"};
  const std::vector<std::string> outputs = Below(*memory, "/fuzz/out");
  if (exit_code == 0) {
    if (outputs.size() != 1) problem("not one output archive");
  } else if (!outputs.empty()) {
    problem("output written by a failed run");
  }
  for (const std::string& name : Below(*memory, "/fuzz"))
    if (name.rfind("out/", 0) != 0 && name.rfind("xdg/", 0) != 0 &&
        std::find(expected.begin(), expected.end(), name) == expected.end())
      problem("written outside: " + name);
  return problems;
}

}  // namespace corvane::testing
