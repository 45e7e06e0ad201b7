// What a host call gives back: the DOS code, and for a failure the file's name as it stands
// on disk and the system's reason ("Permission denied"), so whoever reports it needs no
// other question to the host. It stands for its code wherever one is compared or passed on.
// A success carries nothing and costs no allocation, so reads and writes of every block may
// return one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// DOS error codes that change behaviour; every other host error maps to a fixed code
// (see posix_host.cc for the table).
inline constexpr int kDosOk = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosLockViolation = 33;
inline constexpr int kDosDiskFull = 39;  // where a call other than a write meets a full disk
inline constexpr int kDosFileExists = 80;

// Files a run refuses to use. Codes beyond the DOS range, so a DOS report shows the number;
// RefusalReason gives the words for the user.
inline constexpr int kRefusedSymbolicLink = 1001;
inline constexpr int kRefusedNotRegular = 1002;
inline constexpr int kRefusedOtherNames = 1003;
inline constexpr int kRefusedOwnFile = 1004;  // a caller named one of the program's files
// A directory of the user's own (for locks) that others could write to or that is a link.
inline constexpr int kRefusedNotPrivate = 1005;
inline constexpr int kRefusedOthersLink = 1006;  // on the way to a directory held
// "is a symbolic link", "is not a regular file", "has other names", "is one of Corvane's
// own files", "is not a private directory of this user"; empty for other codes.
std::string_view RefusalReason(int code);

class Status {
 public:
  Status(int code = kDosOk) : code_(code) {}  // NOLINT: a bare code says no more
  // A call that failed (or, with kDosOk, a write cut short by a full disk) and why.
  Status(int code, std::string path, std::string reason)
      : code_(code), why_(std::make_shared<const Why>(Why{std::move(path), std::move(reason)})) {}

  operator int() const { return code_; }  // NOLINT: compared with the kDos codes
  int code() const { return code_; }
  // The same failure under another code (a directory opened as a file is access denied).
  Status WithCode(int code) const {
    Status other = *this;
    other.code_ = code;
    return other;
  }
  // Both empty when the system gave no reason.
  const std::string& path() const { return why_ ? why_->path : Empty(); }
  const std::string& reason() const { return why_ ? why_->reason : Empty(); }
  bool has_reason() const { return why_ != nullptr && !why_->reason.empty(); }

 private:
  struct Why {
    std::string path;
    std::string reason;
  };
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }

  int code_;
  std::shared_ptr<const Why> why_;  // shared: a Status is copied up through the layers
};

}  // namespace corvane
