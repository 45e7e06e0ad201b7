/*
 * Moves and copies whole files through the Host interface and turns failed Statuses into text for
 * the user. Host looks names up in any letter case, so the lookups here pass through FindExactly,
 * which drops an entry whose spelling on disk differs; the rename check alone asks FindEntry
 * directly, because there a name in another case is already a collision.
 */
#include "host/file_moves.h"

#include "host/file.h"

namespace corvane {
namespace {


// Splits at either separator, as program names may use both: "a/b\C.TXT" gives "C.TXT", and a path
// ending in a separator gives an empty string.
std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The words the system has for the errno behind a DOS code.
std::string CodeWords(int code) {
  switch (code) {
    case kDosFileNotFound:
    case kDosPathNotFound: return "No such file or directory";
    case kDosTooManyOpenFiles: return "Too many open files";
    case kDosAccessDenied: return "Permission denied";
    case kDosFileExists: return "File exists";
    case kDosDiskFull: return "No space left on device";
  }
  if (std::string_view refused = RefusalReason(code); !refused.empty()) return std::string(refused);
  return "error " + std::to_string(code);
}

}  // namespace

std::string FailureReason(Host& host, const std::string& path, const Status& status) {
  // The Status may carry the path as the caller wrote it or as it is spelled on disk. A reason
  // about some other path, such as a temporary's, is passed over for the words of the code.
  if (status.has_reason() && (status.path() == path || status.path() == host.NameOnDisk(path)))
    return status.reason();
  return CodeWords(status.code());
}

RenameResult RenameWithoutReplacing(Host& host, const std::string& from, const std::string& to,
                                    std::string* error) {
  // Taken in any letter case: the host's rename would refuse it too.
  if (host.FindEntry(to)) return RenameResult::kTargetExists;
  if (Status code = host.RenameToNew(from, to); code != kDosOk) {
    // The entry may have appeared since the first look, and RenameToNew reports that as
    // kDosAccessDenied, so only a second look tells it from a real refusal.
    if (host.FindEntry(to)) return RenameResult::kTargetExists;
    *error = FailureReason(host, to, code);
    return RenameResult::kFailed;
  }
  host.SyncDirectoryOf(to);
  return RenameResult::kDone;
}

bool MakePrivateDirectories(Host& host, const std::string& directory, std::string* error) {
  std::size_t at = 0;
  while (at != std::string::npos) {
    // Starting one past the last separator keeps a leading '/' from ending a part: "/a/b" gives
    // "/a", then "/a/b" once find returns npos.
    at = directory.find('/', at + 1);
    std::string part = directory.substr(0, at);
    if (part.empty() || IsDirectory(host, part)) continue;
    // kDosFileExists is let through because another process may have just made the directory; the
    // check after the loop settles what stands there.
    if (Status code = host.MakeDirectory(part); code != kDosOk && code != kDosFileExists) {
      *error = part + ": " + FailureReason(host, part, code);
      return false;
    }
  }
  if (!IsDirectory(host, directory)) {
    *error = directory + ": not a directory";
    return false;
  }
  return true;
}

bool CopyFileAtomically(Host& host, const std::string& from, const std::string& to,
                        std::string* error) {
  // Only a regular file opens, decided on what was opened (a FIFO cannot hang it).
  File in;
  if (Status code = File::Open(host, from, OpenMode(Access::kRead), &in); code != kDosOk) {
    *error = from + ": " + (code == kRefusedNotRegular ? "not a regular file" : FailureReason(host, from, code));
    return false;
  }
  File out;
  std::string temporary;
  if (Status code = File::CreateTemporary(host, to, &out, &temporary); code != kDosOk) {
    *error = to + ": " + FailureReason(host, to, code);
    return false;
  }
  std::string buffer(64 * 1024, '\0');
  Status code;
  for (;;) {
    std::size_t got = 0, put = 0;
    code = in.Read(buffer.data(), buffer.size(), &got);
    if (code != kDosOk || got == 0) break;
    code = out.Write(buffer.data(), got, &put);
    // WriteFile reports a full disk as a short write with kDosOk: 65536 bytes asked and 40000 put
    // becomes kDosDiskFull here.
    if (code == kDosOk && put != got) code = code.WithCode(kDosDiskFull);
    if (code != kDosOk) break;
  }
  // The data must reach the device before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (code == kDosOk) code = out.Sync();
  if (code == kDosOk) code = out.Close();
  if (code == kDosOk) code = host.ReplaceFile(temporary, to);
  if (code != kDosOk) {
    *error = to + ": " + FailureReason(host, to, code);
    out.Close();
    host.DeleteFile(temporary);
    return false;
  }
  host.SyncDirectoryOf(to);
  return true;
}

std::vector<std::string> ListRegularFiles(Host& host, const std::string& directory) {
  std::vector<std::string> names, regular;
  host.ListDirectory(directory, &names);
  for (const std::string& name : names) {
    std::optional<EntryInfo> entry = host.FindEntry(directory + "/" + name);
    // is_regular describes a link's target, so links need their own test.
    if (entry && entry->is_regular && !entry->is_link) regular.push_back(name);
  }
  return regular;
}

std::optional<EntryInfo> FindExactly(Host& host, const std::string& path) {
  std::optional<EntryInfo> entry = host.FindEntry(path);
  if (!entry || LastComponent(host.NameOnDisk(path)) != LastComponent(path)) return std::nullopt;
  // A link that leads nowhere is nothing there.
  if (entry->is_link && !entry->is_regular && !entry->is_directory) return std::nullopt;
  return entry;
}

long long RegularFileSize(Host& host, const std::string& path) {
  std::optional<EntryInfo> entry = FindExactly(host, path);
  // -1 keeps a missing file apart from an empty one, whose size is 0.
  if (!entry || !entry->is_regular) return -1;
  return static_cast<long long>(entry->size);
}

bool PathExists(Host& host, const std::string& path) { return FindExactly(host, path).has_value(); }

bool IsDirectory(Host& host, const std::string& path) {
  std::optional<EntryInfo> entry = FindExactly(host, path);
  return entry && entry->is_directory;
}

}  // namespace corvane
