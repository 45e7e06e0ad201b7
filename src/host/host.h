// The one interface through which Corvane reaches the operating system: files with DOS
// semantics, clock, time zone, environment, memory, delay, random bytes and the standard
// streams.
// PosixHost is the real implementation; tests wrap it (HostWrapper) to inject faults.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/status.h"

namespace corvane {

enum class Access { kRead = 0, kWrite = 1, kReadWrite = 2 };

// How a file is opened. Every open is non-blocking until the descriptor is checked, and
// only a regular file is accepted. A file the caller of the program supplied (a reply
// packet from a stranger) must moreover be no symbolic link and have no other name.
struct OpenMode {
  OpenMode(Access mode = Access::kRead, bool from_caller = false)  // NOLINT: from Access
      : access(mode), caller_supplied(from_caller) {}
  static OpenMode CallerInput() { return OpenMode(Access::kRead, true); }
  Access access;
  bool caller_supplied;
};

using FileHandle = int;  // -1 means no file
inline constexpr FileHandle kNoFile = -1;

struct EntryInfo {
  bool is_directory = false;
  bool is_regular = false;
  bool is_link = false;  // the entry itself is a symbolic link (the rest describe its target)
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The last change of the file's data (nanoseconds; the memory host counts changes), so
  // a file rewritten in place is told from the one seen before.
  std::int64_t modified = 0;
  // Owned by another user, or writable by others: nothing of ours to trust.
  bool foreign = false;
};

// A date and time of day, field by field. Nothing checks the fields: damaged dates reach the
// calendar arithmetic (run/calendar.h) as they are.
struct CalendarFields {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const CalendarFields&) const = default;
};

// Writes one open file in large blocks while the caller goes on: Start hands a block over,
// Wait gives its result. One block is under way at a time.
class BlockWrites {
 public:
  virtual ~BlockWrites() = default;  // waits for the block under way
  // Starts writing count bytes at the file's position; buffer stays untouched until the next
  // Wait. write_back: then starts the device write (StartWriteBack) of everything written
  // since the last block that asked for it.
  virtual void Start(const void* buffer, std::size_t count, bool write_back) = 0;
  // Waits for the block started last and gives WriteFile's result for it: kDosOk or the
  // code, and the bytes written (fewer on a full disk). At once when none is under way.
  virtual Status Wait(std::size_t* transferred) = 0;
  // After the Wait for the last block: waits for the flushes to the device that the host
  // started on its own and gives the first failure among them, kDosOk or the code. The
  // file still needs its own flush before it counts as written.
  virtual Status Finish() { return kDosOk; }
};

// Reads one open file in large blocks ahead of the caller: Start asks for a block, Wait
// gives it. One block is under way at a time.
class BlockReads {
 public:
  virtual ~BlockReads() = default;  // waits for the block under way
  // Starts reading up to count bytes from offset into buffer, which the caller leaves alone
  // until the next Wait.
  virtual void Start(void* buffer, std::size_t count, std::int64_t offset) = 0;
  // Waits for the block started last and gives ReadFile's result for it: kDosOk or the code,
  // and the bytes read (fewer only at the end of the file). At once when none is under way.
  virtual Status Wait(std::size_t* transferred) = 0;
};

// Flushes of named files to the device (as SyncFile does), issued as they are added while
// the caller goes on.
class FileSyncs {
 public:
  virtual ~FileSyncs() = default;  // waits for the flushes under way
  virtual void Add(const std::string& name) = 0;
  // Waits for every flush added: kDosOk, or the code of the first failed one in the order
  // they were added, with that index in *failed. Add starts a new batch after it.
  virtual Status Wait(std::size_t* failed) = 0;
};

// A private directory for one run's work, gone with everything in it when the object goes.
class WorkingDirectory {
 public:
  virtual ~WorkingDirectory() = default;
  // Without a trailing '/'.
  virtual const std::string& path() const = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // ---- Files. Names are program names: both '/' and '\' separate directories, and the
  // last component of an existing entry is found whatever the case of its letters.
  // Every call returns a Status: kDosOk, or a DOS error code with the system's reason.

