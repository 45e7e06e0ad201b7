// The buffered file through which the program reads and writes its files. One window of the
// file is held in memory: what a fill read ahead of the position, or what writes put there
// and have not yet written back; a move inside the window moves in memory only. Writes are
// collected in the window so a message costs no system call per field. Reads and writes
// report their byte counts for the caller to check.
//
// What a failing call does is the policy the stream is given (OnFailure). With kEndRun it
// ends the program through RuntimeFailure with the DOS error code (a full disk is no
// failure: the write comes up short, and every later one too). With kReport its calls go
// through the DOS layer, which retries opens and reads, reports each failure on a line of
// its own and pauses; the run goes on: a failed read is the end of the file, a failed or
// short write says false and the next write tries again.
//
// A file read front to back can have its next window read by the host on a thread of its
// own while the caller takes bytes from this one (StreamWindow::read_ahead); a file written
// can have each full window written by the host while the caller fills the next one
// (StreamWindow::write_behind).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/file.h"
#include "run/memory_blocks.h"
#include "run/runtime.h"

namespace corvane {

// Which file an entry is, "device:inode": the same file under any name.
inline std::string FileIdentity(const EntryInfo& info) {
  return std::to_string(info.device) + ":" + std::to_string(info.inode);
}

// The shape of a stream's window. A file of records fills it with whole records only (a
// last, incomplete record is never handed out) and, after a move backwards, fills from a
// little earlier, so that further small steps back stay in memory.
struct StreamWindow {
  std::size_t bytes = 64 * 1024;
  std::size_t unit = 1;       // a fill keeps whole units
  std::size_t step_back = 0;  // bytes a fill after a move backwards starts before it
  // The window after this one is read ahead (a stream opened for reading only, which ends
  // the run on failure; one that reports reads each window when it is wanted).
  bool read_ahead = false;
  // Each full window is handed to the host to write while the next one fills (a stream
  // created as an output's temporary, which ends the run on failure).
  bool write_behind = false;
  // Reading: room before the window for what a View keeps of the window before, the
  // longest view that can start in one window and end in the next. Writing: what may be
  // built in place (Room) past the window's size before it is handed over.
  std::size_t room = 0;
};

// What a failing call of a stream does (see above).
enum class OnFailure { kEndRun, kReport };

class StreamFile {
 public:
  explicit StreamFile(Runtime& rt) : rt_(rt) {}
  ~StreamFile();  // writes what is buffered and closes, reporting nothing; never throws
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // Opens an existing regular file, for reading unless mode says otherwise (an input a run
  // never writes is read-only, so a packet on read-only media can still be converted).
  // Returns the host's Status (a refusal of an unsafe file among them). With kReport the
  // DOS layer retries the open and reports its failure (a missing file is not reported).
  Status Open(std::string_view name, OpenMode mode = OpenMode(),
              const StreamWindow& window = StreamWindow(),
              OnFailure on_failure = OnFailure::kEndRun);
  // Creates the file, or empties an existing one. Returns kDosOk or the DOS error code.
  Status Create(std::string_view name);
  // Creates a new hidden temporary beside final_name (see Host::CreateTemporary); name()
  // stays final_name, so messages name the file the user will see. Its data starts on its
  // way to the disk when it is closed.
  Status CreateTemporary(std::string_view final_name, std::string* temporary,
                         const StreamWindow& window = StreamWindow());
  // Takes the memory of a window of this shape now, for a run that takes its large blocks
  // at the start; Open with the same shape then takes no more.
  void Reserve(const StreamWindow& window);
  bool is_open() const { return file_.is_open(); }
  // Which file is open: FileIdentity of it.
  std::string Identity();
  const std::string& name() const { return name_; }

  // Reads up to count bytes; fewer at the end of the file.
  std::size_t Read(void* buffer, std::size_t count) {
    if (count == 0 || count > count_ - cursor_) return ReadBeyondWindow(buffer, count);
    std::memcpy(buffer, bytes_ + cursor_, count);
    cursor_ += count;
    return count;
  }
  // The next count bytes where the window holds them all, the position moved past them;
  // nullptr (nothing moved) when it does not, and Read copies them. They stay until the
  // next call.
  const std::uint8_t* View(std::size_t count) {
    if (count > count_ - cursor_) return nullptr;
    cursor_ += count;
    return bytes_ + (cursor_ - count);
  }
  // The bytes [offset, offset + length) in one piece where the window holds them, read in
  // as needed, without a copy: a view that starts in the window and goes on past it keeps
  // that part (up to StreamWindow::room bytes) in front of the next block. *held is length
  // (at most StreamWindow::bytes), or fewer at the end of the file. The position moves
  // past the bytes held; they stay valid until the next call.
  const std::uint8_t* View(std::int64_t offset, std::size_t length, std::size_t* held) {
    if (offset < start_ || static_cast<std::uint64_t>(offset - start_) + length > count_)
      return ViewBeyondWindow(offset, length, held);
    cursor_ = static_cast<std::size_t>(offset - start_) + length;
    *held = length;
    return bytes_ + (cursor_ - length);
  }
  // Writes at the position. Returns false when the bytes, or those written back to make
  // room for them, did not all reach the file (see above).
  bool Write(const void* buffer, std::size_t count);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Where bytes are built in place at the position, StreamWindow::room of them past the
  // window's size at the most; Wrote counts them in. A stream written behind hands the
  // window over once it is full (Flush).
  std::uint8_t* Room() { return dirty_ ? bytes_ + cursor_ : StartWindowOfWrites(); }
  void Wrote(std::size_t count) {
    cursor_ += count;
    if (cursor_ > count_) count_ = cursor_;
    dirty_ = true;
  }
  // The window holds its size or more.
  bool full() const { return cursor_ >= window_.bytes; }
  // Writes bytes after what the window holds, and empties it. Written behind, the string
  // itself is handed to the host without a copy, and bytes comes back as the one handed
  // over before (its capacity kept for the next block). False as Write says.
  bool WriteAndEmpty(std::string& bytes);
  // Writes what is buffered; false when it was short.
  bool Flush();
  // Flush, then make the data durable (fsync). False on a short write or a failed sync.
  bool Sync();
  // Writes what is buffered and starts the device write of everything written since the
  // last call, without waiting (a hint; its failure is left to Sync).
  void StartWriteBack();
  // From the start of the file. False when the window written back came up short (a
  // stream written behind waits for it).
  bool Seek(std::int64_t offset) {
    if (offset < start_ || offset - start_ > static_cast<std::int64_t>(count_) || !is_open())
      return SeekBeyondWindow(offset);
    cursor_ = static_cast<std::size_t>(offset - start_);
    return true;
  }
  // Moves to the end of the file's last whole unit, so that a write replaces an
  // incomplete one.
  void SeekEnd();
  std::int64_t Position() const { return start_ + static_cast<std::int64_t>(cursor_); }
  std::int64_t Size();
  bool AtEnd() { return (cursor_ >= count_ || !is_open()) && AtEndOfWindow(); }
  // Flushes and closes (a stream read ahead gives its memory back). False when the final
  // flush was short.
  bool Close();

