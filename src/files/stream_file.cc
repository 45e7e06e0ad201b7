#include "files/stream_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "files/dos_files.h"
#include "run/program_end.h"

namespace corvane {
namespace {

// A count the DOS layer's signed results can carry; more is moved in part.
std::uint32_t DosCount(std::size_t count) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

StreamFile::~StreamFile() { CloseQuietly(); }

// How much is written behind before the device write of it is started, so the flush at the
// end has little left to wait for.
constexpr std::int64_t kWriteBackStep = std::int64_t{8} << 20;

void StreamFile::StopReadingAhead() {
  reads_.reset();
  ahead_offset_ = -1;
  window_ends_file_ = false;
  writes_.reset();  // waits for the block under way
  under_way_bytes_ = 0;
  since_write_back_ = 0;
}

void StreamFile::CloseQuietly() {
  StopReadingAhead();
  if (!file_.is_open()) return;
  if (dirty_ && !short_write_ &&
      (file_at_ == start_ || Noted(rt_, file_.Seek(start_, 0, nullptr)) == kDosOk)) {
    std::size_t ignored = 0;
    Noted(rt_, file_.Write(bytes_, count_, &ignored));
  }
  Noted(rt_, file_.Close());
  dirty_ = false;
  cursor_ = count_ = 0;  // a closed stream holds nothing
}

void StreamFile::Reset(std::string_view name, const StreamWindow& window) {
  CloseQuietly();
  name_.assign(name);
  reports_ = false;
  write_back_on_close_ = false;
  window_ = window;
  start_ = 0;
  cursor_ = count_ = 0;
  dirty_ = false;
  backward_ = true;
  file_at_ = 0;
  short_write_ = false;
  write_back_from_ = 0;
}

Status StreamFile::Open(std::string_view name, OpenMode mode, const StreamWindow& window,
                        OnFailure on_failure) {
  Reset(name, window);
  if (on_failure == OnFailure::kReport) {
    reports_ = true;
    return dos_open(rt_, name_, static_cast<int>(mode.access), &file_);
  }
  if (window.read_ahead) mode.access = Access::kRead;
  const Status opened = NotedOpen(rt_, File::Open(rt_.host, name_, mode, &file_));
  if (opened == kDosOk && window.read_ahead) {
    TakeBuffers();  // at the open, as the memory a run needs is taken at its start
    reads_ = rt_.host.StartBlockReads(file_.handle());
    file_at_ = kUnknown;  // the block reads move it as they go
  }
  return opened;
}

Status StreamFile::Create(std::string_view name) {
  Reset(name);
  return Noted(rt_, File::Create(rt_.host, name_, &file_));
}

Status StreamFile::CreateTemporary(std::string_view final_name, std::string* temporary,
                                   const StreamWindow& window) {
  Reset(final_name, window);
  // Written behind, the blocks start their own device writes.
  write_back_on_close_ = !window.write_behind;
  const Status created = Noted(rt_, File::CreateTemporary(rt_.host, name_, &file_, temporary));
  if (created == kDosOk && window.write_behind) {
    TakeBuffers();  // at the creation, as the memory a run needs is taken at its start
    writes_ = rt_.host.StartBlockWrites(file_.handle());
  }
  return created;
}

std::string StreamFile::Identity() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  EntryInfo info;
  if (int error = Noted(rt_, file_.Describe(&info)); error != kDosOk) RuntimeFailure(error);
  return FileIdentity(info);
}

void StreamFile::TakeBuffers() {
  const std::size_t size = window_.room + window_.bytes;
  if (buffer_.empty() || buffer_.size() != size) {
    dos_getmem(rt_, buffer_, size);
    bytes_ = buffer_.data() + window_.room;
  }
  if ((window_.read_ahead || window_.write_behind) && (ahead_.empty() || ahead_.size() != size))
    dos_getmem(rt_, ahead_, size);
}

void StreamFile::Reserve(const StreamWindow& window) {
  window_ = window;
  TakeBuffers();
}

void StreamFile::MoveTo(std::int64_t offset) {
  if (file_at_ == offset) return;
  if (reports_) {
    const auto unit = static_cast<std::int64_t>(window_.unit);
    // A file of records moves by whole records.
    const bool by_record = unit <= std::numeric_limits<std::uint16_t>::max() &&
                           offset % unit == 0 &&
                           offset / unit <= std::numeric_limits<std::uint32_t>::max();
    const std::int64_t position =
        by_record ? dos_rseek(rt_, file_, static_cast<std::uint32_t>(offset / unit),
                              static_cast<std::uint16_t>(unit), 0)
                  : dos_lseek(rt_, file_, offset, 0);
    file_at_ = position < 0 ? kUnknown : offset;
    return;
  }
  if (int error = Noted(rt_, file_.Seek(offset, 0, nullptr)); error != kDosOk)
    RuntimeFailure(error);
  file_at_ = offset;
}

std::int64_t StreamFile::MoveToEnd() {
  std::int64_t end = 0;
  if (reports_) {
    end = dos_lseek(rt_, file_, 0, 2);
    // After a failed move the end counts as 0.
    file_at_ = end < 0 ? kUnknown : end;
    return std::max<std::int64_t>(end, 0);
  }
  if (int error = Noted(rt_, file_.Seek(0, 2, &end)); error != kDosOk) RuntimeFailure(error);
  file_at_ = end;
  return end;
}

std::size_t StreamFile::Advance(std::int64_t moved) {
  if (moved < 0) {
    file_at_ = kUnknown;
    return 0;
  }
  if (file_at_ != kUnknown) file_at_ += moved;
  return static_cast<std::size_t>(moved);
}

std::size_t StreamFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  MoveTo(offset);
  EndRunOnSignal(rt_);
  if (reports_) return Advance(dos_read(rt_, file_, buffer, DosCount(count)));
  std::size_t got = 0;
  if (int error = Noted(rt_, file_.Read(buffer, count, &got)); error != kDosOk)
    RuntimeFailure(error);
  return Advance(static_cast<std::int64_t>(got));
}

