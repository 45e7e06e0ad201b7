// The built program, run as a user would, on a generated packet of each run mode, made to
// fail at each stage in turn (an output on a full disk is tested in-process with the fault
// host: outputs now replace a link to /dev/full instead of writing through it), a file
// size limit that stops a
// write part way, an output that cannot be created (a directory in its place: CI runs as
// root, so permissions prove nothing), a missing or cut input, and the process killed at
// points spread over the run. A failed run exits non-zero with its message and leaves
// every input as it was; a killed run leaves either every input as it was or the complete
// output, and a rerun then succeeds. Each case prints one row of the fault table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <thread>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "packetgen/blue_wave_packet.h"
#include "files/commit_record.h"
#include "packetgen/reply_sets.h"
#include "testing/held_lock.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "testing/whole_file.h"
#include "watched_run.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;  // path below the run's root -> bytes

constexpr const char* kBbsId = "ROBUST";

// The regular files below root/sub (not following links), by path below root.
Tree ReadTree(const fs::path& root, const std::string& sub) {
  Tree tree;
  for (const auto& entry : fs::directory_iterator(root / sub))
    if (fs::is_regular_file(fs::symlink_status(entry.path())))
      tree[fs::relative(entry.path(), root).string()] = testing::ReadWholeFile(entry.path());
  return tree;
}

// The names of hidden entries (a run's temporaries) below root/sub.
std::string HiddenEntries(const fs::path& root, const std::string& sub) {
  std::string hidden;
  for (const auto& entry : fs::directory_iterator(root / sub))
    if (entry.path().filename().string().front() == '.')
      hidden += sub + "/" + entry.path().filename().string() + "; ";
  return hidden;
}

// The size of the temporary a run writes for name (below root), -1 while there is none.
std::int64_t TemporarySize(const fs::path& root, const std::string& name) {
  const fs::path path = root / name;
  const std::string prefix = "." + path.filename().string() + ".corvane-tmp-";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
    if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
    const auto size = fs::file_size(entry.path(), error);
    if (!error) return static_cast<std::int64_t>(size);
  }
  return -1;
}

std::int64_t SizeOf(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

// One run's directories: bin/ (a link to the program and its configuration), packet/
// and reply/, holding a copy of the mode's inputs.
class Workspace {
 public:
  explicit Workspace(const Tree& inputs) {
    for (const char* dir : {"bin", "packet", "reply"}) fs::create_directory(root_.path() / dir);
    fs::create_symlink(testing::CorvaneBinary(), Path("bin/corvane"));
    testing::WriteWholeFile(Path("bin/corvane.CFG"), Dir("packet") + "\r\n" + Dir("reply") + "\r\n");
    for (const auto& [name, bytes] : inputs) testing::WriteWholeFile(Path(name), bytes);
  }

  fs::path Path(const std::string& name) const { return root_.path() / name; }
  // A directory as the program names it: the configuration line with its separator.
  std::string Dir(const std::string& name) const { return Path(name).string(); }
  std::string File(const std::string& name) const { return Path(name).string(); }
  // A text with the run's root left out of its paths, for the table.
  std::string Shown(std::string text) const {
    const std::string root = root_.path().string() + "/";
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root))
      text.erase(at, root.size());
    return text;
  }

  testing::WatchedRun Run(const std::string& mode, std::optional<rlim_t> file_size_limit = {},
                          std::function<bool()> kill_when = {}, int signal = SIGKILL) const {
    testing::WatchedStart start;
    start.path = File("bin/corvane");
    start.arguments = {start.path, kBbsId, mode};
    start.directory = root_.path().string();
    start.file_size_limit = file_size_limit;
    start.kill_when = std::move(kill_when);
    start.signal = signal;
    // A store of the workspace's own: the .INF one case's run keeps is not another's.
    start.environment = {"XDG_DATA_HOME=" + store_.path().string()};
    return testing::RunWatched(start);
  }

  // Hidden entries left in the packet and reply directories and beside the configuration
  // (the .INF copy's): "" when there are none.
  std::string Leftovers() const {
    return HiddenEntries(root_.path(), "packet") + HiddenEntries(root_.path(), "reply") +
           HiddenEntries(root_.path(), "bin");
  }

  // What became of the inputs: "" when every one is there with its bytes.
  std::string InputChanges(const Tree& inputs) const {
    std::string changes;
    for (const auto& [name, bytes] : inputs) {
      if (!fs::is_regular_file(fs::symlink_status(Path(name)))) {
        changes += name + " gone; ";
      } else if (testing::ReadWholeFile(Path(name)) != bytes) {
        changes += name + " changed; ";
      }
    }
    return changes;
  }

 private:
  testing::TempDir root_;
  testing::TempDir store_;
};

