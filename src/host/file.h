// A file the program holds open: the handle and the host it came from, closed when the
// object goes. Every way to open, create or lock goes through the factories below, so the
// open options a file gets are chosen in one place.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"

namespace corvane {

class File final {
 public:
  File() = default;
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept
      : host_(std::exchange(other.host_, nullptr)), handle_(std::exchange(other.handle_, kNoFile)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      host_ = std::exchange(other.host_, nullptr);
      handle_ = std::exchange(other.handle_, kNoFile);
    }
    return *this;
  }

  // Each returns the host's Status; on failure *file is left closed.
  static Status Open(Host& host, std::string_view name, OpenMode mode, File* file) {
    return file->Adopt(host, [&](FileHandle* h) { return host.OpenFile(name, mode, h); });
  }
  static Status Create(Host& host, std::string_view name, File* file) {
    return file->Adopt(host, [&](FileHandle* h) { return host.CreateFile(name, h); });
  }
  // A file under a name nothing has yet (Host::CreateNewFile).
  static Status CreateNew(Host& host, std::string_view name, File* file) {
    return file->Adopt(host, [&](FileHandle* h) { return host.CreateNewFile(name, h); });
  }
  // A new file under a hidden name beside final_name (Host::CreateTemporary).
  static Status CreateTemporary(Host& host, std::string_view final_name, File* file,
                             std::string* temporary) {
    return file->Adopt(host,
                       [&](FileHandle* h) { return host.CreateTemporary(final_name, h, temporary); });
  }
  // The same for a final name not taken yet (Host::CreateTemporaryForNew).
  static Status CreateTemporaryForNew(Host& host, std::string_view final_name, File* file,
                                   std::string* temporary) {
    return file->Adopt(
        host, [&](FileHandle* h) { return host.CreateTemporaryForNew(final_name, h, temporary); });
  }
  // An exclusive lock on the directory, held until the file is closed.
  static Status TryLockDirectory(Host& host, std::string_view directory, File* file) {
    return file->Adopt(host, [&](FileHandle* h) { return host.TryLockDirectory(directory, h); });
  }

  bool is_open() const { return handle_ != kNoFile; }
  FileHandle handle() const { return handle_; }

  Status Read(void* buffer, std::size_t count, std::size_t* transferred) {
    return host_->ReadFile(handle_, buffer, count, transferred);
  }
  Status Write(const void* buffer, std::size_t count, std::size_t* transferred) {
    return host_->WriteFile(handle_, buffer, count, transferred);
  }
  Status Seek(std::int64_t offset, int origin, std::int64_t* position) {
    return host_->SeekFile(handle_, offset, origin, position);
  }
  Status Describe(EntryInfo* info) { return host_->DescribeFile(handle_, info); }
  Status Sync() { return host_->SyncFile(handle_); }
  // From offset, length bytes; a length of 0: to the end.
  Status StartWriteBack(std::int64_t offset = 0, std::int64_t length = 0) {
    return host_->StartWriteBack(handle_, offset, length);
  }
  // kDosOk when nothing was open.
  Status Close() {
    if (handle_ == kNoFile) return kDosOk;
    int result = host_->CloseFile(std::exchange(handle_, kNoFile));
    host_ = nullptr;
    return result;
  }

 private:
  template <typename Make>
  Status Adopt(Host& host, Make make) {
    Close();
    FileHandle handle = kNoFile;
    Status result = make(&handle);
    if (result != kDosOk) return result;
    host_ = &host;
    handle_ = handle;
    return kDosOk;
  }

  Host* host_ = nullptr;
  FileHandle handle_ = kNoFile;
};

}  // namespace corvane
