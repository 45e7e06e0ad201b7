/*
 * Makes a uniquely named directory and deletes it with its contents when the owning object is
 * destroyed. RemoveTree opens the top directory and hands the descriptor to EmptyDirectory, which
 * recurses into subdirectories and holds one descriptor open per level. Removal is best effort:
 * what cannot be deleted is skipped, and no error is reported.
 */
#include "host/scratch_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvane {
namespace {

// Empties the directory open as fd, descending by descriptor (openat with O_NOFOLLOW), so
// nothing outside it can be reached through a name that changes meanwhile.
void EmptyDirectory(int fd) {
  // On success the stream owns fd and closedir closes it; only a failed call leaves fd to close by
  // hand.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // Names are collected first, since deleting entries during a readdir scan can affect what it
  // returns.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) continue;
    // These are the errors unlinkat gives for a directory; after any other error the entry stays.
    if (errno != EISDIR && errno != EPERM) continue;
    int child = ::openat(::dirfd(dir), name.c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    EmptyDirectory(child);
    ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
}

}  // namespace

ScratchDirectory::~ScratchDirectory() { RemoveTree(path_); }

std::unique_ptr<ScratchDirectory> ScratchDirectory::Create(const std::string& parent,
                                                           std::string* error) {
  std::string pattern = parent;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "corvane-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    *error = parent + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ScratchDirectory>(new ScratchDirectory(name.data()));
}

void RemoveTree(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  EmptyDirectory(fd);
  ::rmdir(directory.c_str());
}

}  // namespace corvane