// A mode's generated inputs and the outputs of a clean run of them.
struct ModeData {
  std::string mode;
  std::string output_dir;  // where the outputs appear
  Tree inputs;
  Tree outputs;
  std::vector<std::string> dated;  // outputs that carry the time of the run: sizes compared
  // A rerun after a kill gives the clean run's outputs.
  bool rerun_reproduces = true;
};

// "" when the output directory holds the complete outputs of the clean run.
std::string OutputDifferences(const Workspace& work, const ModeData& data) {
  std::string differences;
  for (const auto& [name, bytes] : data.outputs) {
    const bool dated = std::find(data.dated.begin(), data.dated.end(), name) != data.dated.end();
    if (!fs::exists(work.Path(name))) {
      differences += name + " missing; ";
    } else if (dated ? SizeOf(work.Path(name)) != static_cast<std::int64_t>(bytes.size())
                     : testing::ReadRegularFile(work.Path(name)) != bytes) {
      differences += name + " differs; ";
    }
  }
  return differences;
}

ModeData Prepare(const std::string& mode, const std::string& output_dir,
                 const std::function<void(const std::string& dir)>& generate,
                 std::vector<std::string> dated = {}) {
  ModeData data{mode, output_dir, {}, {}, std::move(dated), true};
  testing::TempDir made;
  generate(made.dir());
  for (const auto& [name, bytes] : ReadTree(made.path(), "")) {
    // The packet information file lives beside the packet; everything else of a reply set
    // in the reply directory.
    const bool packet_side = mode == "BW-QWK" || name == std::string(kBbsId) + ".INF";
    data.inputs[(packet_side ? "packet/" : "reply/") + name] = bytes;
  }
  Workspace clean(data.inputs);
  const testing::WatchedRun run = clean.Run(mode);
  if (run.exit_code != 0) throw std::runtime_error(mode + " clean run: " + run.standard_output);
  for (const auto& [name, bytes] : ReadTree(clean.Path(""), output_dir))
    if (!data.inputs.count(name)) data.outputs[name] = bytes;
  return data;
}

const ModeData& BlueWaveData() {
  static const ModeData data = Prepare(
      "BW-QWK", "packet",
      [](const std::string& dir) {
        packetgen::BlueWaveOptions options;
        options.size = 3 << 20;
        options.conferences = 8;
        options.bbs_id = kBbsId;
        options.dir = dir;
        packetgen::WriteBlueWavePacket(options);
      },
      {"packet/CONTROL.DAT"});
  return data;
}

const ModeData& RepData() {
  static const ModeData data = Prepare("REP-BW", "reply", [](const std::string& dir) {
    packetgen::ReplyOptions options;
    options.replies = 1500;
    options.conferences = 8;
    options.bbs_id = kBbsId;
    options.dir = dir;
    packetgen::WriteQwkReplyPacket(options);
  }, {"reply/" + std::string(kBbsId) + ".UPI"});
  return data;
}

const ModeData& UpiData() {
  static const ModeData data = Prepare("BW-REP", "reply", [](const std::string& dir) {
    packetgen::ReplyOptions options;
    options.replies = 1500;
    options.conferences = 8;
    options.bbs_id = kBbsId;
    options.dir = dir;
    packetgen::WriteUpiReplySet(options);
  });
  return data;
}

struct FaultCase {
  std::string fault;
  std::function<void(const Workspace&)> inject;
  std::optional<rlim_t> file_size_limit;
  // The line the run must write (none: it must write nothing), and its exit code.
  std::function<std::string(const Workspace&)> message;
  int exit_code = 1;
};

