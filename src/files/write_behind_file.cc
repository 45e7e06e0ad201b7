/*
 * Writes a file through two equally sized buffers: callers fill one while the host writes the
 * other. Each hand-over waits for the block under way, swaps the buffers and starts the next
 * write, so at most one block is in flight. A short block therefore shows up late, as false from a
 * later call.
 */
#include "files/write_behind_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "run/program_end.h"

namespace corvane {

// Bytes still being collected are not written here; Close does that.
WriteBehindFile::~WriteBehindFile() { writes_.reset(); }

Status WriteBehindFile::Create(OutputSet& outputs, const std::string& final_name) {
  if (const Status error = outputs.Create(file_, final_name); error != kDosOk) return error;
  dos_getmem(rt_, collecting_, block_bytes_ + room_);
  dos_getmem(rt_, under_way_, block_bytes_ + room_);
  writes_ = rt_.host.StartBlockWrites(file_.handle());
  used_ = under_way_bytes_ = 0;
  handed_over_ = since_write_back_ = 0;
  return kDosOk;
}

bool WriteBehindFile::Append(const void* bytes, std::size_t count) {
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    // A piece may run into the room: with block_bytes_ 100, room_ 20 and used_ 90, up to 30 bytes
    // fit.
    const std::size_t n = std::min(count, block_bytes_ + room_ - used_);
    std::memcpy(end(), from, n);
    used_ += n;
    from += n;
    count -= n;
    if (!HandOverWhenFull()) return false;
  }
  return true;
}

bool WriteBehindFile::Wait() {
  std::size_t transferred = 0;
  const int error = Noted(rt_, writes_->Wait(&transferred));
  if (error != kDosOk) RuntimeFailure(error);
  // The count is zeroed as it is compared, so waiting again with nothing started gives true.
  return transferred >= std::exchange(under_way_bytes_, 0);
}

bool WriteBehindFile::HandOver() {
  EndRunOnSignal(rt_);
  if (!Wait()) return false;
  if (used_ == 0) return true;
  since_write_back_ += static_cast<std::int64_t>(used_);
  const bool write_back = since_write_back_ >= kWriteBackStep;
  if (write_back) since_write_back_ = 0;
  // Only after the wait above may the buffers change places, as the host was still using
  // under_way_.
  collecting_.swap(under_way_);
  under_way_bytes_ = std::exchange(used_, 0);
  handed_over_ += static_cast<std::int64_t>(under_way_bytes_);
  writes_->Start(under_way_.data(), under_way_bytes_, write_back);
  return true;
}

bool WriteBehindFile::Seek(std::int64_t offset) {
  if (offset == Position()) return true;
  // HandOver waits for the earlier block, Wait for the one it just started.
  if (!HandOver() || !Wait()) return false;
  std::int64_t position = 0;
  if (const int error = Noted(rt_, file_.Seek(offset, 0, &position)); error != kDosOk)
    RuntimeFailure(error);
  handed_over_ = offset;
  return true;
}

bool WriteBehindFile::Close() {
  const bool written = HandOver() && Wait();
  // A flush the host made along the way saw its failure first; it must not go unreported.
  const bool flushed = Noted(rt_, writes_->Finish()) == kDosOk;
  writes_.reset();
  if (const int error = Noted(rt_, file_.Close()); error != kDosOk) RuntimeFailure(error);
  dos_freemem(collecting_);
  dos_freemem(under_way_);
  return written && flushed;
}

}  // namespace corvane