std::size_t StreamFile::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
  MoveTo(offset);
  EndRunOnSignal(rt_);
  if (reports_) return Advance(dos_write(rt_, file_, buffer, DosCount(count)));
  std::size_t written = 0;
  if (int error = Noted(rt_, file_.Write(buffer, count, &written)); error != kDosOk)
    RuntimeFailure(error);
  return Advance(static_cast<std::int64_t>(written));
}

std::size_t StreamFile::FillFrom(std::int64_t offset, std::size_t kept) {
  const std::uint8_t* kept_from = bytes_ + count_ - kept;
  const std::size_t room = window_.room;
  if (!reads_) {
    if (kept > 0) std::memmove(buffer_.data() + room - kept, kept_from, kept);
    bytes_ = buffer_.data() + room - kept;
    return ReadAt(offset, buffer_.data() + room, window_.bytes);
  }
  EndRunOnSignal(rt_);
  std::size_t got = 0;
  Status error = reads_->Wait(&got);
  if (ahead_offset_ != offset) {
    reads_->Start(ahead_.data() + room, window_.bytes, offset);
    error = reads_->Wait(&got);
  }
  ahead_offset_ = -1;
  if (Noted(rt_, error) != kDosOk) RuntimeFailure(error);
  if (kept > 0) std::memcpy(ahead_.data() + room - kept, kept_from, kept);
  buffer_.swap(ahead_);
  bytes_ = buffer_.data() + room - kept;
  window_ends_file_ = got < window_.bytes;
  if (!window_ends_file_) {
    ahead_offset_ = offset + static_cast<std::int64_t>(got);
    reads_->Start(ahead_.data() + room, window_.bytes, ahead_offset_);
  }
  return got;
}

bool StreamFile::WaitForBlock() {
  std::size_t transferred = 0;
  const int error = Noted(rt_, writes_->Wait(&transferred));
  if (error != kDosOk) RuntimeFailure(error);
  return transferred >= std::exchange(under_way_bytes_, 0);
}

void StreamFile::StartBlock(const std::uint8_t* bytes, std::size_t count) {
  MoveTo(start_);  // the block writes go at the file's own position
  since_write_back_ += static_cast<std::int64_t>(count);
  const bool write_back = since_write_back_ >= kWriteBackStep;
  if (write_back) since_write_back_ = 0;
  under_way_bytes_ = count;
  writes_->Start(bytes, count, write_back);
  file_at_ += static_cast<std::int64_t>(count);
}

bool StreamFile::HandOverWindow() {
  EndRunOnSignal(rt_);
  if (!WaitForBlock()) return false;
  StartBlock(bytes_, count_);
  buffer_.swap(ahead_);
  bytes_ = buffer_.data();
  return true;
}

