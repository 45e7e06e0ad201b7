// Reading an archive of any format libarchive knows, member by member. Only the reading is
// here; which members are taken, and under what name, is decided above this layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class MemberType { kRegular, kDirectory, kSymbolicLink, kHardLink, kDevice, kFifo, kSocket, kOther };

struct ArchiveMember {
  std::string name;                      // as stored; may be absolute or hold ".."
  MemberType type = MemberType::kOther;
  std::optional<std::uint64_t> size;     // what the header claims, when it claims anything
};

enum class CopyResult { kDone, kTooLarge, kReadError, kWriteError };

struct MemberCopy {
  CopyResult result = CopyResult::kDone;
  std::uint64_t bytes = 0;  // written to the file
  std::string error;        // what failed, for kReadError and kWriteError
};

class ArchiveReader {
 public:
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens path and reads the first header. nullptr with *error set when the file is not an
  // archive libarchive can read (or cannot be opened at all).
  static std::unique_ptr<ArchiveReader> Open(const std::string& path, std::string* error);

  // The format libarchive found ("ZIP 2.0 (deflation)", "lha"...), once a header is read.
  std::string FormatName() const;
  // The next member, nullopt at the end; *error is set (and nullopt returned) when the
  // archive is damaged.
  std::optional<ArchiveMember> Next(std::string* error);
  // Writes the data of the member just returned by Next into a new file at path (which
  // must not exist: O_EXCL, O_NOFOLLOW, mode 0600). Stops with kTooLarge as soon as more
  // than limit bytes come out, leaving the part written. between_blocks runs after each
  // block and may end the run by throwing (a signal noticed); the file is closed then.
  MemberCopy CopyDataTo(const std::string& path, std::uint64_t limit,
                        const std::function<void()>& between_blocks);

 private:
  explicit ArchiveReader(void* archive) : archive_(archive) {}
  void* archive_;        // struct archive*
  bool first_pending_ = true;
  void* first_entry_ = nullptr;  // struct archive_entry* read by Open
};

}  // namespace corvane