  // Opens an existing file. A directory is kDosAccessDenied; another kind of entry, a link
  // or other names where OpenMode forbids them are refused (kRefused...).
  virtual Status OpenFile(std::string_view name, OpenMode mode, FileHandle* handle) = 0;
  // Creates a file or empties an existing entry of any letter case, opened read/write.
  virtual Status CreateFile(std::string_view name, FileHandle* handle) = 0;
  // Reads up to count bytes; *transferred is 0 at end of file.
  virtual Status ReadFile(FileHandle handle, void* buffer, std::size_t count,
                       std::size_t* transferred) = 0;
  // Writes count bytes. A full disk (ENOSPC, EFBIG) is a short write, not an error.
  virtual Status WriteFile(FileHandle handle, const void* buffer, std::size_t count,
                        std::size_t* transferred) = 0;
  // origin: 0 start, 1 current, 2 end. A position past the end is no error.
  virtual Status SeekFile(FileHandle handle, std::int64_t offset, int origin,
                       std::int64_t* position) = 0;
  // Flushes the file's data (and its size) to the device.
  virtual Status SyncFile(FileHandle handle) = 0;
  // Starts writing the file's data in [offset, offset + length) (a length of 0: to the
  // end) to the device without waiting for it, so a later SyncFile has little left to
  // wait for. Only a hint: where the system has no such call it does nothing.
  virtual Status StartWriteBack(FileHandle, std::int64_t /*offset*/, std::int64_t /*length*/) {
    return kDosOk;
  }

  // Block writes to handle, a file opened for writing that nothing else uses until they are
  // destroyed. These write each block in Start through WriteFile, so a wrapper's faults
  // apply to them; the real host writes on a thread of its own.
  virtual std::unique_ptr<BlockWrites> StartBlockWrites(FileHandle handle);
  // Block reads of handle, a file opened for reading that nothing else uses until they are
  // destroyed; the file's position is left anywhere. These read in Start through SeekFile
  // and ReadFile; the real host reads on a thread of its own.
  virtual std::unique_ptr<BlockReads> StartBlockReads(FileHandle handle);

