// Directory locks that only the running user can hold. A flock on the locked directory
// itself could be taken by anyone who can read it, so the lock is a file in a directory of
// the user's own instead, named after the locked directory's device and inode.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

// Where the user's locks live: $XDG_RUNTIME_DIR/corvane, else $XDG_CACHE_HOME/corvane/locks,
// else $HOME/.cache/corvane/locks (relative or empty settings are passed over, as the XDG
// rules say). home gives the home directory when HOME is unset; nullopt when nothing does.
std::optional<std::string> UserLockDirectory(
    const std::function<std::optional<std::string>(const char*)>& environment,
    const std::function<std::optional<std::string>()>& home);

// "lock-DEV-INO", the lock file for the directory with that device and inode.
std::string LockFileName(std::uint64_t device, std::uint64_t inode);

// For the real host: takes an exclusive lock, without waiting, on the directory open as
// directory_fd. The lock file's descriptor, or -1 with *error the errno (EWOULDBLOCK while
// another process holds it; EPERM when the lock directory is not private, *where naming
// it) and *where the path that failed.
int LockDirectoryForUser(int directory_fd, std::string* where, int* error);

}  // namespace corvane
