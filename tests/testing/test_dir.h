// A directory a test lays its files in and looks at afterwards: on disk (TempDir) or in a
// memory host (MakeMemoryDir), so a fixture chooses where its runs take place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/memory_host.h"

namespace corvane::testing {

class TestDir {
 public:
  virtual ~TestDir() = default;

  // The directory as a program directory text, ending in '/'.
  virtual std::string dir() const = 0;
  std::string file(std::string_view name) const { return dir() + std::string(name); }

  // Names are relative to the directory and may hold '/'; the directories on the way must
  // exist. Read throws std::runtime_error where there is no file to read.
  virtual void Write(std::string_view name, std::string_view bytes) const = 0;
  void Write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
    Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  virtual std::string Read(std::string_view name) const = 0;
  // The bytes of a regular file (a link not followed); nullopt for anything else.
  virtual std::optional<std::string> ReadRegular(std::string_view name) const = 0;
  // Any entry, a dangling link too.
  virtual bool Exists(std::string_view name) const = 0;
  // Names of the entries directly in the directory or in its subdirectory below, sorted.
  virtual std::vector<std::string> List(std::string_view below = {}) const = 0;

  virtual void MakeDirectory(std::string_view name) const = 0;
  // The entry and everything below it.
  virtual void Remove(std::string_view name) const = 0;
  // Entries a hostile directory holds: a symbolic link to target, a FIFO, a second name.
  virtual void PlantLink(std::string_view name, std::string_view target) const = 0;
  virtual void PlantFifo(std::string_view name) const = 0;
  virtual void AddName(std::string_view existing, std::string_view name) const = 0;
  // The entry (a directory with all below it too) under a new name, as rename(2) moves it.
  virtual void Rename(std::string_view from, std::string_view to) const = 0;
};

// A new directory of its own in a memory host (as mkdtemp makes them on disk).
std::unique_ptr<TestDir> MakeMemoryDir(MemoryHost& host);

}  // namespace corvane::testing
