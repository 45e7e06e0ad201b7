// Program names to host paths, in one place: '\' becomes '/', and a last component that
// does not exist as written is matched against its directory ignoring the case of ASCII
// letters. Directory listings are cached per directory and checked against the
// directory's modification time, so probing many absent names costs no rescans. Our own
// creations and deletions update the cache; a change by another process is seen once it
// moves the directory's time (on kernels with coarse timestamps, a change in the same
// clock tick as our last look can go unseen until the next one).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/host.h"

namespace corvane {

struct ResolvedName {
  int error = 0;           // a DOS code when the name cannot be used at all
  std::string path;        // what to hand to the system call
  bool exists = false;     // an entry of exactly this path exists
  std::string directory;   // the directory part ("." when there is none)
  std::string entry;       // the last component as it stands in path
  bool listing_checked = false;  // the cached listing of directory was checked just now
  // The entry's lstat when Resolve found path as written; taken in the same look, so the
  // caller need not look again.
  std::optional<struct stat> entry_info;
};

// The parts of a program name, nothing looked up yet: '\' made '/', a name the host cannot
// take whole (empty, or too long for it) refused.
ResolvedName SplitName(std::string_view name);

class NameResolver {
 public:
  NameResolver() = default;
  ~NameResolver();
  NameResolver(const NameResolver&) = delete;
  NameResolver& operator=(const NameResolver&) = delete;

  // Opens directory (links on its way followed, as the user configured it) and holds it:
  // from then on every path in it or below it is looked up through the held descriptor, so
  // a directory renamed away or swapped for a link later cannot redirect a call. A link on
  // the way that another user owns (not root) is refused: EPERM, its path in
  // *refused_link. 0, or the errno of the open; where the system gives no way to reach a
  // descriptor's directory by a path (no /proc), nothing is held and paths are looked up
  // as before.
  int Anchor(std::string_view directory, std::string* refused_link);
  // The path to hand to a system call for a path Resolve gave (or one below an anchored
  // directory): through the held descriptor where one holds it, path itself otherwise.
  std::string SystemPath(std::string_view path) const;
  // The calls on such a path through the held descriptor (fstatat, openat, unlinkat, and
  // the like) where the path lies below it: a walk from a descriptor costs a fraction of
  // one through /proc, which counts when a run looks at thousands of files. Elsewhere
  // (the anchored directory itself, no descriptor held) the call takes SystemPath. Each
  // returns what the system call returns, errno set.
  int Stat(std::string_view path, struct stat* info, bool follow_link) const;
  int Open(std::string_view path, int flags, mode_t mode = 0) const;
  int Unlink(std::string_view path) const;
  int Rename(std::string_view from, std::string_view to) const;
  int Access(std::string_view path, int what) const;

  ResolvedName Resolve(std::string_view name);
  // Brings a cached listing of the name's directory up to date; called before we change
  // the directory, so the note that follows cannot hide an earlier change by someone else.
  // Nothing to do when resolving the name has just checked it.
  void Refresh(const ResolvedName& name);
  // Keep the cached listing of the directory in step with our own changes.
  void NoteCreated(const ResolvedName& name);
  void NoteDeleted(const ResolvedName& name);
  // Drops the cached listing of the name's directory.
  void Forget(const ResolvedName& name) { listings_.erase(name.directory); }
  // from renamed to to (which existed before when to_existed): both notes, one look at the
  // directory when they share it.
  void NoteRenamed(const ResolvedName& from, const ResolvedName& to, bool to_existed);
  // Directory scans made so far; lets tests see that the cache works.
  int scans() const { return scans_; }

 private:
  struct Match {
    std::string first;        // the byte-wise smallest entry of this folded spelling
    std::uint32_t count = 0;  // entries that fold to it
  };
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    std::unordered_map<std::string, Match> by_folded;
  };

  // The cached listing of directory, rescanned when the directory changed; nullptr when it
  // cannot be read. info: the directory's stat when the caller has just taken it.
  Listing* ListingOf(const std::string& directory, const struct stat* info = nullptr);
  // Our own change to a cached listing (the caller records the directory's new time).
  void AddEntry(Listing& listing, const std::string& entry);
  // false when the listing must be dropped (several spellings: which one goes is unknown).
  bool RemoveEntry(Listing& listing, const std::string& entry);

  // The held descriptor of the anchor that holds path and the rest of path below it
  // (empty for the anchored directory itself); nullopt where no descriptor holds it.
  std::optional<std::pair<int, std::string_view>> Below(std::string_view path) const;
  // The anchor whose directory holds path, the deepest one; nullptr when none does.
  const std::pair<std::string, int>* AnchorOf(std::string_view path) const;

  std::unordered_map<std::string, Listing> listings_;
  int scans_ = 0;
  // Anchored directories: the path as given (no trailing '/'), and its descriptor.
  std::vector<std::pair<std::string, int>> anchors_;
};

// The name the user knows for a path: a temporary of ours stands for its final name.
std::string FinalNameOf(const std::string& path);

// A failed file call of a host as a Status; hosts take these in so every host words its
// failures alike.
class FailureNotes {
 protected:
  // The system's reason for error_number (a temporary of ours named by its final name), and
  // the DOS code.
  static Status Failed(int error_number, const std::string& path, bool parent_missing = false);
  // A file refused for what it is, with the words for the user.
  static Status Refused(int code, const std::string& path);
  // A name that could not be resolved, as the system would have refused it.
  static Status UnusableName(const ResolvedName& resolved);
  // kDosOk for a name that resolved to an existing entry; the failure otherwise.
  static Status UnlessFound(const ResolvedName& resolved) {
    return resolved.error != 0 ? UnusableName(resolved)
           : !resolved.exists  ? Failed(ENOENT, resolved.path)
                               : Status();
  }
};

// The non-empty components between '/' separators, in order ("a//b/" gives a, b).
std::vector<std::string> PathComponents(std::string_view path);

// ASCII-only lower case: the letters A-Z are the only ones with a case.
std::string FoldCase(std::string_view text);

}  // namespace corvane
