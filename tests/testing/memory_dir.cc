/*
 * Implements TestDir on a MemoryHost, so that tests can lay out files without touching the disk.
 * Each object claims a numbered directory in the host, and Path puts every name below it. The host
 * is held by reference and must outlive the object; the destructor removes nothing from it.
 */
#include <stdexcept>

#include "testing/test_dir.h"

namespace corvane::testing {
namespace {

class MemoryDir final : public TestDir {
 public:
  explicit MemoryDir(MemoryHost& host) : host_(host) {
    // The condition also assigns path_: if corvane-test-1 exists, the loop goes on and stops with
    // path_ at the free corvane-test-2.
    for (int n = 1; host_.KindOf(path_ = "/tmp/corvane-test-" + std::to_string(n)); ++n) {
    }
    host_.MakeDirectories(path_);
  }

  std::string dir() const override { return path_ + "/"; }

  void Write(std::string_view name, std::string_view bytes) const override {
    const std::string path = Path(name);
    // For "a/b" the directory "a" must exist already; parents are not made here.
    if (host_.KindOf(path.substr(0, path.rfind('/'))) != EntryKind::kDirectory)
      throw std::runtime_error("cannot write " + path);
    host_.Put(path, bytes);
  }
  std::string Read(std::string_view name) const override {
    std::optional<std::string> bytes = host_.Get(Path(name));
    if (!bytes) throw std::runtime_error("cannot read " + Path(name));
    return *bytes;
  }
  std::optional<std::string> ReadRegular(std::string_view name) const override {
    // A missing result is handed on as nullopt, where Read throws.
    return host_.Get(Path(name));
  }
  bool Exists(std::string_view name) const override { return host_.KindOf(Path(name)).has_value(); }
  std::vector<std::string> List(std::string_view below) const override {
    return host_.List(Path(below));
  }

  void MakeDirectory(std::string_view name) const override { host_.MakeDirectories(Path(name)); }
  void Remove(std::string_view name) const override { host_.Remove(Path(name)); }
  void PlantLink(std::string_view name, std::string_view target) const override {
    host_.Plant(Path(name), EntryKind::kLink, target);
  }
  void PlantFifo(std::string_view name) const override {
    host_.Plant(Path(name), EntryKind::kFifo);
  }
  void AddName(std::string_view existing, std::string_view name) const override {
    host_.AddName(Path(existing), Path(name));
  }
  void Rename(std::string_view from, std::string_view to) const override {
    // The new name comes first, because removing the old one first would leave nothing to link to.
    host_.AddName(Path(from), Path(to));
    host_.Remove(Path(from));
  }

 private:
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

  MemoryHost& host_;
  std::string path_;
};

}  // namespace

std::unique_ptr<TestDir> MakeMemoryDir(MemoryHost& host) {
  return std::make_unique<MemoryDir>(host);
}

}  // namespace corvane::testing
