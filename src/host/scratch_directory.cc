/*
 * Creates a locked working directory for a run and deletes those that earlier runs left behind.
 * Create first sweeps the parent, then makes the directory and locks a file in it; the destructor
 * deletes the tree and only then lets go of the lock. The sweep picks entries by name, owner and
 * mode, then goes by that lock, or by age where the file is missing. Both deletions go through
 * EmptyDirectory, which skips what it cannot remove.
 */
#include "host/scratch_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

// Empties the directory open as fd, descending by descriptor (openat with O_NOFOLLOW), so
// nothing outside it can be reached through a name that changes meanwhile.
void EmptyDirectory(int fd) {
  DIR* dir = ::fdopendir(fd);
  // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
  // Either way the caller must not close it again.
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // Names are gathered before anything is deleted, since readdir need not give a consistent
  // listing while entries go.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) continue;
    // Without AT_REMOVEDIR, unlinkat refuses a directory with EISDIR on Linux or EPERM by POSIX;
    // after another error the entry is left alone.
    if (errno != EISDIR && errno != EPERM) continue;
    int child = ::openat(::dirfd(dir), name.c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    EmptyDirectory(child);
    ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
}

constexpr std::string_view kScratchPrefix = "corvane-";

bool IsScratchName(std::string_view name) {
  // The prefix has 8 characters, so only 14-character names pass: "corvane-aB3x9Z" does,
  // "corvane-aB3x9" does not.
  if (name.size() != kScratchPrefix.size() + 6 || name.substr(0, kScratchPrefix.size()) != kScratchPrefix)
    return false;
  for (char c : name.substr(kScratchPrefix.size()))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool IsOurPrivateDirectory(const struct stat& info) {
  // Mode 0700 passes; 0750 leaves 050 under the mask and fails.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Whether the scratch directory open as fd is one a killed run left: its in-use file
// unlocked (or, without one, untouched for an hour). *lock receives the file locked now,
// held while the directory goes so no run can take it meanwhile.
bool Abandoned(int fd, const struct stat& info, int* lock) {
  *lock = ::openat(fd, kScratchLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // A true result here leaves -1 in *lock, as there is no file to hold; an mtime of 1000 needs a
  // clock of at least 4601.
  if (*lock < 0) return errno == ENOENT && info.st_mtime + 3600 < ::time(nullptr);
  struct stat file;
  // A flock belongs to the open file, so a directory this same process holds through another open
  // also counts as in use.
  if (::fstat(*lock, &file) != 0 || !S_ISREG(file.st_mode) || ::flock(*lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(*lock);
    *lock = -1;
    return false;
  }
  return true;
}

}  // namespace

ScratchDirectory::~ScratchDirectory() {
  RemoveTree(path_);
  if (lock_ >= 0) ::close(lock_);
}

int RemoveAbandonedScratch(const std::string& parent) {
  const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return 0;
  DIR* listing = ::fdopendir(parent_fd);
  if (listing == nullptr) {
    ::close(parent_fd);
    return 0;
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(listing))
    if (IsScratchName(entry->d_name)) names.emplace_back(entry->d_name);
  int removed = 0;
  for (const std::string& name : names) {
    struct stat seen, opened;
    if (::fstatat(parent_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !IsOurPrivateDirectory(seen))
      continue;
    const int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // The entry opened must be the one looked at, not one put there since.
    int lock = -1;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
        !IsOurPrivateDirectory(opened) || !Abandoned(fd, opened, &lock)) {
      ::close(fd);
      continue;
    }
    EmptyDirectory(fd);  // closes fd
    // This fails if something inside could not be deleted; the directory then stays and is not
    // counted.
    if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
    if (lock >= 0) ::close(lock);
  }
  ::closedir(listing);
  return removed;
}

std::unique_ptr<ScratchDirectory> ScratchDirectory::Create(const std::string& parent,
                                                           std::string* error) {
  RemoveAbandonedScratch(parent);
  std::string pattern = parent;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += std::string(kScratchPrefix) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    *error = parent + ": " + std::strerror(errno);
    return nullptr;
  }
  // Owned from here on, so the error return below also deletes the directory; -1 tells the
  // destructor there is no descriptor to close.
  std::unique_ptr<ScratchDirectory> scratch(new ScratchDirectory(name.data(), -1));
  const std::string lock_path = scratch->path_ + "/" + kScratchLockName;
  scratch->lock_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (scratch->lock_ < 0 || ::flock(scratch->lock_, LOCK_EX | LOCK_NB) != 0) {
    *error = lock_path + ": " + std::strerror(errno);
    return nullptr;
  }
  return scratch;
}

void RemoveTree(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  EmptyDirectory(fd);
  ::rmdir(directory.c_str());
}

}  // namespace corvane
