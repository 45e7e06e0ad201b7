// Random and sequential access to a file of fixed-size records through one buffer of up to
// 65024 bytes: read-ahead, write-behind, and a quarter-buffer step back after a backward move.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/memory_blocks.h"
#include "support/runtime.h"

namespace corvane {

inline constexpr std::uint32_t kRecordBufferLimit = 0xFE00;

struct BufferedRecordFile {
  BufferedRecordFile() = default;
  // An end of the program that unwinds past an open file closes its handle; records not
  // yet flushed are dropped, as they would be by an abrupt end.
  ~BufferedRecordFile();
  BufferedRecordFile(const BufferedRecordFile&) = delete;
  BufferedRecordFile& operator=(const BufferedRecordFile&) = delete;

  std::string name;
  int handle = -1;
  std::uint16_t records_per_buffer = 0;
  std::uint16_t record_size = 0;
  std::uint32_t buffer_size = 0;
  MemoryBlock buffer;
  // Record numbers are 32 bits on this host, so files beyond 65535 records work.
  std::uint32_t first_record = 0;
  std::uint32_t index = 0;
  std::uint32_t count = 0;
  bool dirty = false;
  bool backward = true;
  bool read_only = false;
  Host* host = nullptr;  // the host the handle belongs to
};

// Each call that can fail says so in its result; nothing is left in shared state.
void rec_create_empty(Runtime& rt, std::string_view name);
// False when the open failed. A record size of 0 is refused like a failed open; asking for
// 0 records gives a buffer of one.
[[nodiscard]] bool rec_open(Runtime& rt, BufferedRecordFile& file, std::string_view name,
                            std::uint16_t records_asked, std::uint16_t record_size,
                            int access_mode);
void rec_seek(Runtime& rt, BufferedRecordFile& file, std::uint32_t record_number);
void rec_seek_end(Runtime& rt, BufferedRecordFile& file);
bool rec_eof(Runtime& rt, BufferedRecordFile& file);
// False at the end of the file (destination untouched).
bool rec_read(Runtime& rt, BufferedRecordFile& file, void* destination);
// False when the record cannot go in: a file opened for reading, or a full window whose
// write to the file came up short.
bool rec_write(Runtime& rt, BufferedRecordFile& file, const void* source);
// False when the window's records did not all reach the file.
bool rec_flush(Runtime& rt, BufferedRecordFile& file);
void rec_close(Runtime& rt, BufferedRecordFile& file);

}  // namespace corvane
