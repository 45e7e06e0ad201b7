// An output written in large blocks by the host while the caller fills the next one: one
// buffer collects, the other is under way. The caller either builds its bytes in place at
// end() (as much as the room it asked for) or appends them; a collected block goes out
// once the block before it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/output_set.h"
#include "host/file.h"
#include "run/memory_blocks.h"
#include "run/runtime.h"

namespace corvane {

class WriteBehindFile {
 public:
  // block_bytes: what is collected before a block goes out; room: what the caller may
  // build in place past that before it hands the block over.
  WriteBehindFile(Runtime& rt, std::size_t block_bytes, std::size_t room = 0)
      : rt_(rt), block_bytes_(block_bytes), room_(room) {}
  ~WriteBehindFile();  // waits for the block under way
  WriteBehindFile(const WriteBehindFile&) = delete;
  WriteBehindFile& operator=(const WriteBehindFile&) = delete;

  // Creates the file as the temporary of final_name in outputs: the host's Status.
  Status Create(OutputSet& outputs, const std::string& final_name);
  bool is_open() const { return file_.is_open(); }

  // Where the next bytes go in place; Advance counts them in.
  std::uint8_t* end() const { return collecting_.data() + used_; }
  void Advance(std::size_t count) { used_ += count; }
  // Copies count bytes in, handing blocks over as they fill. False when the write of a
  // block before came up short (a full disk).
  bool Append(const void* bytes, std::size_t count);
  // The collected bytes make a block.
  bool full() const { return used_ >= block_bytes_; }
  // Hands the collected bytes over once they make a block.
  bool HandOverWhenFull() { return !full() || HandOver(); }
  // Hands over whatever is collected.
  bool HandOver();
  // The file offset of the next byte.
  std::int64_t Position() const { return handed_over_ + static_cast<std::int64_t>(used_); }
  // The next bytes go at offset: what is collected goes out first, and is waited for.
  bool Seek(std::int64_t offset);
  // Writes the rest, waits for it and for the host's flushes, and closes. False on a short
  // write or a failed flush; a failed write or close call ends the run as a run-time
  // failure, as every call of the block writes does.
  bool Close();

 private:
  // Waits for the block under way; false when it came up short.
  bool Wait();

  // How much is written before the device write of it is started, so the flush at the end
  // has little left to wait for.
  static constexpr std::int64_t kWriteBackStep = std::int64_t{8} << 20;

  Runtime& rt_;
  std::size_t block_bytes_;
  std::size_t room_;
  File file_;
  MemoryBlock collecting_;
  MemoryBlock under_way_;
  std::size_t used_ = 0;            // bytes collected
  std::size_t under_way_bytes_ = 0;  // of the block under way
  std::int64_t handed_over_ = 0;    // the file offset of collecting_'s first byte
  std::int64_t since_write_back_ = 0;
  // Declared after the buffers and the file, so it waits for the block under way before
  // they go.
  std::unique_ptr<BlockWrites> writes_;
};

}  // namespace corvane
