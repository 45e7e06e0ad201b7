// A run killed at each change it makes to the disk in turn (the fault host lets that change
// and every later one not happen, as a kill would), then run again: every reply is sent
// exactly once, no reply text is left that no reply set names, and neither a temporary nor
// a commit record is left. Each mode finds an earlier output of its names beside its inputs,
// so the keeps of the commit are among the changes.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "modes/bw_rep/run_blue_wave_to_rep.h"
#include "host/memory_host.h"
#include "modes/rep_bw/run_rep_to_blue_wave.h"
#include "files/commit_record.h"
#include "run/program_end.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/fault_host.h"
#include "testing/qwk_packet_reader.h"
#include "testing/reply_packet_writer.h"
#include "testing/run_program.h"
#include "testing/scoped_time_zone.h"
#include "testing/temp_dir.h"
#include "watched_run.h"

namespace corvane {
namespace {

using testing::TestDir;

constexpr std::size_t kUpiHeader = 55, kUpiRecord = 184, kUpiFileName = 148;

// The text files the .UPI (or a kept .UPI.N) of dir names.
std::vector<std::string> NamedTexts(const TestDir& dir) {
  std::vector<std::string> named;
  for (const std::string& name : dir.List()) {
    if (name.rfind("BBS.UPI", 0) != 0) continue;
    const std::string upi = dir.Read(name);
    for (std::size_t at = kUpiHeader; at + kUpiRecord <= upi.size(); at += kUpiRecord)
      named.push_back(upi.substr(at + kUpiFileName, 13).c_str());
  }
  return named;
}

// The first line of every reply, wherever it is: in a QWK reply packet (BBS.MSG, kept
// BBS.MSG.N) or in a text a reply set names. Sorted.
std::vector<std::string> Replies(const TestDir& dir) {
  std::vector<std::string> replies;
  for (const std::string& name : dir.List())
    if (name.rfind("BBS.MSG", 0) == 0)
      for (const testing::QwkMessageRead& message : testing::ReadQwkMessages(dir.Read(name)))
        replies.push_back(message.lines.at(0));
  for (const std::string& text : NamedTexts(dir)) {
    if (!dir.Exists(text)) {
      replies.push_back("missing " + text);
      continue;
    }
    const std::string bytes = dir.Read(text);
    replies.push_back(bytes.substr(0, bytes.find_first_of("\r\n")));
  }
  std::sort(replies.begin(), replies.end());
  return replies;
}

// Texts no reply set names, and the hidden files (temporaries, a commit record).
std::string Leftovers(const TestDir& dir) {
  const std::vector<std::string> named = NamedTexts(dir);
  std::string left;
  for (const std::string& name : dir.List()) {
    const bool text = name.rfind("BBS.", 0) != 0;
    if (name[0] == '.' || (text && std::find(named.begin(), named.end(), name) == named.end()))
      left += name + " ";
  }
  return left;
}

struct Mode {
  std::string name;
  std::function<ModeResult(Runtime&, const Locations&)> run;
  // Lays out the inputs and an earlier output of the mode's names.
  std::function<void(const TestDir&)> lay_out;
  // What must be there once the inputs are converted.
  std::function<void(const TestDir&)> check;
};

void KillAtEveryChange(const Mode& mode) {
  SCOPED_TRACE(mode.name);
  testing::ScopedTimeZone zone{testing::kFiveHoursWest};
  auto run = [&](testing::FaultRuntime& runtime, const Locations& locations) {
    runtime.host.SetNow(CalendarFields{2026, 1, 15, 10, 30, 0});
    try {
      mode.run(runtime.rt, locations);
      return kExitSuccess;
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
  };
  struct Disk {
    std::unique_ptr<MemoryHost> memory = MakeMemoryHost();
    testing::FaultRuntime first{*memory};
    const TestDir& dir = first.NewDir();
    Locations locations;
  };
  auto make_disk = [&] {
    auto disk = std::make_unique<Disk>();
    disk->locations.packet_dir = disk->dir.dir();
    disk->locations.reply_dir = disk->dir.dir();
    disk->locations.home_dir = disk->dir.dir();
    disk->locations.bbs_id = "BBS";
    disk->locations.inf_copy_path = disk->dir.file("BBS.INF");
    mode.lay_out(disk->dir);
    return disk;
  };

  std::unique_ptr<Disk> clean = make_disk();
  ASSERT_EQ(run(clean->first, clean->locations), kExitSuccess) << clean->first.console.output();
  mode.check(clean->dir);
  const std::vector<std::string> changes = clean->first.host.changes();
  ASSERT_FALSE(changes.empty());
  for (int change = 0; change < static_cast<int>(changes.size()); ++change) {
    SCOPED_TRACE("killed before change " + std::to_string(change) + " (" + changes[change] + ")");
    std::unique_ptr<Disk> disk = make_disk();
    disk->first.host.KillAtChange(change);
    run(disk->first, disk->locations);
    const bool committing = disk->dir.Exists(kCommitRecordName);
    testing::FaultRuntime again = disk->first.Sibling();
    const int exit_code = run(again, disk->locations);
    if (committing) {
      EXPECT_EQ(again.console.output().rfind("Finished the commit of an interrupted run in " +
                                                 disk->dir.dir() + "\r\n",
                                             0),
                0u)
          << again.console.output();
    } else {
      EXPECT_EQ(exit_code, kExitSuccess) << again.console.output();
    }
    mode.check(disk->dir);
  }
}

std::vector<testing::BlueWaveReply> ThreeReplies() {
  std::vector<testing::BlueWaveReply> replies(3);
  const char* words[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    replies[i].file_name = "1.00" + std::to_string(i + 1);
    replies[i].text = std::string(words[i]) + "\r";
  }
  return replies;
}

const std::vector<std::string> kEveryReply = {"earlier", "one", "three", "two"};

// REP-BW's inputs (a QWK reply packet) beside an earlier reply set it must keep.
void LayOutQwkReplies(const TestDir& dir) {
  testing::BlueWaveReply earlier;
  earlier.text = "earlier\r\n";
  testing::WriteUpiReplySet(dir, "BBS", {earlier});
  std::vector<testing::QwkReply> replies(3);
  replies[0].text = "one\xE3";
  replies[1].text = "two\xE3";
  replies[2].text = "three\xE3";
  dir.Write("BBS.MSG", testing::QwkReplyPacket("BBS", replies));
}

void CheckQwkRepliesConverted(const TestDir& dir) {
  EXPECT_FALSE(dir.Exists("BBS.MSG")) << "the packet is converted";
  EXPECT_EQ(Replies(dir), kEveryReply);
  EXPECT_EQ(Leftovers(dir), "");
}

// BW-REP's inputs (a reply set) beside an earlier QWK reply packet it must keep.
void LayOutBlueWaveReplies(const TestDir& dir) {
  testing::QwkReply earlier;
  earlier.text = "earlier\xE3";
  dir.Write("BBS.MSG", testing::QwkReplyPacket("BBS", {earlier}));
  testing::WriteUpiReplySet(dir, "BBS", ThreeReplies());
}

void CheckBlueWaveRepliesConverted(const TestDir& dir) {
  EXPECT_FALSE(dir.Exists("BBS.UPI")) << "the reply set is converted";
  EXPECT_FALSE(dir.Exists("BBS.UPL"));
  EXPECT_EQ(Replies(dir), kEveryReply);
  EXPECT_EQ(Leftovers(dir), "");
}

std::string InfOfOneArea() { return testing::InfFile("JOHN SMITH", "", {{"1", "LOCAL"}}); }

TEST(InterruptedCommit, RepToBlueWave) {
  KillAtEveryChange({"REP-BW", RunRepToBlueWave,
                     [](const TestDir& dir) {
                       dir.Write("BBS.INF", InfOfOneArea());
                       LayOutQwkReplies(dir);
                     },
                     CheckQwkRepliesConverted});
}

TEST(InterruptedCommit, BlueWaveToRep) {
  KillAtEveryChange({"BW-REP", RunBlueWaveToRep,
                     [](const TestDir& dir) {
                       dir.Write("BBS.INF", InfOfOneArea());
                       LayOutBlueWaveReplies(dir);
                     },
                     CheckBlueWaveRepliesConverted});
}

testing::BlueWavePacket TwoAreas() {
  testing::BlueWavePacket packet;
  packet.bbs_id = "BBS";
  for (const char* number : {"1", "2"}) {
    testing::BlueWaveArea area;
    area.number = number;
    area.messages.resize(2);
    area.messages[0].text = std::string("first in ") + number;
    area.messages[1].text = std::string("second in ") + number;
    packet.areas.push_back(area);
  }
  return packet;
}

// The QWK files of a directory; CONTROL.DAT carries the time of its run, so only its
// size counts. Every Blue Wave input but the .INF is gone, and no hidden file is left.
std::map<std::string, std::string> ConvertedQwk(const TestDir& dir) {
  std::map<std::string, std::string> qwk;
  for (const std::string& name : dir.List()) {
    EXPECT_NE(name[0], '.') << name;
    if (name.rfind("BBS.", 0) == 0 && name != "BBS.INF") ADD_FAILURE() << name << " is left";
    if (name == "CONTROL.DAT") qwk[name] = std::to_string(dir.Read(name).size());
    if (name == "MESSAGES.DAT" || name.find(".NDX") != std::string::npos) qwk[name] = dir.Read(name);
  }
  return qwk;
}

TEST(InterruptedCommit, BlueWaveToQwk) {
  const testing::BlueWavePacket packet = TwoAreas();
  std::map<std::string, std::string> complete;  // of the run not killed, which comes first
  KillAtEveryChange({"BW-QWK", RunBlueWaveToQwk,
                     [&](const TestDir& dir) {
                       testing::WriteBlueWavePacket(packet, dir);
                       dir.Write("MESSAGES.DAT", "an earlier packet");
                     },
                     [&](const TestDir& dir) {
                       if (complete.empty()) complete = ConvertedQwk(dir);
                       EXPECT_EQ(ConvertedQwk(dir), complete);
                     }});
}

// SIGTERM, SIGHUP or Ctrl-C that comes once the commit record is in place (the child is
// stopped at its next file-changing call then) does not stop the commit: the run finishes
// it and ends as a success.
TEST(InterruptedCommit, ASignalAfterTheRecordEndsNothing) {
  struct Case {
    std::string mode;
    std::function<void(const TestDir& reply)> lay_out;
    std::function<void(const TestDir& reply)> check;
    int signal;
  };
  const Case cases[] = {
      {"REP-BW", LayOutQwkReplies, CheckQwkRepliesConverted, SIGTERM},
      {"BW-REP", LayOutBlueWaveReplies, CheckBlueWaveRepliesConverted, SIGHUP},
      {"BW-REP", LayOutBlueWaveReplies, CheckBlueWaveRepliesConverted, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + strsignal(c.signal));
    testing::TempDir bin, packet, reply;
    std::filesystem::create_symlink(testing::CorvaneBinary(), bin.file("corvane"));
    bin.Write("corvane.CFG", packet.dir() + "\r\n" + reply.dir() + "\r\n");
    packet.Write("BBS.INF", InfOfOneArea());
    c.lay_out(reply);
    testing::WatchedStart start;
    start.path = bin.file("corvane");
    start.arguments = {start.path, "BBS", c.mode};
    start.directory = bin.dir();
    start.signal = c.signal;
    start.kill_when = [&] { return reply.Exists(kCommitRecordName); };
    const testing::WatchedRun run = testing::RunWatched(start);
    ASSERT_TRUE(run.killed) << "no commit record was seen";
    EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
    c.check(reply);
  }
}

// The same through the built program, killed (SIGKILL) at one of its file-changing system
// calls chosen at random (the child is stopped at each, so the kill lands there on any
// machine), then run again.
TEST(InterruptedCommit, KilledAtRandomThroughTheProgram) {
  struct Case {
    std::string mode;
    std::function<void(const TestDir& packet, const TestDir& reply)> lay_out;
    std::function<void(const TestDir& packet, const TestDir& reply)> check;
  };
  const testing::BlueWavePacket packet = TwoAreas();
  std::map<std::string, std::string> complete;
  const Case cases[] = {
      {"REP-BW", [](const TestDir&, const TestDir& reply) { LayOutQwkReplies(reply); },
       [](const TestDir&, const TestDir& reply) { CheckQwkRepliesConverted(reply); }},
      {"BW-REP", [](const TestDir&, const TestDir& reply) { LayOutBlueWaveReplies(reply); },
       [](const TestDir&, const TestDir& reply) { CheckBlueWaveRepliesConverted(reply); }},
      {"BW-QWK",
       [&](const TestDir& dir, const TestDir&) {
         testing::WriteBlueWavePacket(packet, dir);
         dir.Write("MESSAGES.DAT", "an earlier packet");
       },
       [&](const TestDir& dir, const TestDir&) {
         if (complete.empty()) complete = ConvertedQwk(dir);
         EXPECT_EQ(ConvertedQwk(dir), complete);
       }},
  };
  constexpr int kKillsPerMode = 30;
  std::mt19937 random(20270105);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    int calls = 0;  // the file-changing system calls of a whole run
    auto run = [&](std::function<bool()> kill_when) {
      auto dirs = std::make_unique<std::array<testing::TempDir, 3>>();  // program, packet, reply
      const TestDir& bin = (*dirs)[0];
      const TestDir& packet_dir = (*dirs)[1];
      const TestDir& reply = (*dirs)[2];
      std::filesystem::create_symlink(testing::CorvaneBinary(), bin.file("corvane"));
      bin.Write("corvane.CFG", packet_dir.dir() + "\r\n" + reply.dir() + "\r\n");
      packet_dir.Write("BBS.INF", InfOfOneArea());
      c.lay_out(packet_dir, reply);
      testing::WatchedStart start;
      start.path = bin.file("corvane");
      start.arguments = {start.path, "BBS", c.mode};
      start.directory = bin.dir();
      start.kill_when = std::move(kill_when);
      const testing::WatchedRun first = testing::RunWatched(start);
      EXPECT_FALSE(first.hung);
      return std::make_pair(std::move(dirs), first);
    };
    {
      auto [dirs, clean] = run([&] { return ++calls, false; });
      ASSERT_EQ(clean.exit_code, 0) << clean.standard_output;
      c.check((*dirs)[1], (*dirs)[2]);
    }
    for (int kill = 0; kill < kKillsPerMode; ++kill) {
      const int target = 1 + static_cast<int>(random() % static_cast<unsigned>(calls));
      SCOPED_TRACE("killed at file-changing call " + std::to_string(target) + " of " +
                   std::to_string(calls));
      int seen = 0;
      auto [dirs, killed] = run([&] { return ++seen >= target; });
      testing::WatchedStart again;
      again.path = (*dirs)[0].file("corvane");
      again.arguments = {again.path, "BBS", c.mode};
      again.directory = (*dirs)[0].dir();
      const testing::WatchedRun rerun = testing::RunWatched(again);
      EXPECT_FALSE(rerun.hung);
      c.check((*dirs)[1], (*dirs)[2]);
    }
  }
}

}  // namespace
}  // namespace corvane