// One row of the fault table: mode | fault | outcome | message | inputs.
void PrintRow(const std::string& mode, const std::string& fault, const std::string& outcome,
              const std::string& message, const std::string& inputs) {
  std::cout << "FAULT-TABLE | " << mode << " | " << fault << " | " << outcome << " | "
            << message << " | " << inputs << " |\n";
}

std::string FirstLineWith(const std::string& output, const std::string& text) {
  const std::size_t at = output.find(text);
  if (at == std::string::npos) return "";
  const std::size_t start = output.rfind('\n', at);
  const std::size_t begin = start == std::string::npos ? 0 : start + 1;
  std::string line = output.substr(begin, output.find_first_of("\r\n", at) - begin);
  return line;
}

// The message ends a line of the output (a failure during the listing follows the open
// listing line, as on the screen).
bool WritesLine(const std::string& output, const std::string& message) {
  for (std::size_t at = output.find(message); at != std::string::npos;
       at = output.find(message, at + 1)) {
    const std::size_t end = at + message.size();
    if (end < output.size() && (output[end] == '\r' || output[end] == '\n')) return true;
  }
  return false;
}

void RunFaultCases(const ModeData& data, const std::vector<FaultCase>& cases) {
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(data.mode + ": " + c.fault);
    Workspace work(data.inputs);
    if (c.inject) c.inject(work);
    Tree inputs;  // what is still there to be kept once the fault is in place
    for (const auto& [name, bytes] : data.inputs)
      if (fs::is_regular_file(fs::symlink_status(work.Path(name))))
        inputs[name] = testing::ReadWholeFile(work.Path(name));
    // Earlier files of the outputs' names, which a failed run must leave as they are.
    for (const auto& [name, bytes] : data.outputs) {
      if (fs::exists(fs::symlink_status(work.Path(name)))) continue;
      testing::WriteWholeFile(work.Path(name), "earlier " + name);
      inputs[name] = "earlier " + name;
    }
    const testing::WatchedRun run = work.Run(data.mode, c.file_size_limit);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_output << run.standard_error;
    const std::string message = c.message ? c.message(work) : "";
    if (message.empty()) {
      EXPECT_EQ(run.standard_output, "") << "a silent end wrote something";
    } else {
      EXPECT_TRUE(WritesLine(run.standard_output, message))
          << "expected [" << message << "] in:\n" << run.standard_output;
    }
    const std::string changes = work.InputChanges(inputs);
    EXPECT_EQ(changes, "");
    EXPECT_EQ(work.Leftovers(), "") << "a failed run removes its temporaries";
    PrintRow(data.mode, c.fault,
             "exit " + std::to_string(run.exit_code) +
                 (run.standard_error.empty() ? "" : " (" + FirstLineWith(run.standard_error, "Runtime error") + ")"),
             message.empty() ? "(none)"
             : WritesLine(run.standard_output, message) ? work.Shown(message)
                                                         : "NOT WRITTEN: " + message,
             changes.empty() ? "intact" : changes);
  }
}

struct KillPoint {
  std::string point;
  std::function<bool(const Workspace&)> reached;
};

void RunKillPoints(const ModeData& data, const std::vector<KillPoint>& points) {
  int killed = 0;
  for (const KillPoint& p : points) {
    SCOPED_TRACE(data.mode + ": killed when " + p.point);
    Workspace work(data.inputs);
    const testing::WatchedRun run = work.Run(data.mode, {}, [&] { return p.reached(work); });
    ASSERT_FALSE(run.hung);
    const std::string changes = work.InputChanges(data.inputs);
    std::string outcome;
    if (!run.killed) {
      // It finished before the kill could land: then it must have finished well.
      EXPECT_EQ(run.exit_code, 0) << run.standard_output;
      EXPECT_EQ(OutputDifferences(work, data), "");
      outcome = "finished first (exit " + std::to_string(run.exit_code) + ")";
    } else {
      ++killed;
      outcome = "killed";
      if (!changes.empty()) {
        // Inputs go only once the outputs are complete on the disk.
        EXPECT_EQ(OutputDifferences(work, data), "") << "inputs: " << changes;
      } else {
        // Everything is still there, so a second run converts it all; or the killed run's
        // commit record was on the disk, and the rerun finishes that commit first (and then
        // finds its inputs consumed).
        const bool committing =
            fs::exists(work.Path(data.output_dir + "/" + std::string(kCommitRecordName)));
        const testing::WatchedRun rerun = work.Run(data.mode);
        if (committing) {
          EXPECT_TRUE(WritesLine(rerun.standard_output, "Finished the commit of an interrupted run in " +
                                                            work.Dir(data.output_dir) + "/"))
              << rerun.standard_output;
          EXPECT_EQ(OutputDifferences(work, data), "");
        } else {
          EXPECT_EQ(rerun.exit_code, 0) << rerun.standard_output;
          if (data.rerun_reproduces) {
            EXPECT_EQ(OutputDifferences(work, data), "");
          }
        }
        EXPECT_EQ(work.Leftovers(), "") << "the rerun removes the killed run's temporaries";
        outcome += std::string(committing ? ", rerun finished its commit" : "") + ", rerun exit " +
                   std::to_string(rerun.exit_code);
      }
    }
    PrintRow(data.mode, "SIGKILL when " + p.point, outcome, "-",
             changes.empty() ? "intact" : "consumed: outputs complete");
  }
  // The kill lands at the system call where the point is reached, so every point lies
  // inside the run on any machine.
  EXPECT_EQ(killed, static_cast<int>(points.size()));
}

