// Reading an archive of any format libarchive knows, member by member, its bytes read
// through a Host. Only the reading is here; which members are taken, under what name and
// where their data goes, is decided above this layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "host/host.h"

namespace corvane {

enum class MemberType { kRegular, kDirectory, kSymbolicLink, kHardLink, kDevice, kFifo, kSocket, kOther };

struct ArchiveMember {
  std::string name;                      // as stored; may be absolute or hold ".."
  MemberType type = MemberType::kOther;
  std::optional<std::uint64_t> size;     // what the header claims, when it claims anything
};

class ArchiveReader {
 public:
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens path through host and reads the first header. nullptr with *error set when the
  // file is not an archive libarchive can read (or cannot be opened at all).
  static std::unique_ptr<ArchiveReader> Open(Host& host, const std::string& path,
                                             std::string* error);

  // The format libarchive found ("ZIP 2.0 (deflation)", "lha"...), once a header is read.
  std::string FormatName() const;
  // The next member, nullopt at the end; *error is set (and nullopt returned) when the
  // archive is damaged.
  std::optional<ArchiveMember> Next(std::string* error);
  // The next block of the data of the member Next returned last: its bytes, 0 at the end
  // of the member, -1 with *error set when the data is damaged or cannot be read.
  long ReadData(void* buffer, std::size_t size, std::string* error);

  // Passes over the data of the member Next returned last, as the next Next would, but
  // bounded: where the format stores members one after another uncompressed or compressed
  // each on its own (tar, cpio, ar without a compressor over the whole; zip, lha), the
  // library moves past it without decompressing; else (a compressed stream, solid 7z and
  // rar) the data is decompressed and thrown away, stopping as soon as more than limit
  // bytes came out. between_blocks may end the run by throwing.
  struct Skipped {
    enum { kDone, kTooLarge, kReadError } result = kDone;
    std::uint64_t decompressed = 0;
    std::string error;  // kReadError
  };
  Skipped SkipData(std::uint64_t limit, const std::function<void()>& between_blocks);
  // Bytes of member data decompressed so far, read or skipped.
  std::uint64_t decompressed_bytes() const { return decompressed_; }

  // For the archive library's calls back into the reader.
  struct Source {
    std::string path;
    File file;
    std::vector<char> block;
  };

 private:
  ArchiveReader(void* archive, std::unique_ptr<Source> source)
      : archive_(archive), source_(std::move(source)) {}
  void* archive_;        // struct archive*
  std::unique_ptr<Source> source_;
  bool first_pending_ = true;
  std::uint64_t decompressed_ = 0;
  void* first_entry_ = nullptr;  // struct archive_entry* read by Open
};

}  // namespace corvane
