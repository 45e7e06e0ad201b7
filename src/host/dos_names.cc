/*
 * Finds files by names given in any ASCII letter case and with either slash on a case-sensitive
 * file system. Resolve tries the exact name first and then looks in a cached listing of the
 * directory, keyed by folded name; the Note methods keep that cache in step with the caller's own
 * changes. Anchor holds a directory open by descriptor, and the file calls for names below it go
 * through that descriptor, so renaming or replacing the directory does not redirect them.
 */
#include "host/dos_names.h"

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <unistd.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <vector>
#include <cerrno>
#include <cstring>
#include <memory>

#include "host/dos_errors.h"
#include "host/temporary_names.h"
#include "host/host.h"

namespace corvane {
namespace {

// Enough for the directories one run touches; beyond that the cache starts afresh.
constexpr std::size_t kMaxCachedListings = 64;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// A temporary name is a dot, the final name, the mark and a tail. For dir/.a.txt followed by the
// mark, start is 4 and mark is 10, so 5 characters from position 5 are kept and the result is
// dir/a.txt. Without both dot and mark the path comes back as it was.
std::string FinalNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t mark = path.find(kTemporaryMark, start);
  if (mark == std::string::npos || path.compare(start, 1, ".") != 0) return path;
  return path.substr(0, start) + path.substr(start + 1, mark - start - 1);
}

std::vector<std::string> PathComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) parts.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

// Only ASCII letters change, whatever the locale; the other bytes of a UTF-8 name pass through, so
// two names that differ in the case of an accented letter stay different.
std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

ResolvedName SplitName(std::string_view name) {
  ResolvedName result;
  result.path.assign(name);
  for (char& c : result.path)
    if (c == '\\') c = '/';
  // A name the host cannot take whole is refused rather than cut to a different file.
  if (result.path.size() >= PATH_MAX) {
    result.error = kDosPathNotFound;
    return result;
  }
  if (result.path.empty()) {
    result.error = kDosFileNotFound;
    return result;
  }
  std::size_t slash = result.path.rfind('/');
  if (slash == std::string::npos) {
    result.directory.assign(1, '.');
    result.entry = result.path;
  } else {
    // The root keeps its slash: /x splits into / and x, while a/b gives a and b. A trailing slash
    // leaves the entry empty.
    result.directory = result.path.substr(0, slash == 0 ? 1 : slash);
    result.entry = result.path.substr(slash + 1);
  }
  return result;
}

Status FailureNotes::Failed(int error_number, const std::string& path, bool parent_missing) {
  return Status(DosErrorFromErrno(error_number, parent_missing), FinalNameOf(path),
                std::strerror(error_number));
}

Status FailureNotes::Refused(int code, const std::string& path) {
  return Status(code, path, std::string(RefusalReason(code)));
}

// Failed needs an errno for its message text and derives a code from it; WithCode then restores
// the exact one, so a missing directory is not reported as a missing file.
Status FailureNotes::UnusableName(const ResolvedName& resolved) {
  return Failed(resolved.error == kDosAccessDenied ? EACCES : ENOENT, resolved.path)
      .WithCode(resolved.error);
}

