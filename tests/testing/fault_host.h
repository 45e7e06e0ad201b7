// A host for tests: forwards to another host (the real one or a memory host) and breaks
// what a test asks for. It never sleeps (delays are recorded), never reads the real
// keyboard (keys come from a script), draws the same random bytes in every run, and keeps
// what would go to the standard streams.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/memory_host.h"
#include "run/runtime.h"
#include "testing/recording_console.h"
#include "testing/test_dir.h"

namespace corvane::testing {

class FaultHost : public HostWrapper {
 public:
  explicit FaultHost(Host& target) : HostWrapper(target) {}

  // ---- Faults. A fragment selects every file whose name (as the program gives it)
  // contains it; times < 0 means every call, otherwise only the next `times` calls.
  void FailOpen(std::string fragment, int dos_code, int times = -1);
  void FailCreate(std::string fragment, int dos_code, int times = -1);
  void FailDelete(std::string fragment, int dos_code, int times = -1);
  // Handle-based faults apply to handles opened or created under a matching name.
  void FailRead(std::string fragment, int dos_code, int times = -1);
  void FailWrite(std::string fragment, int dos_code, int times = -1);
  void FailSeek(std::string fragment, int dos_code, int times = -1);
  void FailClose(std::string fragment, int dos_code, int times = -1);
  void FailSync(std::string fragment, int dos_code, int times = -1);
  // Block writes to a matching handle end with a failed flush of the host's own (Finish).
  void FailBlockFlush(std::string fragment, int dos_code, int times = -1);
  // Renames of a temporary over a matching final name (ReplaceFile, which puts outputs in
  // place); FailMove is for the other renames.
  void FailRename(std::string fragment, int dos_code, int times = -1);
  // Renames of a matching file to a new name (RenameToNew).
  void FailMove(std::string fragment, int dos_code, int times = -1);
  // A matching file may not be deleted: CheckDeletable refuses it as a sticky directory of
  // another user's would, and so does DeleteFile.
  void DenyDeletion(std::string fragment) { denied_deletions_.push_back(std::move(fragment)); }
  // The run is killed before its change number `change` (from 0): that change and every
  // later one is not made (creates, writes, renames, deletions fail, doing nothing), as if
  // the process had died there. Closes still go through, as a dying process's do.
  void KillAtChange(int change) { kill_at_ = change; }
  // The changes asked for so far (made or not), by the name each concerns.
  const std::vector<std::string>& changes() const { return changes_; }
  // Writes through a matching handle stop, short, once `bytes` bytes went through it.
  void ShortWritesAfter(std::string fragment, std::uint64_t bytes);
  // AllocateBlock refuses requests of at least min_size; LargestFreeBlock gives largest.
  void RefuseAllocations(std::size_t min_size = 0, std::size_t largest = 32000);

  // ---- Scripted process values.
  // nullopt makes the variable unset; variables not named here come from the real host.
  void SetEnvironment(const std::string& variable, std::optional<std::string> value);
  void SetNow(CalendarFields now) { now_ = now; }
  void SetProgramPath(std::string path) { program_path_ = std::move(path); }
  void QueueKey(int key) { keys_.push_back(key); }
  // Random bytes come from this queue first, then from a generator with a fixed seed, so
  // every run draws the same bytes.
  void QueueRandomBytes(std::string_view bytes) {
    random_bytes_.insert(random_bytes_.end(), bytes.begin(), bytes.end());
  }
  void SetTerminal(bool input, bool output) {
    input_is_terminal_ = input;
    output_is_terminal_ = output;
  }
  // Standard error a terminal of that many columns (0: it does not say), or none.
  void SetErrorTerminal(bool terminal, int columns = 0) {
    error_is_terminal_ = terminal;
    error_columns_ = columns;
  }
  // SteadyNow asks this clock in place of the real one.
  void SetSteadyClock(std::function<std::chrono::steady_clock::time_point()> clock) {
    steady_clock_ = std::move(clock);
  }

  // ---- What happened.
  const std::vector<int>& delays() const { return delays_; }
  const std::vector<std::string>& opened() const { return opened_; }    // OpenFile names
  // CreateFile and CreateNewFile names
  const std::vector<std::string>& created() const { return created_; }
  int CountOpens(const std::string& fragment) const;
  // Bytes ReadFile gave from the files whose names hold fragment, over the whole run.
  std::uint64_t BytesRead(const std::string& fragment) const;
  int keys_read() const { return keys_read_; }
  const std::string& standard_output() const { return standard_output_; }
  const std::string& standard_error() const { return standard_error_; }
  int open_handles() const { return static_cast<int>(handles_.size()); }

