// A host for console tests: records standard output and error, answers key reads from a
// script (then -1), and has no files.
#pragma once

#include <csignal>
#include <deque>
#include <map>
#include <string>

#include "host/host.h"

namespace corvane::testing {

// Lets console code run without a terminal, real files or a heap. A test fills keys, environment
// and input_is_terminal, runs the console, then reads what gathered in out, err and keys_read. No
// open or create succeeds, so calls that take a handle report an invalid one.
// DefaultSignalDispositions is independent of the host and is held in scope around code that
// raises signals.
class ConsoleTestHost final : public Host {
 public:
  // Failing calls leave their output parameters untouched, so a caller must look at the returned
  // code before using a handle or a count.
  int OpenFile(std::string_view, Access, FileHandle*) override { return kDosFileNotFound; }
  int CreateFile(std::string_view, FileHandle*) override { return kDosAccessDenied; }
  int ReadFile(FileHandle, void*, std::size_t, std::size_t*) override { return kDosInvalidHandle; }
  int WriteFile(FileHandle, const void*, std::size_t, std::size_t*) override {
    return kDosInvalidHandle;
  }
  int SeekFile(FileHandle, std::int64_t, int, std::int64_t*) override { return kDosInvalidHandle; }
  int SyncFile(FileHandle) override { return kDosInvalidHandle; }
  int CloseFile(FileHandle) override { return kDosInvalidHandle; }
  int DeleteFile(std::string_view) override { return kDosFileNotFound; }
  std::optional<EntryInfo> FindEntry(std::string_view) override { return std::nullopt; }
  int SyncDirectoryOf(std::string_view) override { return kDosOk; }
  std::optional<std::string> GetEnvironment(const char* variable) override {
    auto found = environment.find(variable);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
  LocalDateTime Now() override { return {}; }
  void Delay(int) override {}
  std::string ProgramPath() override { return "/corvane"; }
  void* AllocateBlock(std::size_t) override { return nullptr; }
  void FreeBlock(void*) override {}
  std::size_t LargestFreeBlock() override { return 0; }
  void WriteStandardOutput(std::string_view bytes) override { out.append(bytes); }
  void WriteStandardError(std::string_view bytes) override { err.append(bytes); }
  int ReadKey() override {
    // Counted before the queue is looked at, so reads answered with -1 count too: with one key
    // queued, two reads return that key and then -1, and keys_read is 2.
    ++keys_read;
    if (keys.empty()) return -1;
    int key = keys.front();
    keys.pop_front();
    return key;
  }
  bool StandardInputIsTerminal() override { return input_is_terminal; }
  bool StandardOutputIsTerminal() override { return false; }

  std::string out;
  std::string err;
  std::deque<int> keys;
  int keys_read = 0;
  bool input_is_terminal = false;
  std::map<std::string, std::string> environment;
};

// The consoles leave a signal alone that the process was started with ignored; tests that
// raise signals must not depend on how the runner started them.
class DefaultSignalDispositions {
 public:
  DefaultSignalDispositions() {
    // std::signal returns the disposition it replaces, kept at the same index for the destructor.
    // Dispositions belong to the whole process, so overlapping objects must end in reverse order.
    for (int i = 0; i < 3; ++i) saved_[i] = std::signal(kSignals[i], SIG_DFL);
  }
  ~DefaultSignalDispositions() {
    for (int i = 0; i < 3; ++i) std::signal(kSignals[i], saved_[i]);
  }

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  void (*saved_[3])(int);
};

}  // namespace corvane::testing