// Opens path as a directory the way open(2) would, but walks it one component at a time so
// that each link met on the way is judged: one owned by another user than the running one
// (or root) is refused, since its owner could point it anywhere between two runs. The
// descriptor (O_RDONLY), or -1 with errno set; a refused link gives EPERM and its path in
// *refused_link.
namespace {

int OpenDirectoryThroughOwnLinks(const std::string& path, std::string* refused_link) {
  constexpr int kMaxLinks = 40;
  const bool absolute = !path.empty() && path.front() == '/';
  int directory = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return -1;
  std::string walked = absolute ? "" : ".";
  std::deque<std::string> parts;
  auto push_front_components = [&](std::string_view text) {
    const std::vector<std::string> pieces = PathComponents(text);
    parts.insert(parts.begin(), pieces.begin(), pieces.end());
  };
  push_front_components(path);
  int links = 0;
  auto fail = [&](int error) {
    close(directory);
    errno = error;
    return -1;
  };
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    if (part == ".") continue;
    // O_NOFOLLOW with O_PATH opens a link itself, so the type and owner checked below belong to
    // the very object held, even if the name is replaced meanwhile.
    const int next = openat(directory, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return fail(errno);
    struct stat info;
    if (fstat(next, &info) != 0) {
      const int error = errno;
      close(next);
      return fail(error);
    }
    if (S_ISLNK(info.st_mode)) {
      std::vector<char> target(PATH_MAX + 1);
      // The link this descriptor holds, not whatever the name holds by now.
      const ssize_t length = readlinkat(next, "", target.data(), target.size() - 1);
      const int error = errno;
      close(next);
      if (info.st_uid != geteuid() && info.st_uid != 0) {
        *refused_link = walked + "/" + part;
        return fail(EPERM);
      }
      if (length < 0) return fail(error);
      // A ring of links would otherwise refill parts without end; the 41st link gives ELOOP.
      if (++links > kMaxLinks) return fail(ELOOP);
      const std::string_view text(target.data(), static_cast<std::size_t>(length));
      if (!text.empty() && text.front() == '/') {
        close(directory);
        directory = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0) return -1;
        walked.clear();
      }
      // The target goes ahead of what is left: in a/l/c with l pointing to x/y, the walk goes on
      // with x, y, c. A relative target starts from the directory holding the link, which is still
      // open here.
      push_front_components(text);
      continue;
    }
    if (!S_ISDIR(info.st_mode)) {
      close(next);
      return fail(ENOTDIR);
    }
    close(directory);
    directory = next;
    walked += "/" + part;
  }
  // An O_PATH descriptor cannot list entries, so the directory is opened once more for reading,
  // through itself and not by name. errno is kept aside because close may change it.
  const int opened = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = errno;
  close(directory);
  errno = error;
  return opened;
}

}  // namespace

NameResolver::~NameResolver() {
  for (const auto& [path, descriptor] : anchors_)
    if (descriptor >= 0) close(descriptor);
}

// Gives 0, or the errno of a directory that could not be opened. The stored key has forward
// slashes and no trailing one, the form AnchorOf compares against.
int NameResolver::Anchor(std::string_view directory, std::string* refused_link) {
  std::string path(directory);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path == "/") return 0;  // nothing above it to swap
  const int descriptor = OpenDirectoryThroughOwnLinks(path, refused_link);
  if (descriptor < 0) {
    const int error = errno;
    // Missing (or refused) now, it stays so for the run: a directory that appears later,
    // a caller's link say, must not be walked into by name.
    if (std::none_of(anchors_.begin(), anchors_.end(), [&](const auto& known) { return known.first == path; }))
      anchors_.emplace_back(std::move(path), -1);
    listings_.clear();
    return error;
  }
  // The kernel resolves /proc/self/fd/N to the directory held, whatever its name is now;
  // checked, since /proc may be missing in a chroot or container.
  struct stat held, through_proc;
  const std::string proc = "/proc/self/fd/" + std::to_string(descriptor);
  if (fstat(descriptor, &held) != 0 || stat(proc.c_str(), &through_proc) != 0 ||
      held.st_dev != through_proc.st_dev || held.st_ino != through_proc.st_ino) {
    // SystemPath relies on /proc leading to the same device and inode; where it does not, the
    // descriptor is dropped and the call still gives 0.
    close(descriptor);
    return 0;
  }
  for (auto& [known, known_descriptor] : anchors_) {
    if (known == path) {
      if (known_descriptor >= 0) close(known_descriptor);
      known_descriptor = descriptor;
      listings_.clear();
      return 0;
    }
  }
  anchors_.emplace_back(std::move(path), descriptor);
  // Listings taken through the name may be of another directory than the one held now.
  listings_.clear();
  return 0;
}

// The longest anchor wins, matched on whole components: with a and a/b anchored, a/b/c goes to
// a/b, while a/bc goes to a because the character after a/b is not a slash. The pointer is good
// only until anchors_ changes.
const std::pair<std::string, int>* NameResolver::AnchorOf(std::string_view path) const {
  const std::pair<std::string, int>* best = nullptr;
  for (const auto& anchor : anchors_) {
    const std::string& key = anchor.first;
    if (path.size() < key.size() || path.compare(0, key.size(), key) != 0) continue;
    if (path.size() > key.size() && path[key.size()] != '/') continue;
    if (best == nullptr || key.size() > best->first.size()) best = &anchor;
  }
  return best;
}

