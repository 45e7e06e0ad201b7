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
  void* first_entry_ = nullptr;  // struct archive_entry* read by Open
};

}  // namespace corvane
