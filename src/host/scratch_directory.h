// A private working directory (mkdtemp, mode 0700) that goes away with everything in it
// when the object does, whatever ended the run. While it lives it holds a flock on a file
// inside, so a later run can tell one that a killed run left (the kernel dropped its
// lock) from one still in use.
#pragma once

#include <memory>
#include <string>

namespace corvane {

class ScratchDirectory {
 public:
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Made under parent ("corvane-XXXXXX"), after removing the ones there that killed runs
  // of this user left (RemoveAbandonedScratch); nullptr with *error set when that fails.
  static std::unique_ptr<ScratchDirectory> Create(const std::string& parent, std::string* error);

  // Without a trailing '/'.
  const std::string& path() const { return path_; }

 private:
  ScratchDirectory(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}
  std::string path_;
  int lock_;  // the flock'd file inside
};

// The file inside a scratch directory whose lock says a run is using it.
inline constexpr const char* kScratchLockName = "in-use";

// Removes the scratch directories in parent that runs of this user left when killed: an
// entry named exactly "corvane-" and six letters or digits that is itself a directory (no
// link followed), owned by this user with no group or other access, whose in-use file is
// not locked (a directory without one counts only when unchanged for an hour: a run makes
// its file at once). Nothing else is touched. How many went.
int RemoveAbandonedScratch(const std::string& parent);

// Removes directory and everything below it without following any link.
void RemoveTree(const std::string& directory);

}  // namespace corvane