bool StreamFile::WriteAndEmpty(std::string& bytes) {
  if (!writes_) {
    const bool written = Write(bytes);
    bytes.clear();
    return written;
  }
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  if (short_write_ || !WriteBack()) return false;
  Rebase();
  if (bytes.empty()) return true;
  EndRunOnSignal(rt_);
  // The string handed over before goes back to the caller once it is written.
  if (!WaitForBlock()) {
    short_write_ = true;
    return false;
  }
  handed_.swap(bytes);
  bytes.clear();
  StartBlock(reinterpret_cast<const std::uint8_t*>(handed_.data()), handed_.size());
  start_ += static_cast<std::int64_t>(handed_.size());
  return true;
}

bool StreamFile::WriteBack() {
  if (!dirty_) return true;
  dirty_ = false;
  if (writes_) {
    if (HandOverWindow()) {
      Rebase();
      return true;
    }
    short_write_ = true;
    cursor_ = count_ = 0;
    return false;
  }
  const std::size_t written = WriteAt(start_, bytes_, count_);
  const bool whole = written == count_;
  if (whole || reports_) {
    // A reporting stream goes on as if the window had been written.
    Rebase();
  } else {
    short_write_ = true;
    start_ += static_cast<std::int64_t>(written);
    cursor_ = count_ = 0;
  }
  return whole;
}

bool StreamFile::Fill() {
  TakeBuffer();
  const auto whole_units = [&](std::size_t bytes) { return bytes / window_.unit * window_.unit; };
  if (backward_ && count_ == 0) {
    // The position is the window's start; fill from a step back so that small moves
    // further back stay in memory. A fill that ends before the position is the end.
    const std::int64_t wanted = start_;
    const auto step_back = static_cast<std::int64_t>(window_.step_back);
    start_ = wanted > step_back ? wanted - step_back : 0;
    count_ = whole_units(FillFrom(start_, 0));
    const auto behind = static_cast<std::size_t>(wanted - start_);
    if (behind <= count_) {
      cursor_ = behind;
    } else {
      start_ = wanted;
      count_ = 0;
      backward_ = false;
    }
  } else {
    // Read ahead, a short window was the last of the file.
    if (reads_ && window_ends_file_) return false;
    (void)WriteBack();
    Rebase();
    count_ = whole_units(FillFrom(start_, 0));
  }
  return cursor_ < count_;
}

std::size_t StreamFile::ReadBeyondWindow(void* buffer, std::size_t count) {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  auto* destination = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (cursor_ < count_) {
      const std::size_t take = std::min(count_ - cursor_, count - done);
      std::memcpy(destination + done, bytes_ + cursor_, take);
      cursor_ += take;
      done += take;
      continue;
    }
    // A large read goes straight into the caller's buffer; the host fills it to the end
    // of the file, so one call does.
    if (count - done >= window_.bytes && !reads_) {
      (void)WriteBack();
      Rebase();
      const std::size_t got = ReadAt(start_, destination + done, count - done);
      start_ += static_cast<std::int64_t>(got);
      return done + got;
    }
    if (!Fill()) break;
  }
  return done;
}

const std::uint8_t* StreamFile::ViewBeyondWindow(std::int64_t offset, std::size_t length,
                                                 std::size_t* held) {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  (void)WriteBack();
  TakeBuffer();
  const std::int64_t window_end = start_ + static_cast<std::int64_t>(count_);
  const bool follows = offset >= start_ && offset <= window_end &&
                       window_end - offset <= static_cast<std::int64_t>(window_.room);
  const std::size_t kept = follows ? static_cast<std::size_t>(window_end - offset) : 0;
  const std::size_t got = FillFrom(follows ? window_end : offset, kept);
  start_ = offset;
  count_ = kept + got;
  backward_ = false;
  *held = std::min(length, count_);
  cursor_ = *held;
  return bytes_;
}

std::uint8_t* StreamFile::StartWindowOfWrites() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  (void)WriteBack();
  Rebase();
  TakeBuffer();
  bytes_ = buffer_.data();
  return bytes_;
}

bool StreamFile::AppendBehind(const void* buffer, std::size_t count) {
  const auto* from = static_cast<const std::uint8_t*>(buffer);
  while (count > 0) {
    if (full() && !Flush()) return false;
    std::uint8_t* to = Room();
    if (short_write_) return false;
    const std::size_t n = std::min(count, window_.bytes - cursor_);
    std::memcpy(to, from, n);
    Wrote(n);
    from += n;
    count -= n;
  }
  return !full() || Flush();
}

