/*
 * Puts one read buffer and one write buffer between the caller and a File. position_ is the place
 * the caller sees; the host's own position runs ahead of it by unread read-ahead and lags behind
 * it by bytes still waiting to be written. The two buffers are not in use together: reads and
 * seeks write out waiting bytes first, and Write drops the read-ahead. Host errors go to
 * RuntimeFailure, while a short write is remembered in short_write_ and reported as false until
 * Reset.
 */
#include "support/stream_file.h"

#include <algorithm>
#include <cstring>

#include "support/program_end.h"

namespace corvane {

StreamFile::~StreamFile() { CloseQuietly(); }

// Serves the destructor and Reset, where a failure has nobody to report to, so the results are
// ignored. After a short write nothing more is written.
void StreamFile::CloseQuietly() {
  if (!file_.is_open()) return;
  if (write_used_ > 0 && !short_write_) {
    std::size_t ignored = 0;
    file_.Write(write_buffer_.data(), write_used_, &ignored);
  }
  file_.Close();
  write_used_ = 0;
}

void StreamFile::Reset(std::string_view name) {
  CloseQuietly();
  name_.assign(name);
  position_ = 0;
  write_used_ = 0;
  read_offset_ = read_end_ = 0;
  short_write_ = false;
  write_back_on_close_ = false;
  write_back_from_ = 0;
}

int StreamFile::Open(std::string_view name, OpenMode mode) {
  Reset(name);
  return File::Open(rt_.host, name_, mode, &file_);
}

int StreamFile::Create(std::string_view name) {
  Reset(name);
  return File::Create(rt_.host, name_, &file_);
}

int StreamFile::CreateTemporary(std::string_view final_name, std::string* temporary) {
  Reset(final_name);
  // Must follow Reset, which clears the flag.
  write_back_on_close_ = true;
  return File::CreateTemporary(rt_.host, name_, &file_, temporary);
}

// Device and inode, so two names of one file compare equal: device 5 and inode 77 give "5:77".
std::string StreamFile::Identity() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  EntryInfo info;
  if (int error = file_.Describe(&info); error != kDosOk) RuntimeFailure(error);
  return std::to_string(info.device) + ":" + std::to_string(info.inode);
}

void StreamFile::WriteBuffered() {
  if (write_used_ == 0) return;
  EndRunOnSignal(rt_);
  std::size_t written = 0;
  int error = file_.Write(write_buffer_.data(), write_used_, &written);
  if (error != kDosOk) RuntimeFailure(error);
  if (written < write_used_) {
    short_write_ = true;
    // position_ already counted the waiting bytes, so those that did not fit come off again: 1000
    // waiting at position 5000 with 600 written gives 4600.
    position_ -= static_cast<std::int64_t>(write_used_ - written);
  }
  write_used_ = 0;
}

void StreamFile::DropReadAhead() {
  // The host stands at the end of the read-ahead, and without the seek the next write would land
  // there. Once all of it is consumed, both positions agree and no seek is needed.
  if (read_offset_ < read_end_) {
    int error = file_.Seek(position_, 0, nullptr);
    if (error != kDosOk) RuntimeFailure(error);
  }
  read_offset_ = read_end_ = 0;
}

std::size_t StreamFile::ReadDirect(void* buffer, std::size_t count) {
  EndRunOnSignal(rt_);
  std::size_t transferred = 0;
  int error = file_.Read(buffer, count, &transferred);
  if (error != kDosOk) RuntimeFailure(error);
  return transferred;
}

std::size_t StreamFile::Read(void* buffer, std::size_t count) {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  WriteBuffered();
  auto* destination = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  // position_ stays put during the loop and moves once by the whole of done, whichever way the
  // loop is left.
  while (done < count) {
    std::size_t waiting = read_end_ - read_offset_;
    if (waiting > 0) {
      std::size_t take = std::min(waiting, count - done);
      std::memcpy(destination + done, read_buffer_.data() + read_offset_, take);
      read_offset_ += take;
      done += take;
      continue;
    }
    // A large read goes straight into the caller's buffer; the host fills it to the end
    // of the file, so one call does.
    if (count - done >= kBufferSize) {
      read_offset_ = read_end_ = 0;  // the buffer no longer lies behind the position
      done += ReadDirect(destination + done, count - done);
      position_ += static_cast<std::int64_t>(done);
      return done;
    }
    if (read_buffer_.size() != kBufferSize) read_buffer_.resize(kBufferSize);
    read_offset_ = 0;
    read_end_ = ReadDirect(read_buffer_.data(), kBufferSize);
    // Nothing read means the end of the file; the caller gets the shorter count.
    if (read_end_ == 0) break;
  }
  position_ += static_cast<std::int64_t>(done);
  return done;
}