  // Flushes the data of each named file to the device, as SyncFile does; kDosOk, or the
  // code of a failed one with its index in *failed. This one goes file by file; a host may
  // issue the flushes together so the file system commits them in few journal commits.
  virtual Status SyncFiles(const std::vector<std::string>& names, std::size_t* failed) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      FileHandle handle = kNoFile;
      Status result = OpenFile(names[i], OpenMode(Access::kRead), &handle);
      if (result == kDosOk) {
        result = SyncFile(handle);
        CloseFile(handle);
      }
      if (result != kDosOk) {
        *failed = i;
        return result;
      }
    }
    return kDosOk;
  }

  // Flushes of files added one by one; these collect the names and flush them all through
  // SyncFiles in Wait. The real host flushes on threads of its own as soon as each comes.
  virtual std::unique_ptr<FileSyncs> StartFileSyncs();

  // Deletes each named file, as DeleteFile does; a name that does not exist is passed over,
  // and one that fails stops none of the others. kDosOk, or the code of the first that
  // failed (in their order) with its index in *failed. These go one by one; the real host
  // deletes several at once, since freeing a file's blocks can wait for the device.
  virtual Status DeleteFiles(const std::vector<std::string>& names, std::size_t* failed);

  // ---- Outputs that appear whole. A temporary is a new file (never an existing name, never
  // through a link) beside final_name, with a hidden name of its own that no other program
  // takes for one of its files; *temporary receives that name.
  virtual Status CreateTemporary(std::string_view final_name, FileHandle* handle,
                              std::string* temporary) = 0;
  // CreateTemporary for a final name not taken yet: kDosFileExists, and nothing made, when
  // an entry of that name (any letter case, any kind) exists. The real host looks at the
  // name once where FindEntry and CreateTemporary would each look.
  virtual Status CreateTemporaryForNew(std::string_view final_name, FileHandle* handle,
                                    std::string* temporary) {
    if (FindEntry(final_name)) return kDosFileExists;
    return CreateTemporary(final_name, handle, temporary);
  }
  // Renames temporary over final_name (an existing entry of any letter case), replacing a
  // symbolic link rather than following it. An existing entry that is neither a regular
  // file nor a link is refused (kRefusedNotRegular) and nothing changes.
  virtual Status ReplaceFile(std::string_view temporary, std::string_view final_name) = 0;
  // Renames from to a name that must not exist yet (kDosAccessDenied when it does).
  virtual Status RenameToNew(std::string_view from, std::string_view to) = 0;
  // Creates a file that has no name yet, read/write and private to the user: kDosFileExists,
  // and nothing made, when an entry of that name (any letter case, any kind, a link that
  // leads nowhere too) is there.
  virtual Status CreateNewFile(std::string_view name, FileHandle* handle) = 0;

  // ---- Directories.
  // Makes a directory private to the user; kDosFileExists when an entry of the name is there.
  virtual Status MakeDirectory(std::string_view name) = 0;
  // The names in directory, sorted bytewise ("." and ".." left out).
  virtual Status ListDirectory(std::string_view directory, std::vector<std::string>* names) = 0;
  // Deletes directory and everything below it; a link in it goes, never what it points at.
  virtual Status RemoveTree(std::string_view directory) = 0;
  // A new working directory under parent ("corvane-" and six letters or digits); nullptr
  // with *error set (the parent and the reason) when none can be made. This one is made
  // with MakeDirectory and goes with RemoveTree; the real host's also lets a later run tell
  // one that a killed run left, and remove it.
  virtual std::unique_ptr<WorkingDirectory> MakeWorkingDirectory(std::string_view parent,
                                                                 std::string* error);
  // Deletes the temporaries that runs ended by force left in directory.
  virtual Status DeleteTemporaries(std::string_view directory) = 0;
  // Takes an exclusive lock on the directory, without waiting: kDosLockViolation while
  // another process holds it. The lock is a file "lock-DEV-INO" (the directory's device and
  // inode) in a directory only this user may enter (UserLockDirectory, made mode 0700 when
  // missing), so no other user can hold it; a lock directory that is a link, somebody
  // else's or open to others is kDosAccessDenied, whose Status gives the reason
  // kRefusedNotPrivate has. The lock lasts until the handle is closed.
  virtual Status TryLockDirectory(std::string_view directory, FileHandle* handle) = 0;
  virtual Status CloseFile(FileHandle handle) = 0;
  virtual Status DeleteFile(std::string_view name) = 0;
  // Whether DeleteFile(name) would be let through now: kDosOk when there is no such entry
  // or its directory lets this user delete it (writable; in a sticky directory, the user
  // owns the entry or the directory), else kDosAccessDenied. Replacing the entry by a
  // rename needs the same.
  virtual Status CheckDeletable(std::string_view /*name*/) { return kDosOk; }
  // What the open file is (device and inode say which file it is).
  virtual Status DescribeFile(FileHandle handle, EntryInfo* info) = 0;
  // Looks up an entry of any kind; nullopt when there is none.
  virtual std::optional<EntryInfo> FindEntry(std::string_view name) = 0;
  // Holds directory open for the rest of the run: every later name in it (or below it) is
  // found through what was held, so a directory renamed away, or swapped for a link to
  // another one, after this call redirects nothing. Links in the directory's own path are
  // followed here, once, and only a link the running user (or root) owns: another
  // user's is refused (kRefusedOthersLink, the Status naming the link), since its
  // owner could point it anywhere. kDosOk, or the code of the failed open (then nothing is
  // held).
  virtual Status AnchorDirectory(std::string_view /*directory*/) { return kDosOk; }
  // Flushes the directory that holds name, so creations and deletions there are durable.
  virtual Status SyncDirectoryOf(std::string_view name) = 0;
  // The name as it exists on disk: '/' separators and the letter case of the entry found;
  // the name as given when there is no such entry.
  virtual std::string NameOnDisk(std::string_view name) { return std::string(name); }

  // ---- Process.
  virtual std::optional<std::string> GetEnvironment(const char* variable) = 0;
  virtual CalendarFields Now() = 0;
  // A steady clock for pacing what is drawn on a terminal, never for dates; asked every few
  // hundred kilobytes of work, so the exact clock costs nothing that shows.
  virtual std::chrono::steady_clock::time_point SteadyNow() { return std::chrono::steady_clock::now(); }
  // Seconds west of UTC by the zone rule of TZ (host/time_zone.h): in force at a local time,
  // and in force at a Unix time.
  virtual int ZoneOffsetAtLocalTime(const CalendarFields& local) = 0;
  virtual int ZoneOffsetAtUnixTime(std::int64_t unix_time) = 0;
  virtual void Delay(int milliseconds) = 0;
  // Fills buffer with count bytes of the system's random source: different on every call
  // and in every run, though nothing relies on their being secret.
  virtual void RandomBytes(void* buffer, std::size_t count) = 0;
  // The program's own path, as a DOS-style text with '/' separators.
  virtual std::string ProgramPath() = 0;

  // ---- Memory blocks: zero-filled, nullptr when refused.
  virtual void* AllocateBlock(std::size_t size) = 0;
  virtual void FreeBlock(void* block) = 0;
  virtual std::size_t LargestFreeBlock() = 0;

  // ---- Standard streams (plain console output and key input).
  virtual void WriteStandardOutput(std::string_view bytes) = 0;
  virtual void WriteStandardError(std::string_view bytes) = 0;
  // One key from the terminal (raw mode); -1 at once when standard input is not a
  // terminal, and when input has ended.
  virtual int ReadKey() = 0;
  virtual bool StandardInputIsTerminal() = 0;
  virtual bool StandardOutputIsTerminal() = 0;
  virtual bool StandardErrorIsTerminal() { return false; }
  // Columns of the terminal standard error goes to; 0 when it is none or does not say.
  virtual int StandardErrorColumns() { return 0; }
};