// The reply text files of a reply set, sorted.
std::vector<std::string> ReplyTexts(const ModeData& data) {
  std::vector<std::string> texts;
  for (const auto& [name, bytes] : data.inputs)
    if (name.rfind("reply/", 0) == 0 && name.find(kBbsId) == std::string::npos)
      texts.push_back(name);
  return texts;
}

std::string Input(const ModeData& data, const std::string& name) {
  return data.inputs.at(name);
}

void Cut(const Workspace& work, const std::string& name, std::size_t size) {
  fs::resize_file(work.Path(name), size);
}

std::function<void(const Workspace&)> DirectoryAt(const std::string& name) {
  return [name](const Workspace& work) { fs::create_directory(work.Path(name)); };
}
std::function<void(const Workspace&)> Remove(const std::string& name) {
  return [name](const Workspace& work) { fs::remove(work.Path(name)); };
}
std::function<std::string(const Workspace&)> Says(std::string text) {
  return [text](const Workspace&) { return text; };
}
std::function<std::string(const Workspace&)> SaysPath(std::string before, std::string name,
                                                      std::string after = "") {
  return [=](const Workspace& work) { return before + work.File(name) + after; };
}

const std::string kId = kBbsId;

TEST(FaultInjection, BlueWaveToQwk) {
  const ModeData& data = BlueWaveData();
  const std::string fti = "packet/" + kId + ".FTI";
  const std::string dat = "packet/" + kId + ".DAT";
  const std::string mix = "packet/" + kId + ".MIX";
  const std::string inf = "packet/" + kId + ".INF";
  const auto messages_write = SaysPath("", "packet/MESSAGES.DAT", " write error! (disk full?)");
  RunFaultCases(data, {
      {"file size limit 1 MB (MESSAGES.DAT cut)", {}, 1 << 20, messages_write},
      {"file size limit 2.5 MB (MESSAGES.DAT cut late)", {}, 5 << 19, messages_write},
      {"MESSAGES.DAT cannot be created", DirectoryAt("packet/MESSAGES.DAT"), {},
       Says("MESSAGES.DAT create error!")},
      {"CONTROL.DAT cannot be created", DirectoryAt("packet/CONTROL.DAT"), {},
       Says("CONTROL.DAT create error!")},
      {".FTI missing", Remove(fti), {}, SaysPath("", fti, " open error!")},
      {".DAT missing", Remove(dat), {}, Says(kId + ".DAT open error!")},
      {".MIX missing", Remove(mix), {}, Says(kId + ".MIX open error!")},
      {".INF missing", Remove(inf), {}, {}},
      {".DAT cut in half",
       [&](const Workspace& work) { Cut(work, dat, Input(data, dat).size() / 2); }, {},
       Says("BlueWave .DAT Read Error!")},
      {".INF cut inside its header", [&](const Workspace& work) { Cut(work, inf, 1000); }, {},
       SaysPath("", inf, " header read error!")},
  });
}