  Status OpenFile(std::string_view name, OpenMode mode, FileHandle* handle) override;
  Status CreateFile(std::string_view name, FileHandle* handle) override;
  Status CreateNewFile(std::string_view name, FileHandle* handle) override;
  // Create faults and the created() list go by the final name.
  Status CreateTemporary(std::string_view final_name, FileHandle* handle,
                      std::string* temporary) override;
  Status SyncFile(FileHandle handle) override;
  // Written at once, as HostWrapper writes them; Finish fails as FailBlockFlush says.
  std::unique_ptr<BlockWrites> StartBlockWrites(FileHandle handle) override;
  Status ReplaceFile(std::string_view temporary, std::string_view final_name) override;
  Status RenameToNew(std::string_view from, std::string_view to) override;
  Status ReadFile(FileHandle handle, void* buffer, std::size_t count,
               std::size_t* transferred) override;
  Status WriteFile(FileHandle handle, const void* buffer, std::size_t count,
                std::size_t* transferred) override;
  Status SeekFile(FileHandle handle, std::int64_t offset, int origin,
               std::int64_t* position) override;
  Status CloseFile(FileHandle handle) override;
  Status DeleteFile(std::string_view name) override;
  Status CheckDeletable(std::string_view name) override;
  Status DeleteTemporaries(std::string_view directory) override;
  std::optional<std::string> GetEnvironment(const char* variable) override;
  CalendarFields Now() override { return now_ ? *now_ : target().Now(); }
  std::chrono::steady_clock::time_point SteadyNow() override {
    return steady_clock_ ? steady_clock_() : target().SteadyNow();
  }
  void Delay(int milliseconds) override { delays_.push_back(milliseconds); }
  void RandomBytes(void* buffer, std::size_t count) override;
  std::string ProgramPath() override {
    return program_path_ ? *program_path_ : target().ProgramPath();
  }
  void* AllocateBlock(std::size_t size) override;
  std::size_t LargestFreeBlock() override;
  void WriteStandardOutput(std::string_view bytes) override { standard_output_.append(bytes); }
  void WriteStandardError(std::string_view bytes) override { standard_error_.append(bytes); }
  int ReadKey() override;
  bool StandardInputIsTerminal() override { return input_is_terminal_; }
  bool StandardOutputIsTerminal() override { return output_is_terminal_; }
  bool StandardErrorIsTerminal() override { return error_is_terminal_; }
  int StandardErrorColumns() override { return error_is_terminal_ ? error_columns_ : 0; }

 private:
  struct Fault {
    std::string fragment;
    int dos_code = 0;
    int times = -1;
  };
  struct OpenHandle {
    std::string name;
    std::uint64_t written = 0;
  };
  std::map<std::string, std::uint64_t> bytes_read_;  // by file name
  // The code of the first matching fault that still applies (using one of its times).
  static int Take(std::vector<Fault>& faults, std::string_view name);
  int TakeForHandle(std::vector<Fault>& faults, FileHandle handle);
  void Remember(FileHandle handle, std::string_view name);
  // A create by create() unless a create fault takes it; the handle remembered.
  Status Created(std::string_view name, FileHandle* handle, const std::function<Status()>& create);
  // Counts a change; false once the run is killed.
  bool MayChange(std::string_view name);
  bool Denied(std::string_view name) const;

  std::vector<Fault> open_faults_, create_faults_, delete_faults_, read_faults_,
      write_faults_, seek_faults_, close_faults_, sync_faults_, block_flush_faults_,
      rename_faults_, move_faults_;
  std::vector<std::pair<std::string, std::uint64_t>> short_writes_;
  std::vector<std::string> denied_deletions_;
  std::optional<int> kill_at_;
  std::vector<std::string> changes_;
  std::optional<std::size_t> refuse_from_;
  std::size_t largest_ = 0;
  std::map<std::string, std::optional<std::string>> environment_;
  std::optional<CalendarFields> now_;
  std::optional<std::string> program_path_;
  std::deque<int> keys_;
  int keys_read_ = 0;
  std::deque<char> random_bytes_;
  std::mt19937 random_{1};
  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  bool error_is_terminal_ = false;
  int error_columns_ = 0;
  std::function<std::chrono::steady_clock::time_point()> steady_clock_;

  std::map<FileHandle, OpenHandle> handles_;
  std::vector<int> delays_;
  std::vector<std::string> opened_, created_;
  std::string standard_output_, standard_error_;
};

// Where a test's files are: on the real disk, or in a memory host (no disk touched, and
// much faster). Tests of what only a real system does (permissions, the file size limit,
// other processes) keep to the disk.
enum class Disk { kReal, kMemory };

// A run's shared state for in-process tests: a host (the real one, or a memory host)
// behind a FaultHost, a recording console, and the DOS file layer's state at its defaults.
class FaultRuntime {
 public:
  explicit FaultRuntime(Disk disk = Disk::kReal);
  // Over a memory host of the caller's, which outlives the runtime.
  explicit FaultRuntime(MemoryHost& memory);

  // The tree behind the host; nullptr on the real disk.
  MemoryHost* memory() const { return memory_; }
  // Another runtime (its own FaultHost and console) on the same disk: over the same memory
  // host, or the real disk again.
  FaultRuntime Sibling() const;
  // A new directory of its own on this runtime's disk, kept as long as the runtime.
  const TestDir& NewDir();

 private:
  std::unique_ptr<Host> owned_;
  MemoryHost* memory_ = nullptr;
  std::vector<std::unique_ptr<TestDir>> dirs_;

 public:
  FaultHost host;
  RecordingConsole console;
  Runtime rt;
};

}  // namespace corvane::testing
