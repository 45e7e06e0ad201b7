/*
 * Streams regular files into a zip through libarchive and gives the result its final name by a
 * rename at the end. Create ties a temporary file and the archive to one descriptor, Add appends a
 * member per call, and Commit closes, syncs and renames. The handle, the descriptor and the flags
 * finished_ and committed_ carry the state between calls, and the destructor reads them to see
 * what is left to release or delete.
 */
#include "host/zip_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/file_moves.h"

namespace corvane {
namespace {

archive* Handle(void* a) { return static_cast<archive*>(a); }

}  // namespace

ZipWriter::~ZipWriter() {
  // The archive goes before the descriptor: freeing one that is still open can write its remaining
  // bytes to fd_.
  if (archive_ != nullptr) archive_write_free(Handle(archive_));
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_path_.empty()) ::unlink(temporary_path_.c_str());
}

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::string& final_path, std::string* error) {
  std::unique_ptr<ZipWriter> writer(new ZipWriter());
  writer->final_path_ = final_path;
  // A hidden name beside the output: the same file system, so the rename is atomic, out of
  // sight of readers that list *.QWK, and of the shape the next run removes should this one
  // be killed. The archive gets what any file the user makes would get.
  std::string temporary;
  int fd = CreateHiddenTemporary(final_path, 0666, &temporary);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  // The writer takes over the descriptor and the name before the next step can fail, so returning
  // nullptr closes and unlinks them through the destructor.
  writer->fd_ = fd;
  writer->temporary_path_ = temporary;

  archive* a = archive_write_new();
  writer->archive_ = a;
  if (a == nullptr || archive_write_set_format_zip(a) != ARCHIVE_OK ||
      archive_write_open_fd(a, fd) != ARCHIVE_OK) {
    *error = a != nullptr ? archive_error_string(a) : "out of memory";
    return nullptr;
  }
  return writer;
}

bool ZipWriter::Add(const std::string& path, const std::string& name, std::string* error,
                    const std::function<void()>& between_blocks) {
  DescriptorGuard in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Checked on the open descriptor, not on the path, so type, size and time belong to the very
  // file that is read below.
  if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = path + ": not a regular file";
    return false;
  }
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, name.c_str());
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, info.st_size);
  archive_entry_set_mtime(entry, info.st_mtim.tv_sec, 0);
  bool ok = archive_write_header(Handle(archive_), entry) == ARCHIVE_OK;
  archive_entry_free(entry);
  std::vector<char> buffer(256 * 1024);
  // A 600 KiB file read in full blocks comes as 256, 256 and 88 KiB, then 0 ends the loop, with
  // between_blocks called three times. An interrupted read is repeated without that call.
  while (ok) {
    ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    if (archive_write_data(Handle(archive_), buffer.data(), static_cast<std::size_t>(got)) != got)
      ok = false;
    between_blocks();
  }
  if (!ok || archive_write_finish_entry(Handle(archive_)) != ARCHIVE_OK) {
    *error = temporary_path_ + ": " + archive_error_string(Handle(archive_));
    return false;
  }
  return true;
}

bool ZipWriter::Commit(std::string* error, bool* taken) {
  *taken = false;
  // A second call after *taken skips this part and goes straight to the rename, as the archive is
  // already closed and on the disk.
  if (!finished_) {
    // Closing writes the zip's central directory, so it has to come before the fsync and before
    // the size is taken.
    if (archive_write_close(Handle(archive_)) != ARCHIVE_OK) {
      *error = temporary_path_ + ": " + archive_error_string(Handle(archive_));
      return false;
    }
    finished_ = true;
    struct stat info {};
    if (::fsync(fd_) != 0 || ::fstat(fd_, &info) != 0) {
      *error = temporary_path_ + ": " + std::strerror(errno);
      return false;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    if (::close(fd_) != 0) {
      // Linux releases the descriptor even when close fails, so the destructor must not close that
      // number again.
      fd_ = -1;
      *error = temporary_path_ + ": " + std::strerror(errno);
      return false;
    }
    fd_ = -1;
  }
  std::string move_error;
  switch (RenameWithoutReplacing(temporary_path_, final_path_, &move_error)) {
    case RenameResult::kDone:
      committed_ = true;
      return true;
    // *error stays untouched here, so a caller looks at *taken before it uses the text.
    case RenameResult::kTargetExists:
      *taken = true;
      return false;
    case RenameResult::kFailed:
      break;
  }
  *error = final_path_ + ": " + move_error;
  return false;
}

}  // namespace corvane
