// A private temporary directory on disk for one test, removed with everything in it
// afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_dir.h"

namespace corvane::testing {

// The on-disk TestDir. Names are joined with the path operator, so they must be relative: an
// absolute name would replace path_ and reach outside the directory.
class TempDir final : public TestDir {
 public:
  TempDir();
  ~TempDir() override;
  // The destructor removes the tree, so a copy going out of scope would delete the files of the
  // object still in use.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The closing slash is what lets file() append a name directly.
  std::string dir() const override { return path_.string() + "/"; }

  void Write(std::string_view name, std::string_view bytes) const override;
  using TestDir::Write;
  std::string Read(std::string_view name) const override;
  std::optional<std::string> ReadRegular(std::string_view name) const override;
  bool Exists(std::string_view name) const override;
  std::vector<std::string> List(std::string_view below = {}) const override;
  void MakeDirectory(std::string_view name) const override;
  void Remove(std::string_view name) const override;
  void PlantLink(std::string_view name, std::string_view target) const override;
  void PlantFifo(std::string_view name) const override;
  void AddName(std::string_view existing, std::string_view name) const override;
  void Rename(std::string_view from, std::string_view to) const override;

 private:
  // Set once by the constructor; the destructor removes what it names.
  std::filesystem::path path_;
};

}  // namespace corvane::testing
