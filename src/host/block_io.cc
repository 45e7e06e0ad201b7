// The block transfers of a host that has no thread for them: each block goes at once.
#include <utility>

#include "host/host.h"

namespace corvane {
namespace {

// The result of a block done at once, kept for the Wait that asks for it.
struct DoneAtOnce {
  Status result;
  std::size_t transferred = 0;

  // Emptying the result as it is taken means that a second Wait without a new Start reports 0
  // bytes and a default Status, not the same block again.
  Status Take(std::size_t* bytes) {
    *bytes = std::exchange(transferred, 0);
    return std::exchange(result, Status());
  }
};

class WrittenAtOnce final : public BlockWrites {
 public:
  WrittenAtOnce(Host& host, FileHandle handle) : host_(host), handle_(handle) {}

  void Start(const void* buffer, std::size_t count, bool write_back) override {
    done_.transferred = 0;
    done_.result = host_.WriteFile(handle_, buffer, count, &done_.transferred);
    written_ += static_cast<std::int64_t>(done_.transferred);
    // Write-back covers what was written since the last request for it, not just this block. A
    // block of 100 without the flag and one of 50 with it give a range from 0 of length 150, and
    // the next range starts at 150.
    if (write_back && done_.result == kDosOk) {
      host_.StartWriteBack(handle_, write_back_from_, written_ - write_back_from_);
      write_back_from_ = written_;
    }
  }

  Status Wait(std::size_t* transferred) override { return done_.Take(transferred); }

 private:
  Host& host_;
  FileHandle handle_;
  DoneAtOnce done_;
  std::int64_t written_ = 0;
  std::int64_t write_back_from_ = 0;
};

class ReadAtOnce final : public BlockReads {
 public:
  ReadAtOnce(Host& host, FileHandle handle) : host_(host), handle_(handle) {}

  // Each block names its own absolute offset, so blocks may be read in any order, though the
  // handle's position moves with them. If the seek fails, nothing is read and Wait reports that
  // failure with 0 bytes.
  void Start(void* buffer, std::size_t count, std::int64_t offset) override {
    done_.transferred = 0;
    done_.result = host_.SeekFile(handle_, offset, 0, nullptr);
    if (done_.result == kDosOk)
      done_.result = host_.ReadFile(handle_, buffer, count, &done_.transferred);
  }

  Status Wait(std::size_t* transferred) override { return done_.Take(transferred); }

 private:
  Host& host_;
  FileHandle handle_;
  DoneAtOnce done_;
};

}  // namespace

std::unique_ptr<BlockWrites> Host::StartBlockWrites(FileHandle handle) {
  return std::make_unique<WrittenAtOnce>(*this, handle);
}

std::unique_ptr<BlockReads> Host::StartBlockReads(FileHandle handle) {
  return std::make_unique<ReadAtOnce>(*this, handle);
}

}  // namespace corvane
