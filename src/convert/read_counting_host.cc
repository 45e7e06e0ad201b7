/*
 * Passes reads on to the target host and counts the bytes of those that succeed; plain and block
 * reads both end in ReadCountingHost::Count, which calls the tick.
 */
#include "convert/read_counting_host.h"

namespace corvane {
namespace {

// The target's block reads, each block counted as its Wait hands it over.
class CountedBlockReads final : public BlockReads {
 public:
  // Owns the target's reads but only refers to the host, which must outlive this object.
  CountedBlockReads(std::unique_ptr<BlockReads> reads, ReadCountingHost& host)
      : reads_(std::move(reads)), host_(host) {}

  void Start(void* buffer, std::size_t count, std::int64_t offset) override { reads_->Start(buffer, count, offset); }
  Status Wait(std::size_t* transferred) override {
    Status result = reads_->Wait(transferred);
    // The count is taken from a successful Wait alone; Start has moved nothing yet that could be
    // counted.
    if (result == kDosOk) host_.Count(*transferred);
    return result;
  }

 private:
  std::unique_ptr<BlockReads> reads_;
  ReadCountingHost& host_;
};

}  // namespace

Status ReadCountingHost::ReadFile(FileHandle handle, void* buffer, std::size_t count, std::size_t* transferred) {
  Status result = target().ReadFile(handle, buffer, count, transferred);
  if (result == kDosOk) Count(*transferred);
  return result;
}

std::unique_ptr<BlockReads> ReadCountingHost::StartBlockReads(FileHandle handle) {
  return std::make_unique<CountedBlockReads>(target().StartBlockReads(handle), *this);
}

}  // namespace corvane
