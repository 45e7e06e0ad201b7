// The block writes of a host that has no thread for them: each block is written at once.
#include <utility>

#include "host/host.h"

namespace corvane {
namespace {

class WrittenAtOnce final : public BlockWrites {
 public:
  WrittenAtOnce(Host& host, FileHandle handle) : host_(host), handle_(handle) {}

  // The write is finished when Start returns; its result is kept for Wait, so a second Start
  // before Wait would overwrite the first result.
  void Start(const void* buffer, std::size_t count, bool write_back) override {
    transferred_ = 0;
    result_ = host_.WriteFile(handle_, buffer, count, &transferred_);
    written_ += static_cast<std::int64_t>(transferred_);
    // After a failed write write_back_from_ stays put, so the next successful request also covers
    // the bytes before it.
    if (write_back && result_ == kDosOk) {
      host_.StartWriteBack(handle_, write_back_from_, written_ - write_back_from_);
      write_back_from_ = written_;
    }
  }

  int Wait(std::size_t* transferred) override {
    *transferred = transferred_;
    transferred_ = 0;
    // Clearing the result keeps an old error from being reported again.
    return std::exchange(result_, kDosOk);
  }

 private:
  Host& host_;
  FileHandle handle_;
  int result_ = kDosOk;
  std::size_t transferred_ = 0;
  std::int64_t written_ = 0;
  std::int64_t write_back_from_ = 0;
};

}  // namespace

std::unique_ptr<BlockWrites> Host::StartBlockWrites(FileHandle handle) {
  return std::make_unique<WrittenAtOnce>(*this, handle);
}

}  // namespace corvane
