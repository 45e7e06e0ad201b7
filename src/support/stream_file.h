// The buffered file streams the conversions use for packet files. Reads and writes report
// their byte counts for the caller to check; an operation the caller does not check that
// fails outright ends the program through RuntimeFailure with the DOS error code.
// Writes are collected in a buffer so a message costs no system call per field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "support/runtime.h"

namespace corvane {

class StreamFile {
 public:
  explicit StreamFile(Runtime& rt) : rt_(rt) {}
  ~StreamFile();  // closes without flushing errors being reported; never throws
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // Opens an existing regular file, for reading unless mode says otherwise. Returns kDosOk
  // or the host's code (a refusal of an unsafe file among them); no report is written.
  int Open(std::string_view name, OpenMode mode = OpenMode());
  // Opens an existing file for reading only: for inputs a run never writes, so a read-only
  // file or a packet on read-only media can still be converted.
  int OpenForReading(std::string_view name) { return Open(name, OpenMode(Access::kRead)); }
  // Creates the file, or empties an existing one. Returns kDosOk or the DOS error code.
  int Create(std::string_view name);
  // Creates a new hidden temporary beside final_name (see Host::CreateTemporary); name()
  // stays final_name, so messages name the file the user will see. Its data starts on its
  // way to the disk when it is closed.
  int CreateTemporary(std::string_view final_name, std::string* temporary);
  bool is_open() const { return file_.is_open(); }
  // Which file is open: "device:inode".
  std::string Identity();
  const std::string& name() const { return name_; }

  // Reads up to count bytes; fewer at the end of the file. A failing read call ends the
  // program through RuntimeFailure.
  std::size_t Read(void* buffer, std::size_t count);
  // Appends at the current position. Returns false once any write of this file has been
  // short (a full disk); a failing write call ends through RuntimeFailure.
  bool Write(const void* buffer, std::size_t count);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Writes what is buffered; false when it was short.
  bool Flush();
  // Flush, then make the data durable (fsync). False on a short write or a failed sync.
  bool Sync();
  // Writes what is buffered and starts the device write of everything written since the
  // last call, without waiting (a hint; its failure is left to Sync).
  void StartWriteBack();
  void Seek(std::int64_t offset);  // from the start of the file
  std::int64_t Position() const { return position_; }
  std::int64_t Size();
  bool AtEnd();
  // Flushes and closes. False when the final flush was short.
  bool Close();

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  void CloseQuietly();
  // Closes any file still open and starts afresh for name.
  void Reset(std::string_view name);
  // Writes the collected bytes; a failing call ends through RuntimeFailure.
  void WriteBuffered();
  // Gives up the read-ahead, moving the file back to the logical position.
  void DropReadAhead();
  std::size_t ReadDirect(void* buffer, std::size_t count);

  Runtime& rt_;
  std::string name_;
  File file_;
  bool write_back_on_close_ = false;
  std::int64_t position_ = 0;  // logical position, buffered bytes included
  std::vector<std::uint8_t> write_buffer_;  // kBufferSize once used; write_used_ are valid
  std::size_t write_used_ = 0;
  std::vector<std::uint8_t> read_buffer_;   // read_offset_ .. read_end_ not yet handed out
  std::size_t read_offset_ = 0;
  std::size_t read_end_ = 0;
  bool short_write_ = false;
  std::int64_t write_back_from_ = 0;  // where the next StartWriteBack starts
};

}  // namespace corvane
