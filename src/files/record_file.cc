/*
 * Sizes the stream's window to whole records in Open, so the calls after it can move one record at
 * a time without splitting it, and answers calls on a closed file without touching the stream.
 */
#include "files/record_file.h"

#include <algorithm>

#include "files/dos_files.h"

namespace corvane {

void RecordFile::CreateEmpty(Runtime& rt, std::string_view name) {
  File file;
  (void)dos_create(rt, name, &file);
}

bool RecordFile::Open(std::string_view name, std::uint16_t records_asked,
                      std::uint16_t record_size, int access_mode) {
  Close();
  // With 128-byte records 508 fit, so a request for 1000 gives 508 and one for 0 gives 1. A record
  // over 65024 bytes gives 0, which is not refused here, but Write then returns false and AtEnd
  // true.
  const std::uint32_t fitting = record_size == 0 ? 0 : kRecordBufferLimit / record_size;
  records_per_window_ = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(std::max<std::uint16_t>(records_asked, 1), fitting));
  record_size_ = record_size;
  read_only_ = access_mode == 0;
  StreamWindow window;
  window.bytes = static_cast<std::size_t>(records_per_window_) * record_size;
  window.unit = std::max<std::size_t>(record_size, 1);
  window.step_back = static_cast<std::size_t>(records_per_window_ / 4u) * record_size;
  if (stream_.Open(name, OpenMode(static_cast<Access>(access_mode)), window, OnFailure::kReport) !=
      kDosOk)
    return false;
  // Tested after the open, so a name that cannot be opened is still reported.
  if (record_size == 0) {
    stream_.Close();
    return false;
  }
  return true;
}

void RecordFile::SeekEnd() {
  if (is_open()) stream_.SeekEnd();
}

bool RecordFile::Write(const void* source) {
  if (read_only_ || !is_open() || records_per_window_ == 0) return false;
  return stream_.Write(source, record_size_);
}

bool RecordFile::Flush() { return !is_open() || stream_.Flush(); }

void RecordFile::Close() {
  if (is_open()) (void)stream_.Close();
}

}  // namespace corvane
