#include "host/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <ctime>

#include "host/file_moves.h"
#include "support/parallel_deflate.h"

namespace corvane {
namespace {

// minizip's file calls over the temporary's descriptor; the descriptor is the stream.
struct ZipOutput {
  int fd = -1;
  int error = 0;  // errno of the first failed call
};

voidpf OpenOutput(voidpf opaque, const void*, int) { return opaque; }

uLong WriteOutput(voidpf, voidpf stream, const void* data, uLong size) {
  auto* out = static_cast<ZipOutput*>(stream);
  const char* bytes = static_cast<const char*>(data);
  uLong left = size;
  while (left > 0) {
    ssize_t put = ::write(out->fd, bytes, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (out->error == 0) out->error = put < 0 ? errno : EIO;
      return size - left;
    }
    bytes += put;
    left -= static_cast<uLong>(put);
  }
  return size;
}

uLong ReadOutput(voidpf, voidpf stream, void* data, uLong size) {
  ssize_t got = ::read(static_cast<ZipOutput*>(stream)->fd, data, size);
  return got < 0 ? 0 : static_cast<uLong>(got);
}

ZPOS64_T TellOutput(voidpf, voidpf stream) {
  off_t at = ::lseek(static_cast<ZipOutput*>(stream)->fd, 0, SEEK_CUR);
  return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long SeekOutput(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
               : origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                                                  : SEEK_END;
  auto* out = static_cast<ZipOutput*>(stream);
  if (::lseek(out->fd, static_cast<off_t>(offset), whence) < 0) {
    if (out->error == 0) out->error = errno;
    return -1;
  }
  return 0;
}

int CloseOutput(voidpf, voidpf) { return 0; }  // the writer closes the descriptor itself
int OutputError(voidpf, voidpf stream) { return static_cast<ZipOutput*>(stream)->error; }

zipFile Zip(void* z) { return static_cast<zipFile>(z); }

// The DOS date and time a zip entry carries, in local time as zip tools show it.
zip_fileinfo EntryInfo(std::time_t mtime) {
  zip_fileinfo info{};
  std::tm local{};
  if (::localtime_r(&mtime, &local) != nullptr) {
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  }
  info.external_fa = static_cast<uLong>(0100644) << 16;  // a regular file, rw-r--r--
  return info;
}

std::string ZipError(const std::string& path, const ZipOutput& out) {
  return path + ": " + (out.error != 0 ? std::strerror(out.error) : "the zip could not be written");
}

}  // namespace

ZipWriter::~ZipWriter() {
  if (zip_ != nullptr) zipClose(Zip(zip_), nullptr);
  delete static_cast<ZipOutput*>(output_);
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
  writer->fd_ = fd;
  writer->temporary_path_ = temporary;
  auto* output = new ZipOutput{fd, 0};
  writer->output_ = output;

  zlib_filefunc64_def calls{};
  calls.zopen64_file = OpenOutput;
  calls.zread_file = ReadOutput;
  calls.zwrite_file = WriteOutput;
  calls.ztell64_file = TellOutput;
  calls.zseek64_file = SeekOutput;
  calls.zclose_file = CloseOutput;
  calls.zerror_file = OutputError;
  calls.opaque = output;
  writer->zip_ = zipOpen2_64(temporary.c_str(), APPEND_STATUS_CREATE, nullptr, &calls);
  if (writer->zip_ == nullptr) {
    *error = ZipError(temporary, *output);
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
  if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = path + ": not a regular file";
    return false;
  }
  const auto& output = *static_cast<ZipOutput*>(output_);
  zip_fileinfo entry = EntryInfo(info.st_mtim.tv_sec);
  const int zip64 = static_cast<std::uint64_t>(info.st_size) >= 0xffffffffu ? 1 : 0;
  // Raw: the member's deflate stream is made here, on every core, and minizip lays it out.
  if (zipOpenNewFileInZip4_64(Zip(zip_), name.c_str(), &entry, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, 6, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                              nullptr, 0, (3 << 8) | 20, 0, zip64) != ZIP_OK) {
    *error = ZipError(temporary_path_, output);
    return false;
  }
  DeflateSource source = [&](char* buffer, std::size_t capacity, std::string* why) -> long {
    for (;;) {
      ssize_t got = ::read(in.fd, buffer, capacity);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        *why = path + ": " + std::strerror(errno);
        return -1;
      }
      between_blocks();
      return static_cast<long>(got);
    }
  };
  DeflateSink sink = [&](const char* data, std::size_t size, std::string* why) {
    while (size > 0) {
      unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
      if (zipWriteInFileInZip(Zip(zip_), data, piece) != ZIP_OK) {
        *why = ZipError(temporary_path_, output);
        return false;
      }
      data += piece;
      size -= piece;
    }
    return true;
  };
  DeflateSettings settings;
  settings.threads = DeflateThreads();
  DeflateTotals totals;
  if (!DeflateInParallel(source, sink, settings, &totals, error)) return false;
  if (zipCloseFileInZipRaw64(Zip(zip_), totals.bytes_in, totals.crc32) != ZIP_OK) {
    *error = ZipError(temporary_path_, output);
    return false;
  }
  return true;
}

bool ZipWriter::Commit(std::string* error, bool* taken) {
  *taken = false;
  if (!finished_) {
    const auto& output = *static_cast<ZipOutput*>(output_);
    int closed = zipClose(Zip(zip_), nullptr);
    zip_ = nullptr;
    if (closed != ZIP_OK || output.error != 0) {
      *error = ZipError(temporary_path_, output);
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