bool StreamFile::Write(const void* buffer, std::size_t count) {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  // Once the disk was full, further writes would leave holes in what the caller wrote.
  if (short_write_) return false;
  if (count == 0) return true;
  if (writes_) return AppendBehind(buffer, count);
  bool written = true;
  // The first write into a window of read-ahead starts a window of its own there; a write
  // too large for the window goes straight to the file after what the window holds.
  if (!dirty_ || cursor_ + count > window_.bytes || count >= window_.bytes) {
    written = WriteBack();
    Rebase();
    if (short_write_) return false;
  }
  if (count >= window_.bytes) {
    const std::size_t sent = WriteAt(start_, buffer, count);
    if (sent == count || reports_) {
      start_ += static_cast<std::int64_t>(count);
    } else {
      start_ += static_cast<std::int64_t>(sent);
      short_write_ = true;
    }
    return written && sent == count;
  }
  TakeBuffer();
  bytes_ = buffer_.data();  // a window of writes has its room after it
  std::memcpy(bytes_ + cursor_, buffer, count);
  cursor_ += count;
  count_ = std::max(count_, cursor_);
  dirty_ = true;
  return written;
}

bool StreamFile::Flush() {
  if (!file_.is_open()) return !short_write_;
  const bool written = WriteBack();
  return reports_ ? written : !short_write_;
}

bool StreamFile::Sync() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  (void)WriteBack();
  if (writes_ && (!WaitForBlock() || Noted(rt_, writes_->Finish()) != kDosOk)) return false;
  if (Noted(rt_, file_.Sync()) != kDosOk) return false;
  return !short_write_;
}

void StreamFile::StartWriteBack() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  (void)WriteBack();
  if (writes_) return;  // the blocks start their own
  const std::int64_t position = Position();
  if (position > write_back_from_)
    Noted(rt_, file_.StartWriteBack(write_back_from_, position - write_back_from_));
  write_back_from_ = position;
}

bool StreamFile::SeekBeyondWindow(std::int64_t offset) {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  bool written = WriteBack();
  // What was written behind is waited for: a short block shows here.
  if (writes_ && written && !WaitForBlock()) written = false, short_write_ = true;
  backward_ = offset < start_;
  start_ = offset;
  cursor_ = count_ = 0;
  window_ends_file_ = false;
  // Block reads go to their own offsets; block writes move the file when they start.
  if (!reads_ && !writes_) MoveTo(offset);
  return reports_ ? written : !short_write_;
}

void StreamFile::SeekEnd() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  (void)WriteBack();
  if (writes_ && !WaitForBlock()) short_write_ = true;
  const std::int64_t end = MoveToEnd();
  const auto unit = static_cast<std::int64_t>(window_.unit);
  start_ = end / unit * unit;
  cursor_ = count_ = 0;
  window_ends_file_ = false;
}

std::int64_t StreamFile::Size() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  (void)WriteBack();
  if (writes_ && !WaitForBlock()) short_write_ = true;
  return MoveToEnd();
}

bool StreamFile::AtEndOfWindow() {
  if (!file_.is_open()) RuntimeFailure(kDosInvalidHandle);
  if (cursor_ < count_) return false;
  return !Fill();
}

bool StreamFile::Close() {
  if (!file_.is_open()) return !short_write_;
  bool written = WriteBack();
  if (writes_) {
    if (!WaitForBlock()) short_write_ = true;
    // A flush the host made along the way saw its failure first; it must not go unreported.
    if (Noted(rt_, writes_->Finish()) != kDosOk) written = false;
  }
  if (!reports_) written = written && !short_write_;
  if (write_back_on_close_ && !short_write_) Noted(rt_, file_.StartWriteBack(write_back_from_, 0));
  StopReadingAhead();
  cursor_ = count_ = 0;  // a closed stream holds nothing
  if (window_.read_ahead || window_.write_behind) {
    // Its memory was taken at the open; it goes back at the close.
    dos_freemem(buffer_);
    dos_freemem(ahead_);
    bytes_ = nullptr;
  }
  const int error = Noted(rt_, file_.Close());
  if (error != kDosOk && !reports_) RuntimeFailure(error);
  return written;
}

}  // namespace corvane
