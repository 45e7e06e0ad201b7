// A private working directory (mkdtemp, mode 0700) that goes away with everything in it
// when the object does, whatever ended the run.
#pragma once

#include <memory>
#include <string>

namespace corvane {

class ScratchDirectory {
 public:
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Made under parent ("corvane-XXXXXX"); nullptr with *error set when that fails.
  static std::unique_ptr<ScratchDirectory> Create(const std::string& parent, std::string* error);

  // Without a trailing '/'.
  const std::string& path() const { return path_; }

 private:
  explicit ScratchDirectory(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Removes directory and everything below it without following any link.
void RemoveTree(const std::string& directory);

}  // namespace corvane
