/*
 * Settles on a lock directory from the environment or the password entry, makes and checks it,
 * then creates the lock file in it and takes a flock without waiting. LockDirectoryForUser drives
 * the other functions in that order and reports through *where how far it got. The descriptor it
 * returns carries the lock, so the caller must keep it open for as long as the lock is to hold.
 * The lock file stays behind afterwards; a file without a flock on it blocks nobody.
 */
#include "host/user_locks.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix_calls.h"

namespace corvane {
namespace {

// Unset, empty and relative values all come back as nullopt, so the caller moves on to its next
// choice. Trailing slashes go: "/run/user/1000//" becomes "/run/user/1000", while "/" keeps its
// single character.
std::optional<std::string> AbsoluteSetting(
    const std::function<std::optional<std::string>(const char*)>& environment, const char* name) {
  std::optional<std::string> value = environment(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  while (value->size() > 1 && value->back() == '/') value->pop_back();
  return value;
}

std::optional<std::string> PasswordHome() {
  // The entry lies in storage the C library reuses, hence the copy into a string below. The
  // effective user is also the one the owner check in OpenPrivateDirectory compares with.
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') return std::nullopt;
  return std::string(entry->pw_dir);
}

// Opens the lock directory, making it (mode 0700, and its missing parents) when it is not
// there. An entry that is a link, no directory, somebody else's or open to group or others
// is refused (EPERM): whoever could write there could hold or break our locks.
int OpenPrivateDirectory(const std::string& path, int* error) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0)
    MakeMissingDirectories(path.substr(0, slash));  // the open below tells
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = errno;
    return -1;
  }
  int descriptor;
  do descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    *error = errno == ELOOP || errno == ENOTDIR ? EPERM : errno;
    return -1;
  }
  struct stat info;
  // Checked on the open descriptor, not the path, so the directory examined is the one the lock
  // file is then opened in. Mode 0700 & 077 is 0 and passes; 0750 & 077 is 050 and is refused.
  if (::fstat(descriptor, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    ::close(descriptor);
    *error = EPERM;
    return -1;
  }
  return descriptor;
}

}  // namespace

std::optional<std::string> UserLockDirectory(
    const std::function<std::optional<std::string>(const char*)>& environment,
    const std::function<std::optional<std::string>()>& home) {
  if (auto runtime = AbsoluteSetting(environment, "XDG_RUNTIME_DIR")) return *runtime + "/corvane";
  if (auto cache = AbsoluteSetting(environment, "XDG_CACHE_HOME")) return *cache + "/corvane/locks";
  std::optional<std::string> user_home = AbsoluteSetting(environment, "HOME");
  if (!user_home) user_home = home();
  if (!user_home) return std::nullopt;
  // A home of "/" is dropped here, giving "/.cache/corvane/locks" without a doubled slash.
  return (*user_home == "/" ? std::string() : *user_home) + "/.cache/corvane/locks";
}

std::string LockFileName(std::uint64_t device, std::uint64_t inode) {
  return "lock-" + std::to_string(device) + "-" + std::to_string(inode);
}

int LockDirectoryForUser(int directory_fd, std::string* where, int* error) {
  struct stat locked;
  if (::fstat(directory_fd, &locked) != 0) {
    *error = errno;
    return -1;
  }
  std::optional<std::string> directory = UserLockDirectory(
      [](const char* name) -> std::optional<std::string> {
        const char* value = ::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
      },
      PasswordHome);
  if (!directory) {
    *where = "~/.cache/corvane/locks";
    *error = ENOENT;
    return -1;
  }
  *where = *directory;
  DescriptorGuard private_directory(OpenPrivateDirectory(*directory, error));
  // *where still names the directory at this point; it becomes the lock file's path only once the
  // directory has passed.
  if (private_directory.fd < 0) return -1;
  const std::string name = LockFileName(static_cast<std::uint64_t>(locked.st_dev),
                                        static_cast<std::uint64_t>(locked.st_ino));
  *where = *directory + "/" + name;
  int descriptor;
  do descriptor = ::openat(private_directory.fd, name.c_str(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    *error = errno == ELOOP ? EPERM : errno;
    return -1;
  }
  struct stat info;
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    *error = EPERM;
    return -1;
  }
  int result;
  // A flock belongs to the open file, so a second call for the same directory fails even within
  // this process while the first descriptor is open.
  do result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    *error = errno;
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace corvane
