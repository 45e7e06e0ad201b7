/*
 * Backs a test's files with a real directory made by mkdtemp under the system's temporary path.
 * The constructor sets path_, the operations join their relative names to it, and the destructor
 * deletes the tree. File contents go through the helpers of whole_file.h; the other operations
 * call std::filesystem or mkfifo and throw on failure.
 */
#include "testing/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "testing/whole_file.h"

namespace corvane::testing {

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the six X's in this buffer, so path_ is taken from it
  // after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  WriteWholeFile(path_ / name, bytes);
}

std::string TempDir::Read(std::string_view name) const {
  return ReadWholeFile(path_ / name);
}

std::optional<std::string> TempDir::ReadRegular(std::string_view name) const {
  return ReadRegularFile(path_ / name);
}

bool TempDir::Exists(std::string_view name) const {
  // symlink_status looks at the link itself, so a dangling link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path_ / name));
}

std::vector<std::string> TempDir::List(std::string_view below) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_ / below))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order; sorting lets two listings be compared directly.
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::MakeDirectory(std::string_view name) const {
  std::filesystem::create_directories(path_ / name);
}

void TempDir::Remove(std::string_view name) const { std::filesystem::remove_all(path_ / name); }

void TempDir::PlantLink(std::string_view name, std::string_view target) const {
  std::filesystem::create_symlink(target, path_ / name);
}

void TempDir::PlantFifo(std::string_view name) const {
  if (mkfifo((path_ / name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

void TempDir::AddName(std::string_view existing, std::string_view name) const {
  std::filesystem::create_hard_link(path_ / existing, path_ / name);
}

void TempDir::Rename(std::string_view from, std::string_view to) const {
  std::filesystem::rename(path_ / from, path_ / to);
}

}  // namespace corvane::testing
