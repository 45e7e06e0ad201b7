/*
 * Serves sequential reads from one buffer while the host fills a second with the block that
 * follows. Read copies out of the window, and once the position leaves it, ReadBlock swaps the two
 * buffers and starts the next read. Seek only moves the position, so a jump takes effect at the
 * next Read.
 */
#include "files/read_ahead_file.h"

#include <algorithm>
#include <cstring>

#include "run/program_end.h"

namespace corvane {

ReadAheadFile::~ReadAheadFile() { reads_.reset(); }

Status ReadAheadFile::Open(std::string_view name, OpenMode mode) {
  mode.access = Access::kRead;
  const Status error = NotedOpen(rt_, File::Open(rt_.host, name, mode, &file_));
  if (error != kDosOk) return error;
  dos_getmem(rt_, window_buffer_, block_bytes_);
  dos_getmem(rt_, ahead_buffer_, block_bytes_);
  reads_ = rt_.host.StartBlockReads(file_.handle());
  window_start_ = position_ = 0;
  window_length_ = 0;
  ahead_offset_ = -1;
  return kDosOk;
}

std::int64_t ReadAheadFile::Size() {
  EntryInfo info;
  if (Noted(rt_, file_.Describe(&info)) != kDosOk) return -1;
  return static_cast<std::int64_t>(info.size);
}

void ReadAheadFile::Seek(std::int64_t offset) { position_ = offset; }

void ReadAheadFile::ReadBlock() {
  EndRunOnSignal(rt_);
  std::size_t got = 0;
  // Waits even when the block under way is not the wanted one, since the read below reuses its
  // buffer; that block's result, error included, is then overwritten.
  Status error = reads_->Wait(&got);
  if (ahead_offset_ != position_) {
    reads_->Start(ahead_buffer_.data(), block_bytes_, position_);
    error = reads_->Wait(&got);
  }
  ahead_offset_ = -1;
  if (Noted(rt_, error) != kDosOk) RuntimeFailure(error);
  window_buffer_.swap(ahead_buffer_);
  window_start_ = position_;
  window_length_ = got;
  // A short block is the end of the file, so nothing is started after it. With blocks of 4096, a
  // full one at 8192 starts the read at 12288.
  if (got == block_bytes_) {
    ahead_offset_ = window_start_ + static_cast<std::int64_t>(got);
    reads_->Start(ahead_buffer_.data(), block_bytes_, ahead_offset_);
  }
}

std::size_t ReadAheadFile::Read(void* buffer, std::size_t count) {
  auto* to = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t window_end = window_start_ + static_cast<std::int64_t>(window_length_);
    if (position_ < window_start_ || position_ >= window_end) {
      // At the end of a short block, the end of the file.
      if (position_ == window_end && window_length_ < block_bytes_ && window_length_ > 0) break;
      ReadBlock();
      // Reached when the file ends exactly on a block boundary: the last block was full, the next
      // one empty.
      if (window_length_ == 0) break;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(position_ - window_start_);
    const std::size_t n = std::min(count - done, window_length_ - at);
    std::memcpy(to + done, window_buffer_.data() + at, n);
    done += n;
    position_ += static_cast<std::int64_t>(n);
  }
  return done;
}

void ReadAheadFile::Close() {
  // Ends the read under way before its file and buffer go.
  reads_.reset();
  if (int error = Noted(rt_, file_.Close()); error != kDosOk) RuntimeFailure(error);
  dos_freemem(window_buffer_);
  dos_freemem(ahead_buffer_);
}

}  // namespace corvane