// With out held as descriptor 7, out/x.txt becomes /proc/self/fd/7/x.txt.
std::string NameResolver::SystemPath(std::string_view path) const {
  const std::pair<std::string, int>* best = AnchorOf(path);
  if (best == nullptr) return std::string(path);
  // fd/-1 names nothing: what was below a directory missing at the start is missing still.
  return "/proc/self/fd/" + std::to_string(best->second) + std::string(path.substr(best->first.size()));
}

// Leading slashes are removed because openat and its relatives ignore their descriptor for an
// absolute path. An anchor with -1 gives nullopt, which sends callers to SystemPath and a path
// that fails. The rest is a view into path and lives no longer than it.
std::optional<std::pair<int, std::string_view>> NameResolver::Below(std::string_view path) const {
  const std::pair<std::string, int>* best = AnchorOf(path);
  if (best == nullptr || best->second < 0) return std::nullopt;
  std::string_view rest = path.substr(best->first.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return std::make_pair(best->second, rest);
}

int NameResolver::Stat(std::string_view path, struct stat* info, bool follow_link) const {
  if (auto below = Below(path)) {
    // The directory itself: what following /proc/self/fd/N reaches is the one held.
    if (below->second.empty() && follow_link) return fstat(below->first, info);
    if (!below->second.empty())
      return fstatat(below->first, std::string(below->second).c_str(), info,
                     follow_link ? 0 : AT_SYMLINK_NOFOLLOW);
  }
  const std::string system_path = SystemPath(path);
  return follow_link ? stat(system_path.c_str(), info) : lstat(system_path.c_str(), info);
}

int NameResolver::Open(std::string_view path, int flags, mode_t mode) const {
  if (auto below = Below(path); below && (!below->second.empty() || !(flags & O_NOFOLLOW)))
    return openat(below->first, below->second.empty() ? "." : std::string(below->second).c_str(),
                  flags, mode);
  return open(SystemPath(path).c_str(), flags, mode);
}

int NameResolver::Unlink(std::string_view path) const {
  if (auto below = Below(path); below && !below->second.empty())
    return unlinkat(below->first, std::string(below->second).c_str(), 0);
  return unlink(SystemPath(path).c_str());
}

// Both names must lie below anchors for renameat; otherwise both go through SystemPath, which
// still leads an anchored one through its descriptor.
int NameResolver::Rename(std::string_view from, std::string_view to) const {
  const auto below_from = Below(from);
  const auto below_to = Below(to);
  if (below_from && !below_from->second.empty() && below_to && !below_to->second.empty())
    return renameat(below_from->first, std::string(below_from->second).c_str(), below_to->first,
                    std::string(below_to->second).c_str());
  return rename(SystemPath(from).c_str(), SystemPath(to).c_str());
}

int NameResolver::Access(std::string_view path, int what) const {
  if (auto below = Below(path))
    return faccessat(below->first, below->second.empty() ? "." : std::string(below->second).c_str(),
                     what, AT_EACCESS);
  return faccessat(AT_FDCWD, SystemPath(path).c_str(), what, AT_EACCESS);
}

// A result without an error need not exist: exists tells whether the entry was found, and a name
// that was not found keeps the caller's spelling, apart from its slashes.
ResolvedName NameResolver::Resolve(std::string_view name) {
  ResolvedName result = SplitName(name);
  if (result.error != kDosOk) return result;

  struct stat info;
  if (Stat(result.path, &info, false) == 0) {
    result.exists = true;
    result.entry_info = info;
    return result;
  }
  if (errno != ENOENT) {
    result.error = DosErrorFromErrno(errno);
    return result;
  }
  struct stat directory_info;
  if (Stat(result.directory, &directory_info, true) != 0) {
    result.error = errno == EACCES ? kDosAccessDenied : kDosPathNotFound;
    return result;
  }
  if (!S_ISDIR(directory_info.st_mode)) {
    result.error = kDosPathNotFound;
    return result;
  }
  if (result.entry.empty() || result.entry == "." || result.entry == "..") return result;

  Listing* listing = ListingOf(result.directory, &directory_info);
  if (listing == nullptr) return result;
  result.listing_checked = true;
  auto found = listing->by_folded.find(FoldCase(result.entry));
  if (found == listing->by_folded.end()) return result;
  // Only the last component takes the spelling on disk: dir/FILE.TXT with file.txt present becomes
  // dir/file.txt. entry_info is not filled in on this path.
  result.path.resize(result.path.size() - result.entry.size());
  result.entry = found->second.first;
  result.path += result.entry;
  result.exists = true;
  return result;
}

// A cached listing is used while the directory's device, inode and modification time match; known
// saves a second stat. The pointer is good only until listings_ drops or replaces that listing.
NameResolver::Listing* NameResolver::ListingOf(const std::string& directory,
                                               const struct stat* known) {
  struct stat info;
  if (known != nullptr) {
    info = *known;
  } else if (Stat(directory, &info, true) != 0) {
    listings_.erase(directory);
    return nullptr;
  }
  auto cached = listings_.find(directory);
  if (cached != listings_.end()) {
    Listing& listing = cached->second;
    if (listing.device == info.st_dev && listing.inode == info.st_ino &&
        SameTime(listing.modified, info.st_mtim))
      return &listing;
    listings_.erase(cached);
  }
  if (listings_.size() >= kMaxCachedListings) listings_.clear();

  // The time is taken before the scan: a change during the scan makes the next check rescan.
  Listing listing;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(SystemPath(directory).c_str()), closedir);
  if (!handle) return nullptr;
  ++scans_;
  while (dirent* entry = readdir(handle.get())) {
    std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    Match& match = listing.by_folded[FoldCase(entry_name)];
    // When names differ only in case, the smallest by bytes stands for them, so README wins over
    // Readme whatever order readdir gives, and count becomes 2.
    if (match.count++ == 0 || entry_name < match.first) match.first.assign(entry_name);
  }
  return &(listings_[directory] = std::move(listing));
}