  // Where the window starts in the file and how many of its bytes are held.
  std::int64_t window_start() const { return start_; }
  std::size_t window_held() const { return count_; }

 private:
  static constexpr std::int64_t kUnknown = -1;  // the file's own position after a failure

  std::size_t ReadBeyondWindow(void* buffer, std::size_t count);
  const std::uint8_t* ViewBeyondWindow(std::int64_t offset, std::size_t length, std::size_t* held);
  bool SeekBeyondWindow(std::int64_t offset);
  std::uint8_t* StartWindowOfWrites();
  // Write-behind: hands the window over once the block before is written, false when that
  // one came up short; and waits for the block under way.
  bool HandOverWindow();
  // Starts the block write of count bytes at start_; the block before is waited for.
  void StartBlock(const std::uint8_t* bytes, std::size_t count);
  bool WaitForBlock();
  bool AppendBehind(const void* buffer, std::size_t count);
  bool AtEndOfWindow();
  void CloseQuietly();
  // Closes any file still open and starts afresh for name.
  void Reset(std::string_view name, const StreamWindow& window = StreamWindow());
  // The window's buffer, and the second one of a stream read ahead or written behind
  // (taken at its open).
  void TakeBuffers();
  void TakeBuffer() {
    if (buffer_.size() != window_.room + window_.bytes) TakeBuffers();
  }
  // Writes the window back if writes are held in it, then gives the window up (it starts
  // at the position, empty). False when the write was short or failed.
  bool WriteBack();
  // Gives up what the window holds; it starts at the position, empty.
  void Rebase() {
    start_ += static_cast<std::int64_t>(cursor_);
    cursor_ = count_ = 0;
  }
  // Refills the window, which the position has reached the end of; false at the end of
  // the file.
  bool Fill();
  // The file calls: each puts the file's own position where it is wanted first.
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count);
  // Makes the window the last kept bytes of it, then the block read at offset (the block
  // read ahead when it is that one, and the read of the one after it starts when this one
  // is whole). The bytes the block brought.
  std::size_t FillFrom(std::int64_t offset, std::size_t kept);
  void StopReadingAhead();
  std::size_t WriteAt(std::int64_t offset, const void* buffer, std::size_t count);
  // Moves the file's own position past what a call moved (-1: the call failed, and the
  // position is unknown); returns what it moved.
  std::size_t Advance(std::int64_t moved);
  void MoveTo(std::int64_t offset);
  std::int64_t MoveToEnd();

  Runtime& rt_;
  std::string name_;
  File file_;
  bool reports_ = false;  // OnFailure::kReport
  bool write_back_on_close_ = false;
  StreamWindow window_;
  MemoryBlock buffer_;       // window_.room + window_.bytes once used
  std::uint8_t* bytes_ = nullptr;  // the window's first byte in buffer_
  std::int64_t start_ = 0;   // the file offset of the window's first byte
  std::size_t cursor_ = 0;   // the position within the window, at most count_
  std::size_t count_ = 0;    // bytes the window holds
  bool dirty_ = false;       // the window holds writes not yet in the file
  bool backward_ = true;     // the last move outside the window went backwards
  std::int64_t file_at_ = 0; // the file's own position, or kUnknown
  bool short_write_ = false;  // kept once set, by streams that end the run on failure
  std::int64_t write_back_from_ = 0;  // where the next StartWriteBack starts
  // Read-ahead: the block under way goes into ahead_, from ahead_offset_ (-1: none), and
  // the window last read was short, so the file ends with it.
  MemoryBlock ahead_;
  std::int64_t ahead_offset_ = -1;
  bool window_ends_file_ = false;
  // Write-behind: the block under way is in ahead_, or in handed_ when WriteAndEmpty gave
  // it.
  std::string handed_;
  std::size_t under_way_bytes_ = 0;
  std::int64_t since_write_back_ = 0;
  // Declared after the buffers, so they wait for the block under way before they go.
  std::unique_ptr<BlockReads> reads_;
  std::unique_ptr<BlockWrites> writes_;
};

}  // namespace corvane