TEST(FaultInjection, BlueWaveToQwkCutRecordFiles) {
  // A cut .FTI or .MIX ends at the failing record read with the run-time failure end.
  const ModeData& data = BlueWaveData();
  for (const std::string& name : {"packet/" + kId + ".FTI", "packet/" + kId + ".MIX"}) {
    SCOPED_TRACE(name);
    Workspace work(data.inputs);
    Cut(work, name, Input(data, name).size() / 2 + 5);
    Tree inputs = data.inputs;
    inputs[name] = Input(data, name).substr(0, Input(data, name).size() / 2 + 5);
    const testing::WatchedRun run = work.Run(data.mode);
    EXPECT_GT(run.exit_code, 1) << run.standard_output;
    EXPECT_EQ(run.standard_error.rfind("Runtime error ", 0), 0u) << run.standard_error;
    const std::string changes = work.InputChanges(inputs);
    EXPECT_EQ(changes, "");
    PrintRow(data.mode, name.substr(7) + " cut inside a record",
             "exit " + std::to_string(run.exit_code), FirstLineWith(run.standard_error, "Runtime"),
             changes.empty() ? "intact" : changes);
  }
}

TEST(FaultInjection, BlueWaveToQwkKilled) {
  const ModeData& data = BlueWaveData();
  const auto size = static_cast<std::int64_t>(data.outputs.at("packet/MESSAGES.DAT").size());
  auto messages_at = [size](int tenths) {
    return [size, tenths](const Workspace& work) {
      return TemporarySize(work.Path(""), "packet/MESSAGES.DAT") >= size * tenths / 10;
    };
  };
  auto begun = [](std::string name) {
    return [name](const Workspace& work) { return TemporarySize(work.Path(""), name) >= 0; };
  };
  RunKillPoints(data, {
      {"the .INF copy is begun", begun("bin/" + kId + ".INF")},
      {"MESSAGES.DAT is begun", begun("packet/MESSAGES.DAT")},
      {"MESSAGES.DAT holds a tenth", messages_at(1)},
      {"MESSAGES.DAT holds half", messages_at(5)},
      {"MESSAGES.DAT holds nine tenths", messages_at(9)},
      {"CONTROL.DAT is begun", begun("packet/CONTROL.DAT")},
      {"the first index is begun", begun("packet/001.NDX")},
      {"PERSONAL.NDX is begun", begun("packet/PERSONAL.NDX")},
      {"MESSAGES.DAT is in place",
       [](const Workspace& work) { return fs::exists(work.Path("packet/MESSAGES.DAT")); }},
      {"the .FTI is deleted",
       [](const Workspace& work) { return !fs::exists(work.Path("packet/" + kId + ".FTI")); }},
  });
}

TEST(FaultInjection, RepToBlueWave) {
  const ModeData& data = RepData();
  const std::string msg = "reply/" + kId + ".MSG";
  const std::string inf = "packet/" + kId + ".INF";
  RunFaultCases(data, {
      {"file size limit 20000 bytes (.UPL cut)", {}, 20000,
       Says("BlueWave message .UPL header write error!")},
      {".UPI cannot be created", DirectoryAt("reply/" + kId + ".UPI"), {},
       Says("Unable to create BlueWave mail reply information file!")},
      {".UPL cannot be created", DirectoryAt("reply/" + kId + ".UPL"), {},
       Says("Unable to create BlueWave mail upload information file!")},
      {".MSG missing", Remove(msg), {}, Says("No replies found!")},
      {".INF missing", Remove(inf), {}, {}},
      {".MSG cut inside the last text",
       [&](const Workspace& work) { Cut(work, msg, Input(data, msg).size() - 64); }, {},
       Says("Message size mismatch!")},
      {".MSG cut inside a header",
       [&](const Workspace& work) { Cut(work, msg, 128 + 100); }, {},
       Says("Error reading reply file message header!")},
      {".INF cut to 100 bytes", [&](const Workspace& work) { Cut(work, inf, 100); }, {},
       Says("Error reading BlueWave packet information file!")},
  });
}

