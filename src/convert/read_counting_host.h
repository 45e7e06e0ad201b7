// A host that counts the bytes read through it, so a step's bar can show how far the step
// has read its input, without any hook in the code doing the work. The count is an add and
// a compare per read; every kTickBytes the tick is called. The block transfers and batches
// go to the target host as they are, so work through this host is as fast as without it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace corvane {

class ReadCountingHost final : public HostWrapper {
 public:
  static constexpr std::uint64_t kTickBytes = 256 * 1024;

  // tick gets the bytes read since the last Reset; it runs on the thread that reads.
  ReadCountingHost(Host& target, std::function<void(std::uint64_t)> tick)
      : HostWrapper(target), tick_(std::move(tick)) {}

  void Reset() { read_ = 0, next_tick_ = kTickBytes; }
  // Counts bytes a read gave.
  void Count(std::size_t bytes) {
    read_ += bytes;
    if (read_ >= next_tick_) {
      next_tick_ = read_ + kTickBytes;
      tick_(read_);
    }
  }

  Status ReadFile(FileHandle handle, void* buffer, std::size_t count, std::size_t* transferred) override;
  std::unique_ptr<BlockReads> StartBlockReads(FileHandle handle) override;
  std::unique_ptr<BlockWrites> StartBlockWrites(FileHandle handle) override {
    return target().StartBlockWrites(handle);
  }
  Status SyncFiles(const std::vector<std::string>& names, std::size_t* failed) override {
    return target().SyncFiles(names, failed);
  }
  std::unique_ptr<FileSyncs> StartFileSyncs() override { return target().StartFileSyncs(); }
  Status DeleteFiles(const std::vector<std::string>& names, std::size_t* failed) override {
    return target().DeleteFiles(names, failed);
  }
  Status CreateTemporaryForNew(std::string_view final_name, FileHandle* handle, std::string* temporary) override {
    return target().CreateTemporaryForNew(final_name, handle, temporary);
  }

 private:
  std::function<void(std::uint64_t)> tick_;
  std::uint64_t read_ = 0;
  std::uint64_t next_tick_ = kTickBytes;
};

}  // namespace corvane
