// The real host: DOS-style file services, clock, time zone, environment, memory and the
// standard streams on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/background_flush.h"
#include "host/background_output.h"
#include "host/dos_errors.h"
#include "host/dos_names.h"
#include "host/file_call_pool.h"
#include "host/posix_calls.h"
#include "host/temporary_names.h"
#include "host/host.h"
#include "host/key_input.h"
#include "host/program_path.h"
#include "host/scratch_directory.h"
#include "host/signals.h"
#include "host/time_zone.h"
#include "host/user_locks.h"

namespace corvane {
namespace {

// Largest request probed when a block was refused; the figure the refusal report shows.
constexpr std::size_t kLargestBlockProbeLimit = 0xFFFF0;
// The threads that issue a batch of flushes or deletions.
constexpr std::size_t kFileCallThreads = 32;

// From getrandom, or from /dev/urandom on a kernel without it; zeros when neither answers.
void FillRandom(unsigned char* bytes, std::size_t count) {
  int device = -1;
  while (count > 0) {
    ssize_t got = device < 0 ? getrandom(bytes, count, 0) : read(device, bytes, count);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) {
      bytes += got;
      count -= static_cast<std::size_t>(got);
    } else if (device >= 0 || (device = open("/dev/urandom", O_RDONLY | O_CLOEXEC)) < 0) {
      break;
    }
  }
  if (device >= 0) close(device);
  for (; count > 0; --count) *bytes++ = 0;
}

// Writes count bytes, going on after interruptions; *done says how many went. The errno of
// the call that failed, 0 when none did.
int WriteBytes(int descriptor, const void* buffer, std::size_t count, std::size_t* done) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  *done = 0;
  while (*done < count) {
    ssize_t put = write(descriptor, bytes + *done, count - *done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) break;
    *done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Reads count bytes from offset (from the file's position when offset is negative), going
// on after interruptions, so a short count always means the end of the file; *done says
// how many came. The errno of the call that failed, 0 when none did.
int ReadBytesAt(int descriptor, void* buffer, std::size_t count, std::int64_t offset,
                std::size_t* done) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  *done = 0;
  while (*done < count) {
    ssize_t got = offset < 0 ? read(descriptor, bytes + *done, count - *done)
                             : pread(descriptor, bytes + *done, count - *done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(*done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    *done += static_cast<std::size_t>(got);
  }
  return 0;
}

int StartDeviceWrite(int descriptor, std::int64_t offset, std::int64_t length) {
#if defined(__linux__)
  if (sync_file_range(descriptor, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE) == 0)
    return kDosOk;
  // A pipe or a file system without the call: nothing to start, no failure.
  return errno == EINVAL || errno == ESPIPE ? kDosOk : DosErrorFromErrno(errno);
#else
  (void)descriptor, (void)offset, (void)length;
  return kDosOk;
#endif
}

// One of our temporaries, reopened by name: anything put in its place (a link, a FIFO) is
// refused rather than followed or waited on. The descriptor, or -1 with *error set.
int OpenOwnFile(const std::string& path, int* error) {
  int descriptor;
  do descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    *error = errno;
    return -1;
  }
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    *error = EINVAL;
    return -1;
  }
  return descriptor;
}

int FlushByPath(const std::string& path) {
  int error = 0;
  const int descriptor = OpenOwnFile(path, &error);
  if (descriptor < 0) return error;
  error = BackgroundFlush::FlushData(descriptor);
  close(descriptor);
  return error;
}

// A failure here shows in the file's flush.
int StartWriteBackByPath(const std::string& path) {
  int error = 0;
  const int descriptor = OpenOwnFile(path, &error);
  if (descriptor < 0) return 0;
  (void)StartDeviceWrite(descriptor, 0, 0);
  close(descriptor);
  return 0;
}

// One that is gone already was deleted by someone else: no failure.
int DeleteByPath(const std::string& path) {
  return unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

// The real host's working directory: one a later run can tell from a killed run's.
class ScratchWorkingDirectory final : public WorkingDirectory {
 public:
  explicit ScratchWorkingDirectory(std::unique_ptr<ScratchDirectory> scratch)
      : scratch_(std::move(scratch)) {}
  const std::string& path() const override { return scratch_->path(); }

 private:
  std::unique_ptr<ScratchDirectory> scratch_;
};

class PosixHost final : public Host, private FailureNotes {
 public:
  PosixHost(std::string_view argv0, std::string start_directory)
      : argv0_(argv0), start_directory_(std::move(start_directory)) {}

  Status OpenFile(std::string_view name, OpenMode mode, FileHandle* handle) override {
    *handle = kNoFile;
    ResolvedName resolved = names_.Resolve(name);
    if (Status error = UnlessFound(resolved); error != kDosOk) return error;
    // Non-blocking, so a FIFO cannot hang open(); the descriptor is checked before use.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (mode.caller_supplied) flags |= O_NOFOLLOW;
    switch (mode.access) {
      case Access::kRead: flags |= O_RDONLY; break;
      case Access::kWrite: flags |= O_WRONLY; break;
      case Access::kReadWrite: flags |= O_RDWR; break;
    }
    int descriptor;
    do descriptor = names_.Open(resolved.path, flags);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
      if (errno == ELOOP && mode.caller_supplied) return Refused(kRefusedSymbolicLink, resolved.path);
      return Failed(errno, resolved.path);
    }
    // Decided on what was opened, never on an earlier look at the name.
    struct stat info;
    Status refusal;
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
      refusal = Failed(EISDIR, resolved.path).WithCode(kDosAccessDenied);
    } else if (!S_ISREG(info.st_mode)) {
      refusal = Refused(kRefusedNotRegular, resolved.path);
    } else if (mode.caller_supplied && info.st_nlink != 1) {
      refusal = Refused(kRefusedOtherNames, resolved.path);
    }
    if (refusal != kDosOk) {
      close(descriptor);
      return refusal;
    }
    // O_NONBLOCK is the only status flag set at open.
    fcntl(descriptor, F_SETFL, 0);
    *handle = descriptor;
    handle_paths_[descriptor] = resolved.path;
    return kDosOk;
  }

  Status CreateFile(std::string_view name, FileHandle* handle) override {
    *handle = kNoFile;
    ResolvedName resolved = names_.Resolve(name);
    if (resolved.error != kDosOk) return UnusableName(resolved);
    int descriptor;
    do descriptor = names_.Open(resolved.path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return Failed(errno, resolved.path, errno == ENOENT);
    if (!resolved.exists) names_.NoteCreated(resolved);
    *handle = descriptor;
    handle_paths_[descriptor] = resolved.path;
    return kDosOk;
  }

  Status ReadFile(FileHandle handle, void* buffer, std::size_t count,
               std::size_t* transferred) override {
    return CallResult(handle, ReadBytesAt(handle, buffer, count, -1, transferred));
  }

  // The system's errno of a read or flush of handle (0 when it went well) as a DOS code,
  // the failure noted.
  Status CallResult(FileHandle handle, int error_number) {
    return error_number == 0 ? Status() : Failed(error_number, PathOf(handle));
  }

  std::unique_ptr<BlockReads> StartBlockReads(FileHandle handle) override;

  Status WriteFile(FileHandle handle, const void* buffer, std::size_t count,
                std::size_t* transferred) override {
    return WriteResult(handle, WriteBytes(handle, buffer, count, transferred));
  }

  // The system's errno of a write (0 when it went well) as WriteFile gives it.
  Status WriteResult(FileHandle handle, int error_number) {
    if (error_number == 0) return kDosOk;
    const Status error = Failed(error_number, PathOf(handle));
    // A full disk or the file size limit: a short write, as DOS gives it, with its reason.
    if (error_number == ENOSPC || error_number == EFBIG || error_number == EDQUOT)
      return error.WithCode(kDosOk);
    return error;
  }

  std::unique_ptr<BlockWrites> StartBlockWrites(FileHandle handle) override;

  Status SeekFile(FileHandle handle, std::int64_t offset, int origin,
               std::int64_t* position) override {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return DosErrorFromErrno(EINVAL);
    off_t result = lseek(handle, static_cast<off_t>(offset), whence);
    if (result < 0) return Failed(errno, PathOf(handle));
    if (position != nullptr) *position = result;
    return kDosOk;
  }

  Status SyncFile(FileHandle handle) override {
    return CallResult(handle, BackgroundFlush::FlushData(handle));
  }

  Status SyncFiles(const std::vector<std::string>& names, std::size_t* failed) override {
    std::unique_ptr<FileSyncs> syncs = StartFileSyncs();
    for (const std::string& name : names) syncs->Add(name);
    return syncs->Wait(failed);
  }

  // Flushes issued one after another each wait for their own device cache flush (and
  // journal commit); a few at once let the file system take many files in each, and they
  // go on while the run writes its next files.
  class ThreadedSyncs final : public FileSyncs {
   public:
    explicit ThreadedSyncs(PosixHost& host) : host_(host) {}

    // The device write starts now, on the pool's threads; the flushes, which then mostly
    // wait for it, come in Wait. Flushing at once made a run of many small files nearly
    // four times slower on ext4 without a journal.
    void Add(const std::string& name) override {
      ResolvedName resolved = host_.names_.Resolve(name);
      const bool found = resolved.error == kDosOk && resolved.exists;
      if (found) pool_.Add(host_.names_.SystemPath(resolved.path), StartWriteBackByPath);
      added_.push_back({std::move(resolved.path), resolved.error, found});
    }

    Status Wait(std::size_t* failed) override {
      (void)pool_.Finish();
      for (const Added& added : added_)
        if (added.found) pool_.Add(host_.names_.SystemPath(added.path), FlushByPath);
      const std::vector<int> errors = pool_.Finish();
      std::vector<Added> added = std::exchange(added_, {});
      std::size_t flushed = 0;
      for (std::size_t i = 0; i < added.size(); ++i) {
        Status error;
        if (!added[i].found) {
          ResolvedName resolved;
          resolved.path = added[i].path;
          resolved.error = added[i].error;
          error = host_.UnlessFound(resolved);
        } else if (const int system_error = errors[flushed++]; system_error != 0) {
          error = host_.Failed(system_error, added[i].path);
        }
        if (error != kDosOk) {
          *failed = i;
          return error;
        }
      }
      return kDosOk;
    }

   private:
    struct Added {
      std::string path;
      int error;   // of the name's resolution
      bool found;  // so handed to the pools
    };
    PosixHost& host_;
    FileCallPool pool_{kFileCallThreads};
    std::vector<Added> added_;
  };

  std::unique_ptr<FileSyncs> StartFileSyncs() override {
    return std::make_unique<ThreadedSyncs>(*this);
  }

  Status DeleteFiles(const std::vector<std::string>& names, std::size_t* failed) override {
    FileCallPool pool(kFileCallThreads);
    constexpr int kHandedOver = -1;
    std::vector<int> codes(names.size(), kDosOk);  // of the resolution, or kHandedOver
    std::vector<ResolvedName> directories;
    for (std::size_t i = 0; i < names.size(); ++i) {
      ResolvedName resolved = names_.Resolve(names[i]);
      codes[i] = resolved.error != kDosOk ? resolved.error : resolved.exists ? kHandedOver : kDosOk;
      if (codes[i] == kHandedOver) pool.Add(names_.SystemPath(resolved.path), DeleteByPath);
      if (std::none_of(directories.begin(), directories.end(), [&](const ResolvedName& known) {
            return known.directory == resolved.directory;
          }))
        directories.push_back(std::move(resolved));
    }
    const std::vector<int> errors = pool.Finish();
    // Several names went at once; the next look rescans what is left, so nothing needed
    // bringing up to date first.
    for (const ResolvedName& directory : directories) names_.Forget(directory);
    std::size_t next_result = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      int error = codes[i];
      if (error == kHandedOver) {
        const int system_error = errors[next_result++];
        error = system_error == 0 ? kDosOk : DosErrorFromErrno(system_error);
      }
      if (error != kDosOk) {
        *failed = i;
        return error;
      }
    }
    return kDosOk;
  }


  Status StartWriteBack(FileHandle handle, std::int64_t offset, std::int64_t length) override {
    return StartDeviceWrite(handle, offset, length);
  }

  Status CreateTemporary(std::string_view final_name, FileHandle* handle,
                      std::string* temporary) override {
    *handle = kNoFile;
    ResolvedName resolved = names_.Resolve(final_name);
    if (resolved.error != kDosOk) return resolved.error;
    return CreateTemporaryBeside(resolved, handle, temporary);
  }

  Status CreateTemporaryForNew(std::string_view final_name, FileHandle* handle,
                            std::string* temporary) override {
    *handle = kNoFile;
    ResolvedName resolved = names_.Resolve(final_name);
    if (resolved.error != kDosOk) return resolved.error;
    if (resolved.exists) return kDosFileExists;
    return CreateTemporaryBeside(resolved, handle, temporary);
  }

  Status ReplaceFile(std::string_view temporary, std::string_view final_name) override {
    // A temporary is our own name, exactly as CreateTemporary gave it.
    ResolvedName from = SplitName(temporary);
    ResolvedName to = names_.Resolve(final_name);
    if (from.error != kDosOk) return from.error;
    if (to.error != kDosOk) return to.error;
    if (to.exists) {
      struct stat info{};
      if (to.entry_info) info = *to.entry_info;
      const bool looked = to.entry_info || names_.Stat(to.path, &info, false) == 0;
      if (looked && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return S_ISDIR(info.st_mode) ? kDosAccessDenied : kRefusedNotRegular;
    }
    names_.Refresh(to);
    if (names_.Rename(from.path, to.path) != 0) return Failed(errno, to.path);
    names_.NoteRenamed(from, to, to.exists);
    return kDosOk;
  }

  Status RenameToNew(std::string_view from_name, std::string_view to_name) override {
    ResolvedName from = names_.Resolve(from_name);
    ResolvedName to = names_.Resolve(to_name);
    if (from.error != kDosOk) return from.error;
    if (to.error != kDosOk) return to.error;
    if (!from.exists) return kDosFileNotFound;
    if (to.exists) return kDosAccessDenied;
    names_.Refresh(from);
    if (int failure = RenameUnlessTaken(names_.SystemPath(from.path), names_.SystemPath(to.path));
        failure != 0)
      return DosErrorFromErrno(failure);
    names_.NoteRenamed(from, to, false);
    return kDosOk;
  }

  Status CreateNewFile(std::string_view name, FileHandle* handle) override {
    *handle = kNoFile;
    ResolvedName resolved = names_.Resolve(name);
    if (resolved.error != kDosOk) return UnusableName(resolved);
    if (resolved.exists) return Failed(EEXIST, resolved.path);
    names_.Refresh(resolved);
    int descriptor;
    do descriptor = names_.Open(resolved.path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return Failed(errno, resolved.path, errno == ENOENT);
    names_.NoteCreated(resolved);
    *handle = descriptor;
    handle_paths_[descriptor] = resolved.path;
    return kDosOk;
  }

  Status MakeDirectory(std::string_view name) override {
    ResolvedName resolved = names_.Resolve(name);
    if (resolved.error != kDosOk) return UnusableName(resolved);
    if (resolved.exists) return Failed(EEXIST, resolved.path);
    names_.Refresh(resolved);
    if (mkdir(names_.SystemPath(resolved.path).c_str(), 0700) != 0) return Failed(errno, resolved.path, errno == ENOENT);
    names_.NoteCreated(resolved);
    return kDosOk;
  }

  Status ListDirectory(std::string_view directory, std::vector<std::string>* names) override {
    names->clear();
    ResolvedName resolved = names_.Resolve(std::string(directory) + "/x");
    if (resolved.error != kDosOk) return resolved.error;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(names_.SystemPath(resolved.directory).c_str()),
                                                closedir);
    if (!listing) return Failed(errno, resolved.directory, errno == ENOENT);
    while (dirent* entry = readdir(listing.get())) {
      std::string_view entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") names->emplace_back(entry_name);
    }
    std::sort(names->begin(), names->end());
    return kDosOk;
  }

  Status RemoveTree(std::string_view directory) override {
    ResolvedName inside = names_.Resolve(std::string(directory) + "/x");
    if (inside.error != kDosOk) return inside.error;
    struct stat info;
    const std::string system_directory = names_.SystemPath(inside.directory);
    if (lstat(system_directory.c_str(), &info) != 0) return DosErrorFromErrno(errno, errno == ENOENT);
    if (!S_ISDIR(info.st_mode)) return DosErrorFromErrno(ENOTDIR);
    ::corvane::RemoveTree(system_directory);
    names_.Forget(inside);
    names_.Forget(SplitName(inside.directory));
    return lstat(system_directory.c_str(), &info) == 0 ? kDosAccessDenied : kDosOk;
  }

  std::unique_ptr<WorkingDirectory> MakeWorkingDirectory(std::string_view parent,
                                                         std::string* error) override {
    std::unique_ptr<ScratchDirectory> scratch = ScratchDirectory::Create(std::string(parent), error);
    if (!scratch) return nullptr;
    return std::make_unique<ScratchWorkingDirectory>(std::move(scratch));
  }

  Status DeleteTemporaries(std::string_view directory) override {
    ResolvedName resolved = names_.Resolve(std::string(directory) + "/x");
    if (resolved.error != kDosOk) return resolved.error;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(names_.SystemPath(resolved.directory).c_str()),
                                                closedir);
    if (!listing) return DosErrorFromErrno(errno, errno == ENOENT);
    std::vector<std::string> found;
    while (dirent* entry = readdir(listing.get())) {
      std::string_view name = entry->d_name;
      // Only what CreateTemporary makes: a regular file named ".NAME<mark>PID-N". Anything
      // else that merely looks like one is somebody else's, and stays.
      struct stat info;
      if (IsHiddenTemporaryName(name) &&
          fstatat(dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode))
        found.emplace_back(name);
    }
    int result = kDosOk;
    for (const std::string& name : found) {
      ResolvedName temporary = names_.Resolve(resolved.directory + "/" + name);
      names_.Refresh(temporary);
      if (names_.Unlink(temporary.path) != 0 && errno != ENOENT) {
        result = DosErrorFromErrno(errno);
        continue;
      }
      names_.NoteDeleted(temporary);
    }
    return result;
  }

  Status TryLockDirectory(std::string_view directory, FileHandle* handle) override {
    *handle = kNoFile;
    ResolvedName resolved = names_.Resolve(std::string(directory) + "/x");
    if (resolved.error != kDosOk) return resolved.error;
    DescriptorGuard locked(names_.Open(resolved.directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (locked.fd < 0) return DosErrorFromErrno(errno, errno == ENOENT);
    std::string where;
    int error = 0;
    const int descriptor = LockDirectoryForUser(locked.fd, &where, &error);
    if (descriptor < 0) {
      if (error == EWOULDBLOCK) return kDosLockViolation;
      if (error != EPERM) return Failed(error, where);
      return Refused(kRefusedNotPrivate, where).WithCode(kDosAccessDenied);
    }
    *handle = descriptor;
    handle_paths_[descriptor] = where;
    return kDosOk;
  }

  Status CloseFile(FileHandle handle) override {
    const std::string path = PathOf(handle);
    handle_paths_.erase(handle);
    if (close(handle) == 0 || errno == EINTR) return kDosOk;
    return Failed(errno, path);
  }

  Status DeleteFile(std::string_view name) override {
    ResolvedName resolved = names_.Resolve(name);
    if (resolved.error != kDosOk) return resolved.error;
    if (!resolved.exists) return kDosFileNotFound;
    // An exact name skipped the listing check in Resolve.
    names_.Refresh(resolved);
    if (names_.Unlink(resolved.path) != 0) return DosErrorFromErrno(errno);
    names_.NoteDeleted(resolved);
    return kDosOk;
  }

  Status CheckDeletable(std::string_view name) override {
    ResolvedName resolved = names_.Resolve(name);
    if (resolved.error != kDosOk) return resolved.error;
    if (!resolved.exists) return kDosOk;
    struct stat directory, entry;
    if (resolved.entry_info)
      entry = *resolved.entry_info;
    else if (names_.Stat(resolved.path, &entry, false) != 0)
      return DosErrorFromErrno(errno);
    if (names_.Stat(resolved.directory, &directory, true) != 0) return DosErrorFromErrno(errno);
    // The rules unlink(2) applies, looked at beforehand: write and search permission on the
    // directory (a read-only mount refuses too), and the sticky bit's owner rule.
    if (names_.Access(resolved.directory, W_OK | X_OK) != 0)
      return Failed(errno, resolved.path);
    const uid_t user = geteuid();
    if ((directory.st_mode & S_ISVTX) != 0 && user != 0 && entry.st_uid != user &&
        directory.st_uid != user)
      return Failed(EPERM, resolved.path);
    return kDosOk;
  }

  Status DescribeFile(FileHandle handle, EntryInfo* entry) override {
    struct stat info;
    if (fstat(handle, &info) != 0) return DosErrorFromErrno(errno);
    *entry = Described(info);
    return kDosOk;
  }

  std::optional<EntryInfo> FindEntry(std::string_view name) override {
    ResolvedName resolved = names_.Resolve(name);
    if (resolved.error != kDosOk || !resolved.exists) return std::nullopt;
    struct stat info;
    if (resolved.entry_info)
      info = *resolved.entry_info;
    else if (names_.Stat(resolved.path, &info, false) != 0)
      return std::nullopt;
    EntryInfo entry;
    entry.is_link = S_ISLNK(info.st_mode);
    // A dangling link is still an entry of its directory.
    if (entry.is_link) names_.Stat(resolved.path, &info, true);
    const bool is_link = entry.is_link;
    entry = Described(info);
    entry.is_link = is_link;
    return entry;
  }

  Status SyncDirectoryOf(std::string_view name) override {
    return SyncThroughDirectoryOf(name, [](int descriptor) {
      return fsync(descriptor) == 0 || errno == EINVAL;
    });
  }

  Status AnchorDirectory(std::string_view directory) override {
    std::string refused_link;
    const int error = names_.Anchor(directory, &refused_link);
    if (!refused_link.empty()) return Refused(kRefusedOthersLink, refused_link);
    return error == 0 ? kDosOk : DosErrorFromErrno(error, error == ENOENT);
  }

  std::string NameOnDisk(std::string_view name) override {
    ResolvedName resolved = names_.Resolve(name);
    return resolved.error == kDosOk && resolved.exists ? resolved.path : std::string(name);
  }


  std::optional<std::string> GetEnvironment(const char* variable) override {
    const char* value = std::getenv(variable);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  CalendarFields Now() override { return LocalTimeNow(); }

  int ZoneOffsetAtLocalTime(const CalendarFields& local) override {
    return corvane::ZoneOffsetAtLocalTime(local);
  }
  int ZoneOffsetAtUnixTime(std::int64_t unix_time) override {
    return corvane::ZoneOffsetAtUnixTime(unix_time);
  }

  void Delay(int milliseconds) override {
    FlushStandardOutput();
    if (milliseconds <= 0) return;
    timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends the pause: the run is to end at once.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR && !SignalPending()) {
    }
  }

  void RandomBytes(void* buffer, std::size_t count) override {
    FillRandom(static_cast<unsigned char*>(buffer), count);
  }

  std::string ProgramPath() override {
    const char* path_variable = std::getenv("PATH");
    std::optional<std::string> found = FindProgramPath(
        argv0_, start_directory_,
        path_variable ? std::optional<std::string_view>(path_variable) : std::nullopt);
    if (found) return *found;
    std::vector<char> link(PATH_MAX + 1);
    ssize_t length = readlink("/proc/self/exe", link.data(), link.size() - 1);
    if (length > 0) return std::string(link.data(), static_cast<std::size_t>(length));
    return argv0_;
  }

  void* AllocateBlock(std::size_t size) override { return std::calloc(size == 0 ? 1 : size, 1); }
  void FreeBlock(void* block) override { std::free(block); }

  // The host cannot say how much it could still give, so we find out: the largest block
  // of whole 16-byte units, up to about a megabyte, that malloc grants right now.
  std::size_t LargestFreeBlock() override {
    std::size_t low = 0, high = kLargestBlockProbeLimit / 16;
    while (low < high) {
      std::size_t middle = (low + high + 1) / 2;
      void* probe = std::malloc(middle * 16);
      if (probe != nullptr) {
        std::free(probe);
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    return low * 16;
  }

  void WriteStandardOutput(std::string_view bytes) override {
    if (!output_checked_) {
      output_checked_ = true;
      if (isatty(STDOUT_FILENO) != 1) output_ = std::make_unique<BackgroundOutput>(STDOUT_FILENO);
    }
    if (output_ != nullptr) {
      output_->Write(bytes);
    } else {
      WriteAllBytes(STDOUT_FILENO, bytes.data(), bytes.size());
    }
  }
  void WriteStandardError(std::string_view bytes) override {
    FlushStandardOutput();
    WriteAllBytes(STDERR_FILENO, bytes.data(), bytes.size());
  }
  int ReadKey() override {
    FlushStandardOutput();
    return ReadOneKey(STDIN_FILENO);
  }
  bool StandardInputIsTerminal() override { return isatty(STDIN_FILENO) == 1; }
  bool StandardOutputIsTerminal() override { return isatty(STDOUT_FILENO) == 1; }
  bool StandardErrorIsTerminal() override { return isatty(STDERR_FILENO) == 1; }
  int StandardErrorColumns() override {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
  }

 private:
  static EntryInfo Described(const struct stat& info) {
    EntryInfo entry;
    entry.is_directory = S_ISDIR(info.st_mode);
    entry.is_regular = S_ISREG(info.st_mode);
    entry.size = static_cast<std::uint64_t>(info.st_size);
    entry.device = static_cast<std::uint64_t>(info.st_dev);
    entry.inode = static_cast<std::uint64_t>(info.st_ino);
    entry.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    entry.foreign = info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return entry;
  }

  // The temporary of a final name resolved by the caller.
  Status CreateTemporaryBeside(const ResolvedName& resolved, FileHandle* handle,
                            std::string* temporary) {
    // The name the caller knows: beside the final name, in the directory as it named it.
    std::string path;
    const std::string final_path = resolved.directory + "/" + resolved.entry;
    const int descriptor = CreateHiddenTemporary(
        final_path, 0666, &path, [this](const std::string& name, int flags, unsigned mode) {
          return names_.Open(name, flags, static_cast<mode_t>(mode));
        });
    // Noted under the final name: the user knows that one, not the temporary's.
    if (descriptor < 0) return Failed(errno, final_path, errno == ENOENT);
    names_.NoteCreated(SplitName(path));
    *handle = descriptor;
    *temporary = path;
    handle_paths_[descriptor] = path;
    return kDosOk;
  }

  // Runs sync on a descriptor of the directory that holds name.
  template <typename Sync>
  Status SyncThroughDirectoryOf(std::string_view name, Sync sync) {
    ResolvedName resolved = names_.Resolve(name);
    if (resolved.error != kDosOk) return resolved.error;
    int descriptor = names_.Open(resolved.directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return Failed(errno, resolved.directory, errno == ENOENT);
    Status result = sync(descriptor) ? Status() : Failed(errno, resolved.directory);
    close(descriptor);
    return result;
  }

  std::string PathOf(FileHandle handle) const {
    auto found = handle_paths_.find(handle);
    return found == handle_paths_.end() ? std::string() : found->second;
  }

  void FlushStandardOutput() {
    if (output_ != nullptr) output_->Flush();
  }

  std::string argv0_;
  std::string start_directory_;
  NameResolver names_;
  std::unordered_map<FileHandle, std::string> handle_paths_;
  // Standard output when it is not a terminal; written out at the latest when the host goes.
  bool output_checked_ = false;
  std::unique_ptr<BackgroundOutput> output_;
};

// One job at a time on a thread of its own: Start hands a job over, Wait takes its errno
// and byte count. Only the system calls of the job run there; the caller turns the result
// into a DOS code (and remembers a failure) on its own thread, so the host's state is
// touched by one thread only.
class JobThread {
 public:
  using Job = std::function<int(std::size_t* done)>;

  JobThread() : thread_([this] { Run(); }) {}
  ~JobThread() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();  // after the job under way
  }

  void Start(Job job) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    job_ = std::move(job);
    busy_ = true;
    lock.unlock();
    changed_.notify_all();
  }

  Status Wait(std::size_t* done) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    *done = std::exchange(done_, 0);
    return std::exchange(error_, 0);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || quit_; });
      if (!busy_) return;
      Job job = std::move(job_);
      lock.unlock();
      std::size_t done = 0;
      const int error = job(&done);
      lock.lock();
      done_ = done;
      error_ = error;
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;  // a job is handed over and not yet done
  bool quit_ = false;
  Job job_;
  std::size_t done_ = 0;
  int error_ = 0;
  std::thread thread_;  // last: it starts once everything above is set up
};

// Each block is written while the conversion fills the next one.
class ThreadBlockWrites final : public BlockWrites {
 public:
  ThreadBlockWrites(PosixHost& host, FileHandle handle) : host_(host), handle_(handle) {}

  // With each write-back the device is also asked to flush what it has so far: on a
  // virtual disk that flush writes out the host's cache, which otherwise all waits for the
  // flush at the end.
  void Start(const void* buffer, std::size_t count, bool write_back) override {
    jobs_.Start([this, buffer, count, write_back](std::size_t* done) {
      const int error = WriteBytes(handle_, buffer, count, done);
      written_ += static_cast<std::int64_t>(*done);
      if (error == 0 && write_back) {
        StartDeviceWrite(handle_, write_back_from_, written_ - write_back_from_);
        write_back_from_ = written_;
        flushes_.Request();
      }
      return error;
    });
  }

  Status Wait(std::size_t* transferred) override {
    return host_.WriteResult(handle_, jobs_.Wait(transferred));
  }

  Status Finish() override { return host_.CallResult(handle_, flushes_.Finish()); }

 private:
  PosixHost& host_;
  const FileHandle handle_;
  std::int64_t written_ = 0;  // the jobs' own
  std::int64_t write_back_from_ = 0;
  BackgroundFlush flushes_{handle_};
  JobThread jobs_;  // last: gone first, after the block under way
};

// The next block is read while the conversion works on this one.
class ThreadBlockReads final : public BlockReads {
 public:
  ThreadBlockReads(PosixHost& host, FileHandle handle) : host_(host), handle_(handle) {}

  void Start(void* buffer, std::size_t count, std::int64_t offset) override {
    jobs_.Start([this, buffer, count, offset](std::size_t* done) {
      return ReadBytesAt(handle_, buffer, count, offset, done);
    });
  }

  Status Wait(std::size_t* transferred) override {
    return host_.CallResult(handle_, jobs_.Wait(transferred));
  }

 private:
  PosixHost& host_;
  const FileHandle handle_;
  JobThread jobs_;
};

std::unique_ptr<BlockWrites> PosixHost::StartBlockWrites(FileHandle handle) {
  try {
    return std::make_unique<ThreadBlockWrites>(*this, handle);
  } catch (const std::system_error&) {
    return Host::StartBlockWrites(handle);  // no thread to be had: written at once
  }
}

std::unique_ptr<BlockReads> PosixHost::StartBlockReads(FileHandle handle) {
  try {
    return std::make_unique<ThreadBlockReads>(*this, handle);
  } catch (const std::system_error&) {
    return Host::StartBlockReads(handle);  // no thread to be had: read at once
  }
}

}  // namespace

std::string_view RefusalReason(int code) {
  switch (code) {
    case kRefusedSymbolicLink: return "is a symbolic link";
    case kRefusedNotRegular: return "is not a regular file";
    case kRefusedOtherNames: return "has other names";
    case kRefusedOwnFile: return "is one of Corvane's own files";
    case kRefusedOthersLink: return "is a symbolic link of another user";
    case kRefusedNotPrivate: return "is not a private directory of this user";
    default: return "";
  }
}

namespace {

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  return buffer.data();
}

// A standard stream the program was started without is taken by /dev/null, so no file
// opened later becomes descriptor 0, 1 or 2 and takes the console's output or key reads.
void OccupyClosedStandardStreams() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int placeholder = open("/dev/null", O_RDWR);
    if (placeholder >= 0 && placeholder != descriptor) {
      dup2(placeholder, descriptor);
      close(placeholder);
    }
  }
}

}  // namespace

std::unique_ptr<Host> MakePosixHost(std::string_view argv0) {
  OccupyClosedStandardStreams();
  // A closed pipe or the file size limit must give an error to handle, not end the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  return std::make_unique<PosixHost>(argv0, CurrentDirectory());
}

}  // namespace corvane