TEST(FaultInjection, RepToBlueWaveKilled) {
  const ModeData& data = RepData();
  const std::string upl = "reply/" + kId + ".UPL";
  const auto size = static_cast<std::int64_t>(data.outputs.at(upl).size());
  auto upl_at = [size, upl](int tenths) {
    return [=](const Workspace& work) {
      return TemporarySize(work.Path(""), upl) >= size * tenths / 10;
    };
  };
  RunKillPoints(data, {
      {"the first reply text is begun",
       [](const Workspace& work) { return TemporarySize(work.Path(""), "reply/1.001") >= 0; }},
      {"the .UPL holds a tenth", upl_at(1)},
      {"the .UPL holds half", upl_at(5)},
      {"the .UPL holds nine tenths", upl_at(9)},
      {"the .UPL is complete", upl_at(10)},
      {"the .MSG is deleted", [](const Workspace& work) {
         return !fs::exists(work.Path("reply/" + kId + ".MSG"));
       }},
  });
}

TEST(FaultInjection, BlueWaveToRep) {
  const ModeData& data = UpiData();
  const std::string msg = "reply/" + kId + ".MSG";
  const std::string second_text = ReplyTexts(data).at(1);
  RunFaultCases(data, {
      {"file size limit 60000 bytes (.MSG cut)", {}, 60000,
       SaysPath("Unable to write reply to file: ", msg)},
      {".MSG cannot be created", DirectoryAt(msg), {}, SaysPath("Unable to open file: ", msg)},
      {"a reply text missing", Remove(second_text), {},
       SaysPath("Unable to open file: ", second_text)},
      {"a reply text empty", [&](const Workspace& work) { Cut(work, second_text, 0); }, {},
       SaysPath("Read error on: ", second_text)},
      {".UPI and .UPL missing",
       [](const Workspace& work) {
         fs::remove(work.Path("reply/" + kId + ".UPI"));
         fs::remove(work.Path("reply/" + kId + ".UPL"));
       },
       {}, Says("Unable to read BlueWave mail reply information file!")},
      {".INF missing", Remove("packet/" + kId + ".INF"), {}, {}},
      {".UPI cut inside record 4",
       [](const Workspace& work) { Cut(work, "reply/" + kId + ".UPI", 55 + 3 * 184 + 100); },
       {}, Says("BlueWave mail reply information file is cut short!")},
  });
}

TEST(FaultInjection, BlueWaveToRepKilled) {
  const ModeData& data = UpiData();
  const std::string msg = "reply/" + kId + ".MSG";
  const auto size = static_cast<std::int64_t>(data.outputs.at(msg).size());
  auto msg_at = [size, msg](int tenths) {
    return [=](const Workspace& work) {
      return TemporarySize(work.Path(""), msg) >= size * tenths / 10;
    };
  };
  RunKillPoints(data, {
      {"the .MSG is begun", [msg](const Workspace& work) { return TemporarySize(work.Path(""), msg) >= 0; }},
      {"the .MSG holds a tenth", msg_at(1)},
      {"the .MSG holds half", msg_at(5)},
      {"the .MSG holds nine tenths", msg_at(9)},
      {"the .MSG is complete", msg_at(10)},
      {"the .UPI is deleted",
       [](const Workspace& work) { return !fs::exists(work.Path("reply/" + kId + ".UPI")); }},
      {"a reply text is deleted",
       [text = ReplyTexts(data).front()](const Workspace& work) {
         return !fs::exists(work.Path(text));
       }},
  });
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(FaultInjection, SignalsEndALongReplyRunAndChangeNothing) {
  struct SignalCase {
    const ModeData& data;
    std::string output;  // whose temporary is watched
    int signal;
    int exit_code;
  };
  const SignalCase cases[] = {
      {RepData(), "reply/" + kId + ".UPL", SIGTERM, 143},
      {UpiData(), "reply/" + kId + ".MSG", SIGTERM, 143},
      {RepData(), "reply/" + kId + ".UPL", SIGHUP, 129},
      {UpiData(), "reply/" + kId + ".MSG", SIGINT, 255},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.data.mode + " " + strsignal(c.signal));
    Workspace work(c.data.inputs);
    const auto size = static_cast<std::int64_t>(c.data.outputs.at(c.output).size());
    const testing::WatchedRun run = work.Run(c.data.mode, {}, [&] {
      return TemporarySize(work.Path(""), c.output) >= size / 2;
    }, c.signal);
    ASSERT_TRUE(run.killed) << "the run ended before the signal";
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_output;
    EXPECT_EQ(work.InputChanges(c.data.inputs), "");
    EXPECT_EQ(work.Leftovers(), "");
    EXPECT_FALSE(fs::exists(work.Path(c.output)));
    PrintRow(c.data.mode, std::string(strsignal(c.signal)) + " when half written",
             "exit " + std::to_string(run.exit_code), "-", "intact, no output");
  }
}

