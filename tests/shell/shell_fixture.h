// In-process runs of the whole program: the real host on temporary directories, with the
// program "installed" in one of them, no pauses, captured standard streams, a console that
// records the screen calls, and the mode table with entries that record which one was entered.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "console/program_console.h"
#include "shell/run_corvane.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace corvane::testing {

// Everything written, and the screen calls in order with the other events of the run.
class ScreenRecorder final : public ProgramConsole {
 public:
  explicit ScreenRecorder(std::vector<std::string>& events) : events_(events) {}
  void Write(std::string_view text) override { output_.append(text); }
  int ReadKey() override {
    ++keys_read_;
    events_.push_back("key");
    return -1;
  }
  void WriteAt(int, int, std::string_view text) override { output_.append(text); }
  void DrawMainScreen() override { events_.push_back("draw"); }
  void RestoreMainScreen(bool failed) override {
    events_.push_back(failed ? "restore failed" : "restore");
  }

  const std::string& output() const { return output_; }
  int keys_read() const { return keys_read_; }

 private:
  std::vector<std::string>& events_;
  std::string output_;
  int keys_read_ = 0;
};

// The fault-injecting host, with standard error writes also entered in the event log.
class ShellHost final : public FaultHost {
 public:
  ShellHost(Host& real, std::vector<std::string>& events) : FaultHost(real), events_(events) {}
  void WriteStandardError(std::string_view bytes) override {
    events_.push_back("stderr");
    FaultHost::WriteStandardError(bytes);
  }

 private:
  std::vector<std::string>& events_;
};

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() : real_host_(MakePosixHost(home.file("corvane"))), host(*real_host_, events) {
    host.SetProgramPath(home.file("corvane"));
    // Only the configuration beside the program, whatever the user running the tests has.
    for (const char* variable : {"CORVANE_CFG", "XDG_CONFIG_HOME", "HOME"})
      host.SetEnvironment(variable, std::nullopt);
    // The .INF store both forms share, in a directory of the test's.
    host.SetEnvironment("XDG_DATA_HOME", data.path().string());
    for (Mode& mode : modes) mode.entry = Recorder(std::string(mode.name));
  }

  // Runs the program with these arguments after the program name.
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "corvane");
    return RunCorvane(host, arguments, modes, console);
  }

  void WriteConfiguration(std::string_view text) { home.Write("corvane.CFG", text); }
  // A configuration naming the packet and reply directories, and a packet with its .INF.
  void SetUpPacket(std::string_view inf = "packet information") {
    WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
    packets.Write("BBS.INF", inf);
  }

  ModeEntry Recorder(std::string name) {
    return [this, name](Runtime&, const Locations& locations) {
      called.push_back(name);
      seen = locations;
      return ModeResult{};
    };
  }

  // The entry of the mode of that name.
  ModeEntry& EntryOf(std::string_view name) {
    return std::ranges::find(modes, name, &Mode::name)->entry;
  }

  std::string Entered() const { return called.empty() ? "" : called.front(); }

  TempDir home;
  TempDir data;  // XDG_DATA_HOME: the store is data/corvane
  TempDir packets;
  TempDir replies;
  std::vector<std::string> events;

 private:
  std::unique_ptr<Host> real_host_;

 protected:
  ShellHost host;
  ScreenRecorder console{events};
  std::vector<Mode> modes{Modes().begin(), Modes().end()};
  std::vector<std::string> called;
  Locations seen;
};

inline constexpr std::string_view kPrompt = "\r\n               <Hit Any Key to Exit>\r\n";

inline const std::string kUsageText =
    "Usage:   CORVANE BBS_ID BW-QWK|REP-BW|BW-REP\r\n"
    "\r\n"
    "Examples:\r\n"
    "\r\n"
    "Bluewave -> QWK: CORVANE BLUEWAVE BW-QWK\r\n"
    "REP -> BW .NEW : CORVANE BLUEWAVE REP-BW\r\n"
    "BW .NEW  -> REP: CORVANE BLUEWAVE BW-REP\r\n" +
    std::string(kPrompt);

}  // namespace corvane::testing
