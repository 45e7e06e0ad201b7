// Whole-file moves for the archive form: renames that never replace, atomic copies,
// private directories and directory listings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class RenameResult { kDone, kTargetExists, kFailed };

// For the host layer: renames from to to unless to exists, the one way both the archive
// form and the host's own renames avoid replacing. 0, or the errno (EEXIST when to exists).
int RenameUnlessTaken(const std::string& from, const std::string& to);
// Renames from to to, failing with kTargetExists instead of replacing an existing to; the
// directory of to is flushed afterwards.
RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to,
                                    std::string* error);
// Makes directory and any missing parents (mode 0700 for those made). False with *error.
bool MakePrivateDirectories(const std::string& directory, std::string* error);
// Marks our temporaries among the other hidden names of a directory: a temporary for NAME
// is ".NAME" + mark + "PID-N", so the next run that holds the directory's lock can tell a
// killed run's leftovers (Host::DeleteTemporaries) from anybody else's files.
inline constexpr std::string_view kTemporaryMark = ".corvane-tmp-";
// The temporary of that shape for final_path, by process and serial number.
std::string HiddenTemporaryPath(const std::string& final_path, long process, unsigned serial);
// Creates a new temporary of that shape beside final_path (O_EXCL, no link followed; mode
// as for open(2), the umask applied): its descriptor with *temporary set, or -1 with errno.
int CreateHiddenTemporary(const std::string& final_path, unsigned mode, std::string* temporary);
// Whether name (a last path component) has the shape CreateHiddenTemporary gives.
bool IsHiddenTemporaryName(std::string_view name);
// Replaces to with a copy of from that appears whole (temporary beside it, flush, rename).
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* error);
// Names of the regular files directly in directory, sorted bytewise.
std::vector<std::string> ListRegularFiles(const std::string& directory);
// The size of the regular file at path, -1 when there is none.
long long RegularFileSize(const std::string& path);
// Whether anything is at path (links followed).
bool PathExists(const std::string& path);
// Whether path names a directory (links followed).
bool IsDirectory(const std::string& path);
// For the host layer's own files: a descriptor closed when the guard goes, so a run
// ended by an exception leaves none open.
struct DescriptorGuard {
  explicit DescriptorGuard(int descriptor) : fd(descriptor) {}
  ~DescriptorGuard() { Close(); }
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  // The result of close(2); 0 when none was open.
  int Close();
  int fd;
};

// For the host layer's own files: writes all of data to the descriptor, retrying EINTR; a
// write that makes no progress counts as a full disk (errno ENOSPC).
bool WriteAllBytes(int fd, const char* data, std::size_t size);

}  // namespace corvane