TEST(FaultInjection, ASecondRunWaitsForTheDirectoryThenGivesUp) {
  const ModeData& data = RepData();
  Workspace work(data.inputs);
  std::optional<testing::HeldLock> lock(std::in_place, work.Path("reply").string());
  ASSERT_EQ(lock->result(), kDosOk);  // another run holds it
  const testing::WatchedRun run = work.Run(data.mode);
  lock.reset();
  EXPECT_EQ(run.exit_code, 1);
  const std::string message = "Another run is converting in " + work.Dir("reply") + "/ - try again later!";
  EXPECT_TRUE(WritesLine(run.standard_output, message)) << run.standard_output;
  EXPECT_EQ(work.InputChanges(data.inputs), "");
  EXPECT_EQ(ReadTree(work.Path(""), "reply").size(), data.inputs.size() - 1) << "nothing new";
  PrintRow(data.mode, "ReplyDir locked by another run", "exit 1", work.Shown(message), "intact");
}

// Replies of a reply directory, wherever they are: QWK packets (.MSG and kept .MSG.N) and
// reply information files (.UPI, .UPI.N).
int RepliesIn(const Workspace& work) {
  int replies = 0;
  for (const auto& [name, bytes] : ReadTree(work.Path(""), "reply")) {
    if (name.find(".MSG") != std::string::npos) {
      for (std::size_t at = 128; at + 128 <= bytes.size();) {
        const int blocks = std::atoi(bytes.substr(at + 116, 6).c_str());
        if (blocks < 1) break;
        ++replies;
        at += static_cast<std::size_t>(blocks) * 128;
      }
    } else if (name.find(".UPI") != std::string::npos) {
      replies += static_cast<int>((bytes.size() - 55) / 184);
    }
  }
  return replies;
}

TEST(FaultInjection, TwoRunsAtOnceLoseNoReply) {
  // REP-BW beside REP-BW (one packet, converted once) and REP-BW beside BW-REP (a packet and
  // a reply set in one directory: each converts the other's result or the earlier set is
  // kept), started together; either order, or a refusal, must keep every reply.
  struct Pair {
    std::string first, second;
  };
  for (const Pair& pair : {Pair{"REP-BW", "REP-BW"}, Pair{"REP-BW", "BW-REP"}}) {
    SCOPED_TRACE(pair.first + " + " + pair.second);
    Tree inputs = RepData().inputs;
    if (pair.second == "BW-REP")
      for (const auto& [name, bytes] : UpiData().inputs) inputs.emplace(name, bytes);
    Workspace work(inputs);
    const int before = RepliesIn(work);
    testing::WatchedRun runs[2];
    std::thread other([&] { runs[1] = work.Run(pair.second); });
    runs[0] = work.Run(pair.first);
    other.join();
    for (const testing::WatchedRun& run : runs) {
      EXPECT_FALSE(run.hung);
      EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.standard_output;
    }
    EXPECT_EQ(RepliesIn(work), before) << runs[0].standard_output << runs[1].standard_output;
    EXPECT_EQ(work.Leftovers(), "");
    // Every .UPI record names its own text, and the text is there.
    std::set<std::string> named;
    for (const auto& [name, bytes] : ReadTree(work.Path(""), "reply")) {
      if (name.find(".UPI") == std::string::npos) continue;
      for (std::size_t at = 55; at + 184 <= bytes.size(); at += 184) {
        const std::string text = bytes.substr(at + 148, 13).c_str();
        EXPECT_TRUE(named.insert(text).second) << "two records name " << text;
        EXPECT_TRUE(fs::exists(work.Path("reply/" + text))) << text;
      }
    }
    PrintRow(pair.first + " + " + pair.second, "started together",
             "exits " + std::to_string(runs[0].exit_code) + ", " + std::to_string(runs[1].exit_code),
             "-", "every reply kept once");
  }
}

}  // namespace
}  // namespace corvane
