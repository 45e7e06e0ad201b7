/*
 * Wraps POSIX calls so that writes run until all bytes are out and new names never replace
 * existing ones. Failures come back through errno or as its value, except in
 * MakeMissingDirectories, which drops them. The only shared state is an atomic counter, so threads
 * draw different numbers.
 */
#include "host/posix_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/temporary_names.h"

namespace corvane {
namespace {

// Temporaries made by this process so far: with the process id, a name no other run uses.
std::atomic<unsigned> temporaries_made{0};

}  // namespace

bool WriteAllBytes(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

int DescriptorGuard::Close() {
  if (fd < 0) return 0;
  const int result = ::close(fd);
  // Cleared even when close fails, so the destructor cannot close a number since reused.
  fd = -1;
  return result;
}

void MakeMissingDirectories(const std::string& directory) {
  for (std::size_t at = 0; at != std::string::npos;) {
    // Starting past the last slash skips a leading one: "/a/b" gives "/a", then, with no slash
    // left, the whole "/a/b".
    at = directory.find('/', at + 1);
    const std::string part = directory.substr(0, at);
    if (!part.empty()) ::mkdir(part.c_str(), 0700);
  }
}

int RenameUnlessTaken(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return errno;
  return 0;
}

int CreateHiddenTemporary(const std::string& final_path, unsigned mode, std::string* temporary,
                          const OpenPath& open_path) {
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = HiddenTemporaryPath(final_path, ::getpid(), ++temporaries_made);
    int descriptor;
    do descriptor = open_path ? open_path(path, kFlags, mode) : ::open(path.c_str(), kFlags, mode);
    while (descriptor < 0 && errno == EINTR);
    // The name is taken; the next attempt draws a new number, hence a new name.
    if (descriptor < 0 && errno == EEXIST) continue;
    if (descriptor >= 0) *temporary = std::move(path);
    return descriptor;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace corvane
