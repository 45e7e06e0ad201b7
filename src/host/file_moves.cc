/*
 * Puts files under their final names in one step and makes the new name durable by flushing its
 * directory. A copy goes into a hidden temporary beside the target, is flushed and closed, and
 * only then renamed over it, so a failure before the rename leaves the target as it was. The
 * temporary's name is built and recognised here by the same pattern, and a process-wide atomic
 * counter keeps the names apart.
 */
#include "host/file_moves.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

// "out/a.zip" gives "out", "/a.zip" gives "/", and a bare "a.zip" gives ".", so the result can
// always be opened as a directory.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporaries made by this process so far: with the process id, a name no other run uses.
std::atomic<unsigned> temporaries_made{0};

void SyncDirectory(const std::string& directory) {
  // Best effort: the rename has already taken place, so a failure here is not reported to the
  // caller.
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteAllBytes(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    // A write may take only part of the data; the next round goes on from the first byte not yet
    // written.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

int DescriptorGuard::Close() {
  if (fd < 0) return 0;
  const int result = ::close(fd);
  // Cleared whatever close returned, so the destructor after an explicit Close does not close a
  // number that may by then belong to another file.
  fd = -1;
  return result;
}

int RenameUnlessTaken(const std::string& from, const std::string& to) {
  // The kernel checks and renames in one step; a separate look first would leave a gap in which
  // another process could create the target.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return errno;
  return 0;
}

RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to,
                                    std::string* error) {
  if (int failure = RenameUnlessTaken(from, to); failure != 0) {
    // A taken name is an ordinary outcome with its own result; *error is left untouched.
    if (failure == EEXIST) return RenameResult::kTargetExists;
    *error = std::strerror(failure);
    return RenameResult::kFailed;
  }
  SyncDirectory(DirectoryOf(to));
  return RenameResult::kDone;
}

std::string HiddenTemporaryPath(const std::string& final_path, long process, unsigned serial) {
  const std::size_t slash = final_path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // For "out/A.ZIP", process 12 and serial 3 this gives "out/.A.ZIP.corvane-tmp-12-3". Staying in
  // the same directory keeps the later rename within one file system.
  return final_path.substr(0, start) + "." + final_path.substr(start) +
         std::string(kTemporaryMark) + std::to_string(process) + "-" + std::to_string(serial);
}

int CreateHiddenTemporary(const std::string& final_path, unsigned mode, std::string* temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = HiddenTemporaryPath(final_path, ::getpid(), ++temporaries_made);
    int descriptor;
    do descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    while (descriptor < 0 && errno == EINTR);
    // An earlier process with the same id may have left this name behind, so the next serial is
    // tried; any other error ends the search with its errno.
    if (descriptor < 0 && errno == EEXIST) continue;
    if (descriptor >= 0) *temporary = std::move(path);
    return descriptor;
  }
  errno = EEXIST;
  return -1;
}

bool IsHiddenTemporaryName(std::string_view name) {
  const std::size_t mark = name.find(kTemporaryMark);
  // The mark must start at index 2 or later: the dot, then at least one character of the final
  // name.
  if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2) return false;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  const std::size_t dash = rest.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // "12-3" passes; "12-" and "12-3-4" do not, since everything after the first dash must be
  // digits.
  return dash != std::string_view::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

bool MakePrivateDirectories(const std::string& directory, std::string* error) {
  std::size_t at = 0;
  while (at != std::string::npos) {
    // Searching from at + 1 skips a leading slash: "/a/b" makes "/a", then "/a/b" once no slash is
    // left.
    at = directory.find('/', at + 1);
    std::string part = directory.substr(0, at);
    if (part.empty()) continue;
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  // mkdir reports EEXIST for a plain file too, so the end result is checked.
  if (!IsDirectory(directory)) {
    *error = directory + ": not a directory";
    return false;
  }
  return true;
}

bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* error) {
  // Non-blocking, so a FIFO put there after any earlier look cannot hang the open; what
  // was opened decides, and only a regular file is copied.
  int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) {
    *error = from + ": " + std::strerror(errno);
    return false;
  }
  struct stat source {};
  if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
    *error = from + ": not a regular file";
    ::close(in);
    return false;
  }
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  std::string temporary;
  int out = CreateHiddenTemporary(to, 0600, &temporary);
  if (out < 0) {
    *error = to + ": " + std::strerror(errno);
    ::close(in);
    return false;
  }
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (!WriteAllBytes(out, buffer, static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  // Flushed before the rename, or a crash could leave the final name on incomplete data.
  ok = ok && ::fsync(out) == 0;
  if (!ok) *error = to + ": " + std::strerror(errno);
  ::close(in);
  // A close error counts, but does not overwrite the message of an earlier failure.
  if (::close(out) != 0 && ok) {
    *error = to + ": " + std::strerror(errno);
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), to.c_str()) != 0) {
    *error = to + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(DirectoryOf(to));
  return true;
}

std::vector<std::string> ListRegularFiles(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    struct stat info {};
    // Links are judged as themselves and so left out; an entry that vanished since readdir is
    // passed over.
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode))
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

long long RegularFileSize(const std::string& path) {
  struct stat info {};
  // An empty file gives 0, distinct from -1; a link gives its target's size.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  // A link whose target is missing counts as absent.
  return ::stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace corvane
