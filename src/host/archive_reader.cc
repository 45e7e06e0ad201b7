/*
 * Lets libarchive pull an archive's bytes from a File through three callbacks that read, seek and
 * skip. Open reads the first header at once, so a file that is no archive is refused there, and
 * keeps that entry for the first Next. A caller then follows Next with ReadData or SkipData, which
 * act on the member whose header was read last. The callbacks share one Source, which has to stay
 * at a fixed address because the library holds it as a plain pointer.
 */
#include "host/archive_reader.h"

#include "host/archive_library.h"

#include <algorithm>
#include <cerrno>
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
  // This comes before the file type because a tar hard link can carry the type of an ordinary
  // file; the link target tells it apart.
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

using Source = ArchiveReader::Source;

constexpr std::size_t kBlockSize = 256 * 1024;

// Lends the library the source's own block instead of a copy, so the bytes stay valid until the
// next read overwrites them. A count of 0 tells the library that the file has ended.
la_ssize_t ReadBlock(archive* a, void* client, const void** buffer) {
  auto* source = static_cast<Source*>(client);
  std::size_t got = 0;
  if (source->file.Read(source->block.data(), source->block.size(), &got) != kDosOk) {
    archive_set_error(a, EIO, ("Error reading '" + source->path + "'").c_str());
    return -1;
  }
  *buffer = source->block.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekTo(archive* a, void* client, la_int64_t offset, int whence) {
  auto* source = static_cast<Source*>(client);
  std::int64_t position = 0;
  // SEEK_SET, SEEK_CUR and SEEK_END are the host's origins 0, 1 and 2.
  if (source->file.Seek(offset, whence, &position) != kDosOk) {
    archive_set_error(a, EIO, ("Error seeking in '" + source->path + "'").c_str());
    return ARCHIVE_FATAL;
  }
  return position;
}

// Skips by seeking, never past the end of the file (the data there is read instead).
la_int64_t SkipAhead(archive*, void* client, la_int64_t request) {
  auto* source = static_cast<Source*>(client);
  File& file = source->file;
  std::int64_t now = 0, end = 0, after = 0;
  // With the position at 100, the end at 400 and a request of 500, the target is min(600, 400) and
  // 300 is returned. Taking max(now, end) keeps a position already past the end from moving
  // backwards.
  if (file.Seek(0, 1, &now) != kDosOk || file.Seek(0, 2, &end) != kDosOk ||
      file.Seek(std::min<std::int64_t>(now + request, std::max(now, end)), 0, &after) != kDosOk)
    return 0;
  return after - now;
}

// Whether the library can move past a member's data without decompressing it: no
// compressor over the whole archive, and a format that keeps each member's stored size.
bool SkipsWithoutDecompressing(archive* a) {
  // The library counts its own pass-through source as one filter, so a plain tar has a count of 1
  // and a gzipped tar 2.
  if (archive_filter_count(a) != 1 || archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE) return false;
  switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_AR:
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_LHA:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The archive is freed in the body, before source_ is destroyed, so the pointer the library holds
// is still good while it closes.
ArchiveReader::~ArchiveReader() { archive_read_free(Handle(archive_)); }

std::unique_ptr<ArchiveReader> ArchiveReader::Open(Host& host, const std::string& path,
                                                   std::string* error) {
  auto source = std::make_unique<Source>();
  source->path = path;
  if (File::Open(host, path, OpenMode(Access::kRead), &source->file) != kDosOk) {
    *error = "Failed to open '" + path + "'";
    return nullptr;
  }
  source->block.resize(kBlockSize);
  archive* a = archive_read_new();
  if (a == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  // The formats that take anything (raw data, a bare "empty" file) would make every file
  // an archive; they are not among those _all turns on, so a non-archive is refused here.
  Source* client = source.get();
  // From here the reader owns both the archive and the source, so each early return below frees
  // them. The client pointer stays valid because moving a unique_ptr does not move what it points
  // to.
  std::unique_ptr<ArchiveReader> reader(new ArchiveReader(a, std::move(source)));
  archive_read_set_callback_data(a, client);
  archive_read_set_read_callback(a, ReadBlock);
  archive_read_set_seek_callback(a, SeekTo);
  archive_read_set_skip_callback(a, SkipAhead);
  if (archive_read_open1(a) != ARCHIVE_OK) {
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
  // A warning (-20) still yields a usable entry; only codes below it, such as -25 and -30, make
  // the opening fail.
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

// An end and a failure both give nullopt; the error string, cleared first, tells them apart. The
// first call returns the entry Open has already read, since asking the library again would lose
// that member.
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

long ArchiveReader::ReadData(void* buffer, std::size_t size, std::string* error) {
  la_ssize_t got = archive_read_data(Handle(archive_), buffer, size);
  if (got < 0) {
    *error = ErrorOf(Handle(archive_));
    return -1;
  }
  decompressed_ += static_cast<std::uint64_t>(got);
  return static_cast<long>(got);
}

ArchiveReader::Skipped ArchiveReader::SkipData(std::uint64_t limit,
                                               const std::function<void()>& between_blocks) {
  Skipped skipped;
  archive* a = Handle(archive_);
  if (SkipsWithoutDecompressing(a)) {
    if (archive_read_data_skip(a) < ARCHIVE_WARN) {
      skipped.result = Skipped::kReadError;
      skipped.error = ErrorOf(a);
    }
    return skipped;
  }
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    const long got = ReadData(buffer.data(), buffer.size(), &skipped.error);
    if (got == 0) break;
    if (got < 0) {
      skipped.result = Skipped::kReadError;
      break;
    }
    skipped.decompressed += static_cast<std::uint64_t>(got);
    // The check follows the block, so the overshoot is at most one buffer: with a limit of 300000,
    // a full block of 262144 passes and a second, making 524288, gives kTooLarge. Exactly limit
    // bytes are still accepted.
    if (skipped.decompressed > limit) {
      skipped.result = Skipped::kTooLarge;
      break;
    }
    between_blocks();
  }
  return skipped;
}

}  // namespace corvane
