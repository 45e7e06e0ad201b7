// A file of fixed-size records, read and written by record number through the buffered
// stream. Its window holds whole records, up to 65024 bytes: read-ahead, write-behind, and
// after a move backwards a fill from a quarter window earlier. Every failing call is the
// DOS layer's to retry and report; the run goes on (OnFailure::kReport).
#pragma once

#include <cstdint>
#include <string_view>

#include "run/runtime.h"
#include "files/stream_file.h"

namespace corvane {

inline constexpr std::uint32_t kRecordBufferLimit = 0xFE00;

class RecordFile {
 public:
  explicit RecordFile(Runtime& rt) : stream_(rt) {}

  // Creates name empty, or empties it; a failure is reported.
  static void CreateEmpty(Runtime& rt, std::string_view name);

  // False when the open failed. A record size of 0 is refused like a failed open; asking for
  // 0 records gives a window of one. access_mode: 0 read, 1 write, 2 both.
  [[nodiscard]] bool Open(std::string_view name, std::uint16_t records_asked,
                          std::uint16_t record_size, int access_mode);
  bool is_open() const { return stream_.is_open(); }
  std::uint16_t record_size() const { return record_size_; }
  std::uint16_t records_per_window() const { return records_per_window_; }
  // Record numbers are 32 bits, so files beyond 65535 records work.
  std::uint32_t Position() const { return RecordAt(stream_.Position()); }
  // The window's first record and how many whole records it holds.
  std::uint32_t window_first() const { return RecordAt(stream_.window_start()); }
  std::uint32_t window_records() const {
    return RecordAt(static_cast<std::int64_t>(stream_.window_held()));
  }

  void Seek(std::uint32_t record_number) {
    if (is_open()) stream_.Seek(static_cast<std::int64_t>(record_number) * record_size_);
  }
  // To the end of the last whole record: the next write replaces an incomplete one.
  void SeekEnd();
  // A record too large for the window is never read.
  bool AtEnd() { return !is_open() || records_per_window_ == 0 || stream_.AtEnd(); }
  // False at the end of the file (destination untouched).
  bool Read(void* destination) {
    if (AtEnd()) return false;
    // The window holds whole records, so the record is there in full.
    stream_.Read(destination, record_size_);
    return true;
  }
  // False when the record cannot go in: a file opened for reading, or a full window whose
  // write to the file came up short.
  bool Write(const void* source);
  // False when the window's records did not all reach the file.
  bool Flush();
  void Close();

 private:
  std::uint32_t RecordAt(std::int64_t offset) const {
    return record_size_ == 0 ? 0 : static_cast<std::uint32_t>(offset / record_size_);
  }

  StreamFile stream_;
  std::uint16_t record_size_ = 0;
  std::uint16_t records_per_window_ = 0;
  bool read_only_ = false;
};

}  // namespace corvane
