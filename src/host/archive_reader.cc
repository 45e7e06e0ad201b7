#include "host/archive_reader.h"

#include "host/archive_library.h"

#include "host/file_moves.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvane {
namespace {

archive* Handle(void* a) { return static_cast<archive*>(a); }

std::string ErrorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown error";
}

ArchiveMember MemberOf(archive_entry* entry) {
  ArchiveMember member;
  const char* name = archive_entry_pathname(entry);
  member.name = name != nullptr ? name : "";
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0)
    member.size = static_cast<std::uint64_t>(archive_entry_size(entry));
  if (archive_entry_hardlink(entry) != nullptr) {
    member.type = MemberType::kHardLink;
    return member;
  }
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG: member.type = MemberType::kRegular; break;
    case AE_IFDIR: member.type = MemberType::kDirectory; break;
    case AE_IFLNK: member.type = MemberType::kSymbolicLink; break;
    case AE_IFCHR:
    case AE_IFBLK: member.type = MemberType::kDevice; break;
    case AE_IFIFO: member.type = MemberType::kFifo; break;
    case AE_IFSOCK: member.type = MemberType::kSocket; break;
    default: member.type = MemberType::kOther; break;
  }
  return member;
}

}  // namespace

ArchiveReader::~ArchiveReader() { archive_read_free(Handle(archive_)); }

std::unique_ptr<ArchiveReader> ArchiveReader::Open(const std::string& path, std::string* error) {
  archive* a = archive_read_new();
  if (a == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  // The formats that take anything (raw data, a bare "empty" file) would make every file
  // an archive; they are not among those _all turns on, so a non-archive is refused here.
  std::unique_ptr<ArchiveReader> reader(new ArchiveReader(a));
  if (archive_read_open_filename(a, path.c_str(), 256 * 1024) != ARCHIVE_OK) {
    *error = ErrorOf(a);
    return nullptr;
  }
  archive_entry* entry = nullptr;
  int status = archive_read_next_header(a, &entry);
  if (status == ARCHIVE_EOF) {
    // An empty archive of a known format: Next reports the end.
    reader->first_entry_ = nullptr;
    return reader;
  }
  if (status < ARCHIVE_WARN) {
    *error = ErrorOf(a);
    return nullptr;
  }
  reader->first_entry_ = entry;
  return reader;
}

std::string ArchiveReader::FormatName() const {
  const char* name = archive_format_name(Handle(archive_));
  return name != nullptr ? name : "unknown";
}

std::optional<ArchiveMember> ArchiveReader::Next(std::string* error) {
  error->clear();
  if (first_pending_) {
    first_pending_ = false;
    if (first_entry_ == nullptr) return std::nullopt;
    return MemberOf(static_cast<archive_entry*>(first_entry_));
  }
  archive_entry* entry = nullptr;
  int status = archive_read_next_header(Handle(archive_), &entry);
  if (status == ARCHIVE_EOF) return std::nullopt;
  if (status < ARCHIVE_WARN) {
    *error = ErrorOf(Handle(archive_));
    return std::nullopt;
  }
  return MemberOf(entry);
}

MemberCopy ArchiveReader::CopyDataTo(const std::string& path, std::uint64_t limit,
                                     const std::function<void()>& between_blocks) {
  MemberCopy copy;
  DescriptorGuard file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  const int fd = file.fd;
  if (fd < 0) {
    copy.result = CopyResult::kWriteError;
    copy.error = std::strerror(errno);
    return copy;
  }
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    la_ssize_t got = archive_read_data(Handle(archive_), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      copy.result = CopyResult::kReadError;
      copy.error = ErrorOf(Handle(archive_));
      break;
    }
    std::uint64_t room = limit - copy.bytes;
    if (static_cast<std::uint64_t>(got) > room) {
      copy.result = CopyResult::kTooLarge;
      break;
    }
    if (!WriteAllBytes(fd, buffer.data(), static_cast<std::size_t>(got))) {
      copy.result = CopyResult::kWriteError;
      copy.error = std::strerror(errno);
      break;
    }
    copy.bytes += static_cast<std::uint64_t>(got);
    between_blocks();
  }
  if (file.Close() != 0 && copy.result == CopyResult::kDone) {
    copy.result = CopyResult::kWriteError;
    copy.error = std::strerror(errno);
  }
  return copy;
}

}  // namespace corvane
