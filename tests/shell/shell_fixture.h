// In-process runs of the whole program: the real host on temporary directories, with the
// program "installed" in one of them, no pauses, captured standard streams, a console that
// records the screen calls, and conversion entries that record which one was entered.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "shell/program_console.h"
#include "shell/run_corvane.h"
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

class ShellHost final : public HostWrapper {
 public:
  ShellHost(Host& real, std::vector<std::string>& events) : HostWrapper(real), events_(events) {}

  std::string program_path;
  std::string standard_error;
  std::vector<int> delays;
  int creates = 0;
  // A name (matched by its ending) whose reads or creation fail with the error.
  std::string fail_reads_of;
  std::string fail_create_of;
  int injected_error = kDosAccessDenied;

  std::string ProgramPath() override { return program_path; }
  void Delay(int milliseconds) override { delays.push_back(milliseconds); }
  void WriteStandardOutput(std::string_view bytes) override { standard_output_.append(bytes); }
  void WriteStandardError(std::string_view bytes) override {
    events_.push_back("stderr");
    standard_error.append(bytes);
  }
  int ReadKey() override { return -1; }
  bool StandardInputIsTerminal() override { return false; }
  bool StandardOutputIsTerminal() override { return false; }

  int OpenFile(std::string_view name, Access access, FileHandle* handle) override {
    const int result = HostWrapper::OpenFile(name, access, handle);
    if (result == kDosOk && Matches(name, fail_reads_of)) failing_handle_ = *handle;
    return result;
  }
  int ReadFile(FileHandle handle, void* buffer, std::size_t count,
               std::size_t* transferred) override {
    if (handle == failing_handle_) {
      *transferred = 0;
      return injected_error;
    }
    return HostWrapper::ReadFile(handle, buffer, count, transferred);
  }
  int CreateFile(std::string_view name, FileHandle* handle) override {
    ++creates;
    if (Matches(name, fail_create_of)) {
      *handle = kNoFile;
      return injected_error;
    }
    return HostWrapper::CreateFile(name, handle);
  }

 private:
  static bool Matches(std::string_view name, std::string_view ending) {
    return !ending.empty() && name.ends_with(ending);
  }
  std::vector<std::string>& events_;
  std::string standard_output_;
  FileHandle failing_handle_ = kNoFile;
};

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() : real_host_(MakePosixHost(home.file("corvane"))), host(*real_host_, events) {
    host.program_path = home.file("corvane");
    entries.blue_wave_to_qwk = Recorder("BW-QWK");
    entries.blue_wave_to_rep = Recorder("BW-REP");
    entries.rep_to_blue_wave = Recorder("REP-BW");
  }

  // Runs the program with these arguments after the program name.
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "corvane");
    return RunCorvane(host, arguments, entries, console);
  }

  void WriteConfiguration(std::string_view text) { home.Write("corvane.CFG", text); }
  // A configuration naming the packet and reply directories, and a packet with its .INF.
  void SetUpPacket(std::string_view inf = "packet information") {
    WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
    packets.Write("BBS.INF", inf);
  }

  ConversionEntry Recorder(std::string name) {
    return [this, name](Runtime&, const Locations& locations) {
      called.push_back(name);
      seen = locations;
    };
  }

  std::string Entered() const { return called.empty() ? "" : called.front(); }

  TempDir home;
  TempDir packets;
  TempDir replies;
  std::vector<std::string> events;

 private:
  std::unique_ptr<Host> real_host_;

 protected:
  ShellHost host;
  ScreenRecorder console{events};
  ConversionEntries entries;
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
