// System calls the real host shares among its files: renames that never replace, new
// temporaries, descriptors closed by scope and whole writes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace corvane {

// Renames from to to unless to exists. 0, or the errno (EEXIST when to exists).
int RenameUnlessTaken(const std::string& from, const std::string& to);
// Creates a new temporary of the hidden shape (host/temporary_names.h) beside final_path
// (O_EXCL, no link followed; mode as for open(2), the umask applied): its descriptor with
// *temporary set, or -1 with errno. open_path makes the call (open(2) when empty), so a
// caller can name the file from a directory descriptor it holds.
using OpenPath = std::function<int(const std::string& path, int flags, unsigned mode)>;
int CreateHiddenTemporary(const std::string& final_path, unsigned mode, std::string* temporary,
                          const OpenPath& open_path = {});

// Makes directory and its missing parents, each mode 0700; what fails is left to the
// caller's next call on the directory to tell.
void MakeMissingDirectories(const std::string& directory);

// A descriptor closed when the guard goes, so a run ended by an exception leaves none open.
struct DescriptorGuard {
  explicit DescriptorGuard(int descriptor) : fd(descriptor) {}
  ~DescriptorGuard() { Close(); }
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  // The result of close(2); 0 when none was open.
  int Close();
  int fd;
};

// Writes all of data to the descriptor, retrying EINTR; a write that makes no progress
// counts as a full disk (errno ENOSPC).
bool WriteAllBytes(int fd, const char* data, std::size_t size);

}  // namespace corvane