// Resolve returns on an exact match without checking the listing. This checks it ahead of a
// change, since the Note methods then take over the directory's new time and would make an
// outdated listing look current.
void NameResolver::Refresh(const ResolvedName& name) {
  if (!name.listing_checked && listings_.count(name.directory) != 0) ListingOf(name.directory);
}

void NameResolver::AddEntry(Listing& listing, const std::string& entry) {
  Match& match = listing.by_folded[FoldCase(entry)];
  if (match.count++ == 0 || entry < match.first) match.first = entry;
}

bool NameResolver::RemoveEntry(Listing& listing, const std::string& entry) {
  auto found = listing.by_folded.find(FoldCase(entry));
  // With several spellings counted, the listing does not know which remain, so the caller has to
  // drop it and let the next lookup rescan.
  if (found == listing.by_folded.end() || found->second.count > 1) return false;
  listing.by_folded.erase(found);
  return true;
}

void NameResolver::NoteCreated(const ResolvedName& name) {
  auto cached = listings_.find(name.directory);
  if (cached == listings_.end()) return;
  struct stat info;
  if (Stat(name.directory, &info, true) != 0) {
    listings_.erase(cached);
    return;
  }
  // Taking the time after the caller's own change keeps the listing valid for the next lookup,
  // with no rescan.
  cached->second.modified = info.st_mtim;
  AddEntry(cached->second, name.entry);
}

void NameResolver::NoteDeleted(const ResolvedName& name) {
  auto cached = listings_.find(name.directory);
  if (cached == listings_.end()) return;
  struct stat info;
  if (!RemoveEntry(cached->second, name.entry) ||
      Stat(name.directory, &info, true) != 0) {
    listings_.erase(cached);
    return;
  }
  cached->second.modified = info.st_mtim;
}

void NameResolver::NoteRenamed(const ResolvedName& from, const ResolvedName& to,
                               bool to_existed) {
  // NoteDeleted takes the directory's new time, which covers both changes when they share it.
  NoteDeleted(from);
  // A replaced target is already listed under its folded name, so adding it again would count it
  // twice.
  if (to_existed) return;
  if (from.directory != to.directory) {
    NoteCreated(to);
    return;
  }
  // Within one directory NoteDeleted has already taken the new time, or dropped the listing, in
  // which case there is nothing to add to.
  if (auto cached = listings_.find(to.directory); cached != listings_.end())
    AddEntry(cached->second, to.entry);
}

}  // namespace corvane
