#include <stdexcept>

#include "testing/test_dir.h"

namespace corvane::testing {

MemoryDir::MemoryDir(MemoryHost& host) : host_(host) {
  // Each its own, as mkdtemp makes them.
  for (int n = 1; host_.KindOf(path_ = "/tmp/corvane-test-" + std::to_string(n)); ++n) {
  }
  host_.MakeDirectories(path_);
}

void MemoryDir::Write(std::string_view name, std::string_view bytes) const {
  const std::string path = Path(name);
  if (host_.KindOf(path.substr(0, path.rfind('/'))) != EntryKind::kDirectory)
    throw std::runtime_error("cannot write " + path);
  host_.Put(path, bytes);
}

std::string MemoryDir::Read(std::string_view name) const {
  std::optional<std::string> bytes = ReadRegular(name);
  if (!bytes) throw std::runtime_error("cannot read " + Path(name));
  return *bytes;
}

std::optional<std::string> MemoryDir::ReadRegular(std::string_view name) const {
  return host_.Get(Path(name));
}

bool MemoryDir::Exists(std::string_view name) const { return host_.KindOf(Path(name)).has_value(); }

std::vector<std::string> MemoryDir::List(std::string_view below) const {
  return host_.List(Path(below));
}

void MemoryDir::MakeDirectory(std::string_view name) const { host_.MakeDirectories(Path(name)); }

void MemoryDir::Remove(std::string_view name) const { host_.Remove(Path(name)); }

void MemoryDir::PlantLink(std::string_view name, std::string_view target) const {
  host_.Plant(Path(name), EntryKind::kLink, target);
}

void MemoryDir::PlantFifo(std::string_view name) const {
  host_.Plant(Path(name), EntryKind::kFifo);
}

void MemoryDir::AddName(std::string_view existing, std::string_view name) const {
  host_.AddName(Path(existing), Path(name));
}

}  // namespace corvane::testing
