/*
 * Takes a directory's lock through a real host for the lifetime of the object, and works out
 * separately which lock file that is.
 */
#include "testing/held_lock.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "host/user_locks.h"

namespace corvane::testing {

HeldLock::HeldLock(const std::string& directory) : host_(MakePosixHost("corvane")) {
  result_ = host_->TryLockDirectory(directory, &handle_);
  struct stat info;
  std::optional<std::string> place = UserLockDirectory(
      [](const char* name) -> std::optional<std::string> {
        const char* value = getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
      },
      [] { return std::optional<std::string>(); });
  // The name is built from the directory's device and inode, so lock_file_ stays empty when stat
  // fails.
  if (place && stat(directory.c_str(), &info) == 0)
    lock_file_ = *place + "/" + LockFileName(info.st_dev, info.st_ino);
}

HeldLock::~HeldLock() {
  if (handle_ != kNoFile) host_->CloseFile(handle_);
}

}  // namespace corvane::testing