// Forwards every call to another host; tests derive from it and override what they break.
// The batch calls (SyncFiles, StartFileSyncs, DeleteFiles) and the block transfers are not
// forwarded: they go through this wrapper's OpenFile, SyncFile, DeleteFile, WriteFile,
// SeekFile and ReadFile.
class HostWrapper : public Host {
 public:
  explicit HostWrapper(Host& target) : target_(target) {}
  Status OpenFile(std::string_view n, OpenMode m, FileHandle* h) override { return target_.OpenFile(n, m, h); }
  Status CreateFile(std::string_view n, FileHandle* h) override { return target_.CreateFile(n, h); }
  Status ReadFile(FileHandle h, void* b, std::size_t c, std::size_t* t) override { return target_.ReadFile(h, b, c, t); }
  Status WriteFile(FileHandle h, const void* b, std::size_t c, std::size_t* t) override { return target_.WriteFile(h, b, c, t); }
  Status SeekFile(FileHandle h, std::int64_t o, int r, std::int64_t* p) override { return target_.SeekFile(h, o, r, p); }
  Status SyncFile(FileHandle h) override { return target_.SyncFile(h); }
  Status StartWriteBack(FileHandle h, std::int64_t o, std::int64_t l) override { return target_.StartWriteBack(h, o, l); }
  Status CreateTemporary(std::string_view n, FileHandle* h, std::string* t) override { return target_.CreateTemporary(n, h, t); }
  Status ReplaceFile(std::string_view t, std::string_view n) override { return target_.ReplaceFile(t, n); }
  Status RenameToNew(std::string_view f, std::string_view t) override { return target_.RenameToNew(f, t); }
  Status CreateNewFile(std::string_view n, FileHandle* h) override { return target_.CreateNewFile(n, h); }
  Status MakeDirectory(std::string_view n) override { return target_.MakeDirectory(n); }
  Status ListDirectory(std::string_view d, std::vector<std::string>* n) override { return target_.ListDirectory(d, n); }
  Status RemoveTree(std::string_view d) override { return target_.RemoveTree(d); }
  std::unique_ptr<WorkingDirectory> MakeWorkingDirectory(std::string_view p, std::string* e) override {
    return target_.MakeWorkingDirectory(p, e);
  }
  Status DeleteTemporaries(std::string_view d) override { return target_.DeleteTemporaries(d); }
  Status TryLockDirectory(std::string_view d, FileHandle* h) override { return target_.TryLockDirectory(d, h); }
  Status CloseFile(FileHandle h) override { return target_.CloseFile(h); }
  Status DeleteFile(std::string_view n) override { return target_.DeleteFile(n); }
  Status CheckDeletable(std::string_view n) override { return target_.CheckDeletable(n); }
  Status DescribeFile(FileHandle h, EntryInfo* i) override { return target_.DescribeFile(h, i); }
  std::optional<EntryInfo> FindEntry(std::string_view n) override { return target_.FindEntry(n); }
  Status AnchorDirectory(std::string_view d) override { return target_.AnchorDirectory(d); }
  Status SyncDirectoryOf(std::string_view n) override { return target_.SyncDirectoryOf(n); }
  std::string NameOnDisk(std::string_view n) override { return target_.NameOnDisk(n); }
  std::optional<std::string> GetEnvironment(const char* v) override { return target_.GetEnvironment(v); }
  CalendarFields Now() override { return target_.Now(); }
  std::chrono::steady_clock::time_point SteadyNow() override { return target_.SteadyNow(); }
  int ZoneOffsetAtLocalTime(const CalendarFields& l) override { return target_.ZoneOffsetAtLocalTime(l); }
  int ZoneOffsetAtUnixTime(std::int64_t t) override { return target_.ZoneOffsetAtUnixTime(t); }
  void Delay(int ms) override { target_.Delay(ms); }
  void RandomBytes(void* b, std::size_t c) override { target_.RandomBytes(b, c); }
  std::string ProgramPath() override { return target_.ProgramPath(); }
  void* AllocateBlock(std::size_t s) override { return target_.AllocateBlock(s); }
  void FreeBlock(void* b) override { target_.FreeBlock(b); }
  std::size_t LargestFreeBlock() override { return target_.LargestFreeBlock(); }
  void WriteStandardOutput(std::string_view b) override { target_.WriteStandardOutput(b); }
  void WriteStandardError(std::string_view b) override { target_.WriteStandardError(b); }
  int ReadKey() override { return target_.ReadKey(); }
  bool StandardInputIsTerminal() override { return target_.StandardInputIsTerminal(); }
  bool StandardOutputIsTerminal() override { return target_.StandardOutputIsTerminal(); }
  bool StandardErrorIsTerminal() override { return target_.StandardErrorIsTerminal(); }
  int StandardErrorColumns() override { return target_.StandardErrorColumns(); }

 protected:
  Host& target() { return target_; }

 private:
  Host& target_;
};

// The real host. argv0 is the program's argv[0], resolved as the program path rules say.
std::unique_ptr<Host> MakePosixHost(std::string_view argv0);

}  // namespace corvane
