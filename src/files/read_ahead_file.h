// An input read front to back in blocks, the next block read by the host while the caller
// takes records from the one before: for files of many small records, so the copying out of
// the system's cache happens beside the conversion rather than in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "host/file.h"
#include "run/memory_blocks.h"
#include "run/runtime.h"

namespace corvane {

class ReadAheadFile {
 public:
  ReadAheadFile(Runtime& rt, std::size_t block_bytes) : rt_(rt), block_bytes_(block_bytes) {}
  ~ReadAheadFile();  // waits for the block under way
  ReadAheadFile(const ReadAheadFile&) = delete;
  ReadAheadFile& operator=(const ReadAheadFile&) = delete;

  // Opens an existing file for reading only (mode.access is not looked at); kDosOk or the
  // host's code, nothing reported.
  Status Open(std::string_view name, OpenMode mode = OpenMode(Access::kRead));
  // The size of the open file; -1 when the host cannot tell it.
  std::int64_t Size();
  // The next Read starts at offset.
  void Seek(std::int64_t offset);
  // Reads up to count bytes; fewer only at the end of the file. A failed read ends the run
  // through RuntimeFailure with its code.
  std::size_t Read(void* buffer, std::size_t count);
  // The next count bytes where the block in memory holds them all, the position moved past
  // them; nullptr (nothing moved) when it does not, and Read copies them. They stay until
  // the next Read or View.
  const std::uint8_t* View(std::size_t count) {
    const std::int64_t at = position_ - window_start_;
    if (at < 0 || static_cast<std::uint64_t>(at) + count > window_length_) return nullptr;
    position_ += static_cast<std::int64_t>(count);
    return window_buffer_.data() + at;
  }
  void Close();

 private:
  // Makes the block at position_ the window, reading it unless it is the one read ahead.
  void ReadBlock();

  Runtime& rt_;
  std::size_t block_bytes_;
  File file_;
  MemoryBlock window_buffer_;
  MemoryBlock ahead_buffer_;
  // Declared after the buffers, so it waits for the block under way before they go.
  std::unique_ptr<BlockReads> reads_;
  std::int64_t window_start_ = 0;
  std::size_t window_length_ = 0;
  std::int64_t position_ = 0;
  std::int64_t ahead_offset_ = -1;  // the block under way (-1: none)
};

}  // namespace corvane