bool StreamFile::Write(const void* buffer, std::size_t count) {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  // Once the disk was full, further writes would leave holes in what the caller wrote.
  if (short_write_) return false;
  if (count == 0) return true;
  DropReadAhead();
  // Waiting bytes go out before a block that does not fit beside them, which keeps the order. A
  // block of kBufferSize or more therefore finds the buffer empty and can bypass it.
  if (write_used_ + count > kBufferSize) {
    WriteBuffered();
    if (short_write_) return false;
  }
  if (count >= kBufferSize) {
    EndRunOnSignal(rt_);
    std::size_t written = 0;
    int error = file_.Write(buffer, count, &written);
    if (error != kDosOk) RuntimeFailure(error);
    position_ += static_cast<std::int64_t>(written);
    if (written < count) short_write_ = true;
    return !short_write_;
  }
  if (write_buffer_.size() != kBufferSize) write_buffer_.resize(kBufferSize);
  std::memcpy(write_buffer_.data() + write_used_, buffer, count);
  write_used_ += count;
  position_ += static_cast<std::int64_t>(count);
  return true;
}

// Hands the waiting bytes to the host only; Sync also asks for them to reach the disk.
bool StreamFile::Flush() {
  if (file_.is_open()) WriteBuffered();
  return !short_write_;
}

bool StreamFile::Sync() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  WriteBuffered();
  if (file_.Sync() != kDosOk) return false;
  return !short_write_;
}

void StreamFile::StartWriteBack() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  WriteBuffered();
  // Covers only what was added since the last call: after one at 1000, a call at 1500 asks for 500
  // bytes from 1000. After a seek back there is nothing to ask for.
  if (position_ > write_back_from_)
    file_.StartWriteBack(write_back_from_, position_ - write_back_from_);
  write_back_from_ = position_;
}

void StreamFile::Seek(std::int64_t offset) {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  WriteBuffered();
  if (read_end_ > 0) {
    // Within the read-ahead, only the offset into the buffer moves.
    std::int64_t start = position_ - static_cast<std::int64_t>(read_offset_);
    // With position_ 300, read_offset_ 100 and read_end_ 512 the buffer starts at 200, so offsets
    // 200 to 712 stay in memory. At 712 it is used up and the host already stands there.
    if (offset >= start && offset <= start + static_cast<std::int64_t>(read_end_)) {
      read_offset_ = static_cast<std::size_t>(offset - start);
      position_ = offset;
      return;
    }
    read_offset_ = read_end_ = 0;
  }
  int error = file_.Seek(offset, 0, nullptr);
  if (error != kDosOk) RuntimeFailure(error);
  position_ = offset;
}

std::int64_t StreamFile::Size() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  WriteBuffered();
  std::int64_t end = 0;
  int error = file_.Seek(0, 2, &end);
  if (error == kDosOk) {
    // Finding the end moved the host, so it goes back to the end of the read-ahead, not to
    // position_: at 300 with 412 bytes unread that is 712.
    std::int64_t host_position = position_ + static_cast<std::int64_t>(read_end_ - read_offset_);
    error = file_.Seek(host_position, 0, nullptr);
  }
  if (error != kDosOk) RuntimeFailure(error);
  return end;
}

// Tests by reading ahead; position_ does not move, and the bytes found serve the next Read.
bool StreamFile::AtEnd() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  if (read_offset_ < read_end_) return false;
  WriteBuffered();
  if (read_buffer_.size() != kBufferSize) read_buffer_.resize(kBufferSize);
  read_offset_ = 0;
  read_end_ = ReadDirect(read_buffer_.data(), kBufferSize);
  return read_end_ == 0;
}

bool StreamFile::Close() {
  // A repeated Close still reports an earlier short write.
  if (!file_.is_open()) return !short_write_;
  WriteBuffered();
  // Comes after the last waiting bytes are written and before the file is closed, as it needs
  // both; a file cut short is left out.
  if (write_back_on_close_ && !short_write_) file_.StartWriteBack(write_back_from_, 0);
  int error = file_.Close();
  if (error != kDosOk) RuntimeFailure(error);
  return !short_write_;
}

}  // namespace corvane
