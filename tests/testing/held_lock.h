// A directory's lock held as another run of this user holds it, through the real host (the
// lock file in the user's lock directory, as the environment names it).
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace corvane::testing {

class HeldLock {
 public:
  explicit HeldLock(const std::string& directory);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // kDosOk when the lock is held.
  int result() const { return result_; }
  // The lock file a run trying this lock opens.
  const std::string& lock_file() const { return lock_file_; }

 private:
  std::unique_ptr<Host> host_;
  FileHandle handle_ = kNoFile;
  int result_;
  std::string lock_file_;
};

}  // namespace corvane::testing
