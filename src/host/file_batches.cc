// The batch file calls of a host that has no threads for them: each file in turn.
#include <string>
#include <vector>

#include "host/host.h"

namespace corvane {
namespace {

class SyncedInWait final : public FileSyncs {
 public:
  explicit SyncedInWait(Host& host) : host_(host) {}

  void Add(const std::string& name) override { names_.push_back(name); }

  Status Wait(std::size_t* failed) override {
    const Status result = host_.SyncFiles(names_, failed);
    names_.clear();
    return result;
  }

 private:
  Host& host_;
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<FileSyncs> Host::StartFileSyncs() { return std::make_unique<SyncedInWait>(*this); }

Status Host::DeleteFiles(const std::vector<std::string>& names, std::size_t* failed) {
  Status first_failure;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Status result = DeleteFile(names[i]);
    if (result != kDosOk && result != kDosFileNotFound && first_failure == kDosOk) {
      first_failure = result;
      *failed = i;
    }
  }
  return first_failure;
}

}  // namespace corvane
