// The in-memory host. Each file call follows the same steps as the real host's (resolve the
// name, then act on what the system call would meet) and gives the codes and reasons the
// system gives in that place; the comments name the call whose result is reproduced.
#include "host/memory_host.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <unordered_map>

#include "host/dos_errors.h"
#include "host/dos_names.h"
#include "host/temporary_names.h"
#include "host/time_zone.h"
#include "host/user_locks.h"

namespace corvane {
namespace {

// The figure the real host's probe reaches on any machine with a megabyte to spare.
constexpr std::size_t kLargestFreeBlock = 0xFFFF0;
// Links followed in one lookup before ELOOP, as Linux counts them.
constexpr int kMaxLinks = 40;
// Stands in for the process id in the names of temporaries.
constexpr long kProcessId = 4242;

// Directories, open handles and anchors share a node through NodePtr, so a file deleted while open
// keeps its bytes until the last handle closes. Nothing in a node leads back to its name; paths
// are found again by walking from the root.
struct Node {
  EntryKind kind = EntryKind::kRegular;
  std::uint64_t inode = 0;
  // Only a difference between two readings has meaning: one write that lengthens a file adds 2,
  // once in WriteFile and once in Resize.
  std::int64_t changes = 0;  // stands for the modification time
  std::string bytes;  // a file's data, a link's target
  // The map keeps names in bytewise order, which Resolve relies on when several entries differ
  // only in case, and which ListDirectory passes on.
  std::map<std::string, std::shared_ptr<Node>> entries;
  // The number of directory entries that hold this node, like a link count. It is 0 between
  // NewNode and Link, and again once the last name is gone while a handle is still open.
  int names = 0;
};
using NodePtr = std::shared_ptr<Node>;

// What a walk down the tree met: the node, or the errno of the system call.
struct Found {
  // Lookup leaves this null whenever it reports an error, so callers must test error before they
  // touch the node.
  NodePtr node;
  int error = 0;
};

// Each open has its own entry and position, so two handles on one file move independently while
// they see the same bytes.
struct OpenEntry {
  NodePtr node;
  std::string path;
  bool can_read = false;
  bool can_write = false;
  // May lie beyond the end after a seek. A read there transfers nothing; a write there first fills
  // the gap with zero bytes.
  std::uint64_t position = 0;
};

std::vector<std::string> Components(std::string_view path) { return PathComponents(path); }

// Whether a and b differ in the case of ASCII letters at most (as FoldCase folds them).
bool SameFolded(std::string_view a, std::string_view b) {
  // Bytes outside A to Z stay as they are, so accented letters in UTF-8 match only byte for byte.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The sizes must be compared first: this form of std::equal reads as many characters of b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Calls that take a name first turn it into a path with Resolve and then walk the tree with
// Lookup. An entry that goes away must pass through Unlinked, and a regular file's size may change
// only through Resize, or used_ no longer matches the files.
class MemoryHostImpl final : public MemoryHost, private FailureNotes {
 public:
  // random_ is seeded from the member options_, not from the parameter, which has been moved from
  // by then. This needs options_ to be declared before random_.
  explicit MemoryHostImpl(MemoryHostOptions options)
      : options_(std::move(options)), random_(options_.random_seed) {
    root_ = NewNode(EntryKind::kDirectory);
    // No directory entry holds the root, so its one name is counted by hand.
    root_->names = 1;
  }

  // ---- Files.

  Status OpenFile(std::string_view name, OpenMode mode, FileHandle* handle) override {
    *handle = kNoFile;
    ResolvedName resolved = Resolve(name);
    if (Status error = UnlessFound(resolved); error != kDosOk) return error;
    // A link at the end is followed only for names that did not come from the caller. For a
    // caller's name Lookup hands back the link itself, which the next line turns into ELOOP.
    Found found = Lookup(resolved.path, !mode.caller_supplied);
    if (found.error == 0 && found.node->kind == EntryKind::kLink) found.error = ELOOP;
    // This also catches a caller's path with too many links in its middle, because Lookup reports
    // that with the same errno. It has to come before the general failure below.
    if (found.error == ELOOP && mode.caller_supplied)
      return Refused(kRefusedSymbolicLink, resolved.path);
    if (found.error != 0) return Failed(found.error, resolved.path);
    const Node& node = *found.node;
    // open(2) of a FIFO for writing alone, without a reader, fails at once.
    if (node.kind == EntryKind::kFifo && mode.access == Access::kWrite)
      return Failed(ENXIO, resolved.path);
    // A directory is turned down for reading as well as for writing, and gets its own code
    // whatever EISDIR would map to.
    if (node.kind == EntryKind::kDirectory)
      return Failed(EISDIR, resolved.path).WithCode(kDosAccessDenied);
    if (node.kind != EntryKind::kRegular) return Refused(kRefusedNotRegular, resolved.path);
    // A second name made with AddName raises the count to 2, and from then on a caller may not
    // open the file under either name.
    if (mode.caller_supplied && node.names != 1) return Refused(kRefusedOtherNames, resolved.path);
    *handle = Adopt(found.node, resolved.path, mode.access != Access::kWrite,
                    mode.access != Access::kRead);
    return kDosOk;
  }

  Status CreateFile(std::string_view name, FileHandle* handle) override {
    *handle = kNoFile;
    // If an entry differs from name only in case, resolved.path already carries that entry's
    // spelling, so the existing file is emptied and no second one is made beside it.
    ResolvedName resolved = Resolve(name);
    if (resolved.error != kDosOk) return UnusableName(resolved);
    // open(O_RDWR | O_CREAT | O_TRUNC): a link at the end is followed, to a new file too.
    std::string path = resolved.path;
    // Each pass looks at path without following a link. A link swaps path for its target and goes
    // round again, so a dangling link ends in the ENOENT branch and the new file appears where the
    // link points.
    for (int depth = 0;; ++depth) {
      Found found = Lookup(path, false);
      if (found.error == ENOENT) {
        // After a link this is the directory of the target, not of the name asked for, so it can
        // be missing even though Resolve succeeded.
        Found directory = Lookup(ParentOf(path), true);
        if (directory.error != 0) return Failed(directory.error, resolved.path, true);
        if (directory.node->kind != EntryKind::kDirectory) return Failed(ENOTDIR, resolved.path);
        NodePtr node = NewNode(EntryKind::kRegular);
        Link(*directory.node, EntryOf(path), node);
        *handle = Adopt(node, resolved.path, true, true);
        return kDosOk;
      }
      if (found.error != 0) return Failed(found.error, resolved.path);
      if (found.node->kind == EntryKind::kLink) {
        // Depth starts at 0, so forty links are followed and the forty-first gives ELOOP. This
        // also ends a circle of links.
        if (depth == kMaxLinks) return Failed(ELOOP, resolved.path);
        // For a link /a/l with target b the next pass looks at /a/b. The handle still records the
        // path first resolved, not this one.
        path = Target(path, found.node->bytes);
        continue;
      }
      if (found.node->kind == EntryKind::kDirectory) return Failed(EISDIR, resolved.path);
      // Only a regular file is cut to nothing, which gives its room back. A FIFO or device is
      // opened as it stands.
      if (found.node->kind == EntryKind::kRegular) Resize(*found.node, 0);
      *handle = Adopt(found.node, resolved.path, true, true);
      return kDosOk;
    }
  }

  Status ReadFile(FileHandle handle, void* buffer, std::size_t count,
               std::size_t* transferred) override {
    *transferred = 0;
    OpenEntry* open = Opened(handle);
    // An unknown handle and one opened for writing alone give the same EBADF.
    if (open == nullptr || !open->can_read) return Failed(EBADF, PathOf(handle));
    Node& node = *open->node;
    if (node.kind == EntryKind::kDirectory) return Failed(EISDIR, open->path);
    // A device reads as if at its end: success with 0 bytes. Device and FIFO handles come from
    // CreateFile, since OpenFile accepts regular files alone.
    if (node.kind == EntryKind::kDevice) return kDosOk;
    // A FIFO has no position; what is read leaves the front. With abcdef inside, a read of 4
    // returns abcd and leaves ef.
    if (node.kind == EntryKind::kFifo) {
      *transferred = std::min(count, node.bytes.size());
      std::memcpy(buffer, node.bytes.data(), *transferred);
      node.bytes.erase(0, *transferred);
      return kDosOk;
    }
    // Both values are unsigned, so this test keeps the subtraction below from wrapping when the
    // position is past the end. At or past the end the call succeeds with 0 bytes.
    if (open->position < node.bytes.size()) {
      *transferred = std::min<std::uint64_t>(count, node.bytes.size() - open->position);
      std::memcpy(buffer, node.bytes.data() + open->position, *transferred);
      open->position += *transferred;
    }
    return kDosOk;
  }

  Status WriteFile(FileHandle handle, const void* buffer, std::size_t count,
                std::size_t* transferred) override {
    *transferred = 0;
    OpenEntry* open = Opened(handle);
    if (open == nullptr || !open->can_write) return Failed(EBADF, PathOf(handle));
    Node& node = *open->node;
    const auto* bytes = static_cast<const char*>(buffer);
    // The bytes wait here until ReadFile takes them. They do not count towards the capacity.
    if (node.kind == EntryKind::kFifo) node.bytes.append(bytes, count);
    // Anything other than a regular file accepts the whole count; a device drops the data.
    if (node.kind != EntryKind::kRegular) {
      *transferred = count;
      return kDosOk;
    }
    std::uint64_t fits = count;
    // Room matters only if the write goes past the present end. Overwriting existing bytes
    // succeeds even on a full disk.
    if (options_.capacity && open->position + count > node.bytes.size()) {
      const std::uint64_t others = used_ - node.bytes.size();
      const std::uint64_t room = *options_.capacity > others ? *options_.capacity - others : 0;
      // With capacity 100, used_ 90 and this file 30 bytes long, others is 60 and room is 40. A
      // write of 20 at position 30 then fits 10 bytes and comes out short.
      fits = room > open->position ? std::min<std::uint64_t>(count, room - open->position) : 0;
    }
    if (fits > 0) {
      ++node.changes;
      // The bytes must exist before memcpy writes into them. Resize also charges the growth to
      // used_.
      if (open->position + fits > node.bytes.size()) Resize(node, open->position + fits);
      std::memcpy(node.bytes.data() + open->position, bytes, fits);
      open->position += fits;
    }
    *transferred = static_cast<std::size_t>(fits);
    // A full disk: a short write, as DOS gives it.
    if (fits < count) return Failed(ENOSPC, open->path).WithCode(kDosOk);
    return kDosOk;
  }

  Status SeekFile(FileHandle handle, std::int64_t offset, int origin,
               std::int64_t* position) override {
    // Origin is 0 for the start, 1 for the current position and 2 for the end of the file.
    if (origin < 0 || origin > 2) return DosErrorFromErrno(EINVAL);
    OpenEntry* open = Opened(handle);
    if (open == nullptr) return Failed(EBADF, PathOf(handle));
    // A FIFO's reads and writes ignore the position, so there is nothing to move.
    if (open->node->kind == EntryKind::kFifo) return Failed(ESPIPE, open->path);
    const std::int64_t base = origin == 0   ? 0
                              : origin == 1 ? static_cast<std::int64_t>(open->position)
                                            : static_cast<std::int64_t>(open->node->bytes.size());
    // In a file of 10 bytes, offset -4 from the end gives position 6, while -11 gives -1 and fails
    // with the position unmoved. Positions past the end are allowed and do not lengthen the file
    // by themselves.
    if (base + offset < 0) return Failed(EINVAL, open->path);
    open->position = static_cast<std::uint64_t>(base + offset);
    // The caller may pass null when the new position is of no interest; on failure the value is
    // left as it was.
    if (position != nullptr) *position = base + offset;
    return kDosOk;
  }

  // The bytes live in memory alone, so there is nothing to flush and only the handle is checked.
  Status SyncFile(FileHandle handle) override {
    return Opened(handle) ? Status() : Failed(EBADF, PathOf(handle));
  }

  // The range is ignored; the call succeeds for any open handle.
  Status StartWriteBack(FileHandle handle, std::int64_t, std::int64_t) override {
    return Opened(handle) ? kDosOk : DosErrorFromErrno(EBADF);
  }

  // Names are taken in order and the first failure ends the call with its index in failed. On
  // success failed is not written.
  Status SyncFiles(const std::vector<std::string>& names, std::size_t* failed) override {
    for (std::size_t i = 0; i < names.size(); ++i) {
      ResolvedName resolved = Resolve(names[i]);
      Status error = UnlessFound(resolved);
      if (error == kDosOk) {
        // Reopened without following a link, and only a regular file flushed.
        Found found = Lookup(resolved.path, false);
        // The error must be tested first, because the node is null when there is one.
        const int system_error = found.error != 0                          ? found.error
                                 : found.node->kind == EntryKind::kLink    ? ELOOP
                                 : found.node->kind != EntryKind::kRegular ? EINVAL
                                                                           : 0;
        if (system_error != 0) error = Failed(system_error, resolved.path);
      }
      if (error != kDosOk) {
        *failed = i;
        return error;
      }
    }
    return kDosOk;
  }

  Status CreateTemporary(std::string_view final_name, FileHandle* handle,
                      std::string* temporary) override {
    *handle = kNoFile;
    // The temporary goes into the directory of the final name, so that ReplaceFile can later put
    // it in place by moving one entry.
    ResolvedName resolved = Resolve(final_name);
    if (resolved.error != kDosOk) return resolved.error;
    Found directory = Lookup(resolved.directory, true);
    if (directory.error != 0) return DosErrorFromErrno(directory.error, directory.error == ENOENT);
    if (directory.node->kind != EntryKind::kDirectory) return DosErrorFromErrno(ENOTDIR);
    // The counter rises on each attempt and keeps its value between calls, so a name found taken
    // is not tried again by the next attempt. After 100 taken names the call gives up with EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string path = HiddenTemporaryPath(resolved.directory + "/" + resolved.entry,
                                                    kProcessId, ++temporaries_made_);
      // O_CREAT | O_EXCL: any entry of the name, a link included, is taken.
      if (directory.node->entries.count(EntryOf(path)) != 0) continue;
      NodePtr node = NewNode(EntryKind::kRegular);
      Link(*directory.node, EntryOf(path), node);
      *temporary = path;
      *handle = Adopt(node, *temporary, true, true);
      return kDosOk;
    }
    return DosErrorFromErrno(EEXIST);
  }

  Status ReplaceFile(std::string_view temporary, std::string_view final_name) override {
    ResolvedName from = Resolve(temporary);
    ResolvedName to = Resolve(final_name);
    if (from.error != kDosOk) return from.error;
    if (to.error != kDosOk) return to.error;
    // An existing directory, FIFO or device is not overwritten. A link may be: the rename replaces
    // the link itself and leaves its target alone.
    if (to.exists) {
      Found existing = Lookup(to.path, false);
      if (existing.error == 0 && existing.node->kind != EntryKind::kRegular &&
          existing.node->kind != EntryKind::kLink)
        return existing.node->kind == EntryKind::kDirectory ? kDosAccessDenied : kRefusedNotRegular;
    }
    // The path for the final name carries the spelling already on disk, so replacing a file
    // through a name in other case keeps the old spelling.
    return DosErrorFromErrno(Rename(from.path, to.path, true));
  }

  Status RenameToNew(std::string_view from_name, std::string_view to_name) override {
    ResolvedName from = Resolve(from_name);
    ResolvedName to = Resolve(to_name);
    if (from.error != kDosOk) return from.error;
    if (to.error != kDosOk) return to.error;
    if (!from.exists) return kDosFileNotFound;
    // Resolve also finds entries that differ only in case, so changing a.txt to A.TXT is refused
    // here as an existing name.
    if (to.exists) return kDosAccessDenied;
    return DosErrorFromErrno(Rename(from.path, to.path, false));
  }

  Status CreateNewFile(std::string_view name, FileHandle* handle) override {
    *handle = kNoFile;
    ResolvedName resolved = Resolve(name);
    if (resolved.error != kDosOk) return UnusableName(resolved);
    // An entry that differs only in case counts as existing too, as does a dangling link.
    if (resolved.exists) return Failed(EEXIST, resolved.path);
    // Resolve has already established that this is a directory; otherwise it would have returned
    // kDosPathNotFound. That is why the kind is not tested again before Link.
    Found directory = Lookup(resolved.directory, true);
    if (directory.error != 0) return Failed(directory.error, resolved.path, true);
    NodePtr node = NewNode(EntryKind::kRegular);
    Link(*directory.node, resolved.entry, node);
    *handle = Adopt(node, resolved.path, true, true);
    return kDosOk;
  }

  Status MakeDirectory(std::string_view name) override {
    ResolvedName resolved = Resolve(name);
    if (resolved.error != kDosOk) return UnusableName(resolved);
    if (resolved.exists) return Failed(EEXIST, resolved.path);
    Found directory = Lookup(resolved.directory, true);
    if (directory.error != 0) return Failed(directory.error, resolved.path, true);
    // Lookup treats . and .. as moves in the tree, so entries stored under those names could not
    // be reached.
    if (resolved.entry.empty() || resolved.entry == "." || resolved.entry == "..")
      return Failed(EEXIST, resolved.path);
    Link(*directory.node, resolved.entry, NewNode(EntryKind::kDirectory));
    return kDosOk;
  }

  Status ListDirectory(std::string_view directory, std::vector<std::string>* names) override {
    names->clear();
    // Resolve splits off the last component. The appended x takes that place, so
    // resolved.directory is the directory asked for; x itself need not exist.
    ResolvedName resolved = Resolve(std::string(directory) + "/x");
    if (resolved.error != kDosOk) return resolved.error;
    Found found = Lookup(resolved.directory, true);
    if (found.error == 0 && found.node->kind != EntryKind::kDirectory) found.error = ENOTDIR;
    if (found.error != 0) return Failed(found.error, resolved.directory, found.error == ENOENT);
    // Entries of every kind are listed, links and temporaries included, sorted bytewise.
    for (const auto& entry : found.node->entries) names->push_back(entry.first);
    return kDosOk;
  }

  Status RemoveTree(std::string_view directory) override {
    ResolvedName resolved = Resolve(std::string(directory) + "/x");
    if (resolved.error != kDosOk) return resolved.error;
    // The directory itself, not what a link of that name points at.
    Found found = Lookup(resolved.directory, false);
    if (found.error != 0) return DosErrorFromErrno(found.error, found.error == ENOENT);
    if (found.node->kind != EntryKind::kDirectory) return DosErrorFromErrno(ENOTDIR);
    // Remove takes away one entry and does not descend, so the contents are unlinked first;
    // otherwise their bytes would stay counted in used_.
    Empty(*found.node);
    Remove(resolved.directory);
    return kDosOk;
  }

  Status DeleteTemporaries(std::string_view directory) override {
    ResolvedName resolved = Resolve(std::string(directory) + "/x");
    if (resolved.error != kDosOk) return resolved.error;
    Found found = Lookup(resolved.directory, true);
    if (found.error != 0) return DosErrorFromErrno(found.error, found.error == ENOENT);
    if (found.node->kind != EntryKind::kDirectory) return DosErrorFromErrno(ENOTDIR);
    auto& entries = found.node->entries;
    // The loop header does not advance the iterator, because erase invalidates the current one and
    // returns the next.
    for (auto it = entries.begin(); it != entries.end();) {
      // The name alone is not enough: a directory or link that happens to be named like a
      // temporary stays.
      if (IsHiddenTemporaryName(it->first) && it->second->kind == EntryKind::kRegular) {
        // Unlinked must run before erase, which destroys this entry and may free the node.
        Unlinked(*it->second);
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
    return kDosOk;
  }

  Status TryLockDirectory(std::string_view directory, FileHandle* handle) override {
    *handle = kNoFile;
    ResolvedName resolved = Resolve(std::string(directory) + "/x");
    if (resolved.error != kDosOk) return resolved.error;
    Found found = Lookup(resolved.directory, true);
    if (found.error != 0) return DosErrorFromErrno(found.error, found.error == ENOENT);
    if (found.node->kind != EntryKind::kDirectory) return DosErrorFromErrno(ENOTDIR);
    // The real host's lock file in the user's own lock directory (host/user_locks.h). This
    // tree has no owners or modes: a link or another kind of entry there is what is refused.
    std::optional<std::string> locks = UserLockDirectory(
        [this](const char* name) { return GetEnvironment(name); },
        [this]() -> std::optional<std::string> { return options_.user_home; });
    // Without a known lock directory no lock can be taken, and the call fails instead of going on
    // unlocked.
    if (!locks) return Failed(ENOENT, "~/.cache/corvane/locks");
    Found place = MakeLockDirectory(*locks);
    if (place.error == EPERM) return Refused(kRefusedNotPrivate, *locks).WithCode(kDosAccessDenied);
    if (place.error != 0) return Failed(place.error, *locks);
    // The name depends on the directory's inode, so two paths that reach one directory, perhaps
    // through a link, compete for the same lock.
    const std::string path = *locks + "/" + LockFileName(1, found.node->inode);
    // Indexing the map makes an empty slot when the file is missing. The branch below fills it at
    // once, so no null node stays in the tree.
    NodePtr& lock_file = place.node->entries[EntryOf(path)];
    if (!lock_file) {
      lock_file = NewNode(EntryKind::kRegular);
      // The entry was made without Link, so its name is counted here.
      lock_file->names = 1;
    } else if (lock_file->kind != EntryKind::kRegular) {
      return Refused(kRefusedNotPrivate, path).WithCode(kDosAccessDenied);
    }
    // flock(2) locks conflict between two opens in one process too.
    if (!locked_.insert(lock_file.get()).second) return kDosLockViolation;
    *handle = Adopt(lock_file, path, true, true);
    // Remembers that this handle owns the lock. Closing some other handle on the same file must
    // not release it.
    locks_.insert(*handle);
    return kDosOk;
  }

  Status CloseFile(FileHandle handle) override {
    auto open = open_.find(handle);
    if (open == open_.end()) return Failed(EBADF, "");
    // The lock is released before the entry is erased, since the node is reached through that
    // entry. The lock file itself stays in its directory for the next call.
    if (locks_.erase(handle) != 0) locked_.erase(open->second.node.get());
    open_.erase(open);
    return kDosOk;
  }

  Status DeleteFile(std::string_view name) override {
    ResolvedName resolved = Resolve(name);
    if (resolved.error != kDosOk) return resolved.error;
    if (!resolved.exists) return kDosFileNotFound;
    // The entry is removed from its directory, so deleting a link leaves the target untouched.
    Found directory = Lookup(resolved.directory, true);
    if (directory.error != 0) return DosErrorFromErrno(directory.error);
    auto entry = directory.node->entries.find(resolved.entry);
    if (entry == directory.node->entries.end()) return kDosFileNotFound;
    // unlink(2) of a directory.
    if (entry->second->kind == EntryKind::kDirectory) return DosErrorFromErrno(EISDIR);
    // Handles still open on the file keep the node alive and can go on reading and writing it; its
    // room is given back now if this was the last name.
    Unlinked(*entry->second);
    directory.node->entries.erase(entry);
    return kDosOk;
  }

  Status DescribeFile(FileHandle handle, EntryInfo* info) override {
    OpenEntry* open = Opened(handle);
    if (open == nullptr) return DosErrorFromErrno(EBADF);
    *info = Describe(*open->node);
    return kDosOk;
  }

  // A missing name and a name that cannot be resolved both give nullopt, so the caller cannot tell
  // them apart.
  std::optional<EntryInfo> FindEntry(std::string_view name) override {
    ResolvedName resolved = Resolve(name);
    if (resolved.error != kDosOk || !resolved.exists) return std::nullopt;
    Found entry = Lookup(resolved.path, false);
    if (entry.error != 0) return std::nullopt;
    if (entry.node->kind != EntryKind::kLink) return Describe(*entry.node);
    // A dangling link is still an entry of its directory, described as itself.
    Found target = Lookup(resolved.path, true);
    // A link reports its target's kind, size and inode, with is_link added. A dangling link to
    // data/a.txt reports size 10, the length of its text, and is neither regular nor a directory.
    EntryInfo info = Describe(target.error == 0 ? *target.node : *entry.node);
    info.is_link = true;
    return info;
  }

  // Nothing needs flushing here; the call only confirms that the directory holding name exists.
  Status SyncDirectoryOf(std::string_view name) override {
    ResolvedName resolved = Resolve(name);
    if (resolved.error != kDosOk) return resolved.error;
    Found found = Lookup(resolved.directory, true);
    if (found.error != 0) return Failed(found.error, resolved.directory, found.error == ENOENT);
    if (found.node->kind != EntryKind::kDirectory) return Failed(ENOTDIR, resolved.directory);
    return kDosOk;
  }

  // Holds the directory's node under its path. Later lookups of paths inside it start from that
  // node, even if the name has since been given to another directory.
  Status AnchorDirectory(std::string_view directory) override {
    std::string path(directory);
    for (char& c : path)
      if (c == '\\') c = '/';
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The root and relative paths need no anchor: Lookup starts them at root_ anyway.
    if (path.empty() || path == "/" || path.front() != '/') return kDosOk;
    Found found = Lookup(path, true);
    if (found.error != 0) return Failed(found.error, path, found.error == ENOENT);
    if (found.node->kind != EntryKind::kDirectory) return Failed(ENOTDIR, path);
    // Anchoring a path again replaces the node held for it, so each path has at most one anchor.
    std::erase_if(anchors_, [&](const Anchor& known) { return known.path == path; });
    anchors_.push_back({path, found.node});
    return kDosOk;
  }

  // Gives the spelling stored in the tree for the last component. A name that does not exist or
  // cannot be resolved comes back unchanged.
  std::string NameOnDisk(std::string_view name) override {
    ResolvedName resolved = Resolve(name);
    return resolved.error == kDosOk && resolved.exists ? resolved.path : std::string(name);
  }


  // ---- Process.

  std::optional<std::string> GetEnvironment(const char* variable) override {
    auto found = options_.environment.find(variable);
    if (found == options_.environment.end()) return std::nullopt;
    return found->second;
  }

  // A time set in the options stands still: each call returns the same fields.
  CalendarFields Now() override { return options_.now ? *options_.now : LocalTimeNow(); }
  int ZoneOffsetAtLocalTime(const CalendarFields& local) override {
    return corvane::ZoneOffsetAtLocalTime(local);
  }
  int ZoneOffsetAtUnixTime(std::int64_t unix_time) override {
    return corvane::ZoneOffsetAtUnixTime(unix_time);
  }
  // Returns at once, so code that waits runs without delay on this host.
  void Delay(int) override {}
  void RandomBytes(void* buffer, std::size_t count) override {
    auto* bytes = static_cast<unsigned char*>(buffer);
    // One draw of the generator is used per byte, so the same seed and the same sequence of
    // requests give the same bytes.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(random_() & 0xFF);
  }
  std::string ProgramPath() override { return options_.program_path; }

  // The block is zeroed. A size of 0 asks for 1 byte, since calloc may return null for 0 and that
  // would look like a failed allocation.
  void* AllocateBlock(std::size_t size) override { return std::calloc(size == 0 ? 1 : size, 1); }
  void FreeBlock(void* block) override { std::free(block); }
  std::size_t LargestFreeBlock() override { return kLargestFreeBlock; }

  void WriteStandardOutput(std::string_view bytes) override { standard_output_.append(bytes); }
  void WriteStandardError(std::string_view bytes) override { standard_error_.append(bytes); }
  int ReadKey() override { return -1; }
  bool StandardInputIsTerminal() override { return false; }
  bool StandardOutputIsTerminal() override { return false; }

  // ---- The tree for tests.

  void Put(std::string_view path, std::string_view bytes) override {
    const FromRoot from_root(*this);
    NodePtr node = NewNode(EntryKind::kRegular);
    // Placing comes before sizing because Resize counts only nodes that have a name. Putting hello
    // in this order adds 5 to used_; the other order would add nothing. The capacity is not
    // checked here.
    Place(path, node);
    Resize(*node, bytes.size());
    node->bytes.assign(bytes);
  }

  std::optional<std::string> Get(std::string_view path) override {
    const FromRoot from_root(*this);
    // A link at the end is not followed, so Get on a link gives nullopt even when its target is a
    // regular file.
    Found found = Lookup(path, false);
    if (found.error != 0 || found.node->kind != EntryKind::kRegular) return std::nullopt;
    return found.node->bytes;
  }

  std::optional<EntryKind> KindOf(std::string_view path) override {
    const FromRoot from_root(*this);
    Found found = Lookup(path, false);
    if (found.error != 0) return std::nullopt;
    return found.node->kind;
  }

  std::vector<std::string> List(std::string_view path) override {
    const FromRoot from_root(*this);
    std::vector<std::string> names;
    // Here a final link is followed. A missing path and a path to a file both give an empty list.
    Found found = Lookup(path, true);
    if (found.error == 0)
      for (const auto& entry : found.node->entries) names.push_back(entry.first);
    return names;
  }

  void MakeDirectories(std::string_view path) override {
    const FromRoot from_root(*this);
    Directory(path);
  }

  void Plant(std::string_view path, EntryKind kind, std::string_view target) override {
    const FromRoot from_root(*this);
    NodePtr node = NewNode(kind);
    // The target is kept as plain text and not checked, so dangling and circular links can be
    // planted.
    if (kind == EntryKind::kLink) node->bytes.assign(target);
    Place(path, node);
  }

  void AddName(std::string_view existing, std::string_view path) override {
    const FromRoot from_root(*this);
    Found found = Lookup(existing, false);
    // Both entries then hold one node, so a write through either name is seen through the other.
    // If existing is not found, nothing happens.
    if (found.error == 0) Place(path, found.node);
  }

  void Remove(std::string_view path) override {
    const FromRoot from_root(*this);
    Found directory = Lookup(ParentOf(std::string(path)), true);
    if (directory.error != 0) return;
    auto entry = directory.node->entries.find(EntryOf(std::string(path)));
    if (entry == directory.node->entries.end()) return;
    Unlinked(*entry->second);
    directory.node->entries.erase(entry);
  }

  const std::string& standard_output() const override { return standard_output_; }
  const std::string& standard_error() const override { return standard_error_; }

 private:
  NodePtr NewNode(EntryKind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    // Numbers start at 1 and are not reused, so a file created again under an old name has a
    // different inode.
    node->inode = ++inodes_made_;
    return node;
  }

  // The lock directory, made with its missing parents as mkdir(2) makes them; an entry of
  // another kind in its place (a link too) is EPERM, as the real host refuses it.
  Found MakeLockDirectory(const std::string& path) {
    std::string walked;
    const std::vector<std::string> parts = Components(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // For /h/c the loop walks /h with parent / and then /h/c with parent /h, making whatever is
      // missing on the way.
      const std::string parent = walked.empty() ? "/" : walked;
      walked += "/" + parts[i];
      const bool last = i + 1 == parts.size();
      // Links in the parents are followed, but the last component is looked at as it stands, so
      // that a link there is refused.
      Found found = Lookup(walked, !last);
      if (found.error == ENOENT) {
        Found above = Lookup(parent, true);
        if (above.error != 0) return above;
        if (above.node->kind != EntryKind::kDirectory) return Found{nullptr, ENOTDIR};
        NodePtr made = NewNode(EntryKind::kDirectory);
        Link(*above.node, parts[i], made);
        continue;
      }
      if (found.error != 0) return last ? Found{nullptr, EPERM} : found;
      if (found.node->kind != EntryKind::kDirectory) return Found{nullptr, last ? EPERM : ENOTDIR};
    }
    // The loop does not keep the last node, so it is looked up once more. An empty path walks
    // nothing and gives ENOENT here.
    return Lookup(walked, false);
  }

  static std::string ParentOf(const std::string& path) {
    // /a/b gives /a, /a gives /, and a name without a slash gives a dot, which Lookup takes as the
    // root.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
  }
  static std::string EntryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  // Where a link at path points.
  static std::string Target(const std::string& path, const std::string& target) {
    // An absolute target replaces the whole path; a relative one is read from the link's own
    // directory. Any .. in it is left for Lookup to walk.
    return !target.empty() && target[0] == '/' ? target : ParentOf(path) + "/" + target;
  }

  // The walk of the system's path lookup: every component but the last must be a
  // directory (links followed); the last link is followed when follow_last is set. A
  // relative path starts at the root, the working directory of this host.
  Found Lookup(std::string_view path, bool follow_last, int depth = 0) {
    if (path.empty()) return {nullptr, ENOENT};
    const bool must_be_directory = path.back() == '/';
    // A trailing slash asks for a directory, so a link before it is followed even when the caller
    // wanted the link itself.
    follow_last = follow_last || must_be_directory;
    std::vector<std::string> parts = Components(path);
    // The stack holds the directories walked so far, root at the bottom, and names their names
    // without the root. Both must grow and shrink together, since Joined rebuilds the current path
    // from names.
    std::vector<NodePtr> stack{root_};
    std::vector<std::string> names;
    std::size_t i = 0;
    // A path in an anchored directory starts from the directory held, as openat would.
    if (const Anchor* anchor = AnchorOf(path)) {
      stack.push_back(anchor->node);
      names.push_back(anchor->path.substr(1));
      // The components covered by the anchor are skipped: with /a/b anchored, /a/b/c starts at
      // index 2.
      i = Components(anchor->path).size();
    }
    for (; i < parts.size(); ++i) {
      const std::string& part = parts[i];
      if (part == ".") continue;
      if (part == "..") {
        // At the root .. stays where it is, so a path cannot climb out of the tree.
        if (stack.size() > 1) stack.pop_back(), names.pop_back();
        continue;
      }
      auto entry = stack.back()->entries.find(part);
      if (entry == stack.back()->entries.end()) return {nullptr, ENOENT};
      NodePtr node = entry->second;
      const bool last = i + 1 == parts.size();
      if (node->kind == EntryKind::kLink && (!last || follow_last)) {
        // The depth is carried through the recursion, so links in the middle and at the end of a
        // path share one limit, and a circle of links ends here.
        if (depth == kMaxLinks) return {nullptr, ELOOP};
        // The walk starts over on a new path made of the link's target and the components still to
        // come. For /a/l/f with l pointing to ../b that is /a/../b/f.
        std::string rest = node->bytes[0] == '/' ? node->bytes : Joined(names) + "/" + node->bytes;
        for (std::size_t k = i + 1; k < parts.size(); ++k) rest += "/" + parts[k];
        // The components were joined without the trailing slash, so it is put back to keep the
        // demand for a directory.
        if (must_be_directory) rest += "/";
        return Lookup(rest, follow_last, depth + 1);
      }
      if (last) {
        if (must_be_directory && node->kind != EntryKind::kDirectory) return {nullptr, ENOTDIR};
        return {node, 0};
      }
      if (node->kind != EntryKind::kDirectory) return {nullptr, ENOTDIR};
      stack.push_back(node);
      names.push_back(part);
    }
    // Reached when no named component ended the walk: for the root, for a path ending in . or ..,
    // and for the anchored directory itself.
    return {stack.back(), 0};
  }

  static std::string Joined(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) path += "/" + name;
    return path;
  }

  // The real host's name resolution (host/dos_names.h) on this tree.
  ResolvedName Resolve(std::string_view name) {
    ResolvedName result = SplitName(name);
    if (result.error != kDosOk) return result;
    // The exact spelling is tried first and wins over entries that differ only in case. A link
    // counts as existing whether or not its target does.
    Found found = Lookup(result.path, false);
    if (found.error == 0) {
      result.exists = true;
      return result;
    }
    if (found.error != ENOENT) {
      result.error = DosErrorFromErrno(found.error);
      return result;
    }
    // ENOENT may mean that the last entry or a directory before it is missing. A missing directory
    // is an error; a missing entry is not, and returns with exists false so that callers can
    // create it.
    Found directory = Lookup(result.directory, true);
    if (directory.error != 0 || directory.node->kind != EntryKind::kDirectory) {
      result.error = kDosPathNotFound;
      return result;
    }
    if (result.entry.empty() || result.entry == "." || result.entry == "..") return result;
    // The entries are sorted bytewise: the first that folds alike is the one taken.
    for (const auto& entry : directory.node->entries) {
      // Since E sorts before e, a search for readme takes README before Readme. Only the last
      // component is matched this way here.
      if (!SameFolded(entry.first, result.entry)) continue;
      // The path ends with the entry as typed, so that many characters are cut off and the stored
      // spelling is appended: /d/READ.ME becomes /d/read.me.
      result.path.resize(result.path.size() - result.entry.size());
      result.entry = entry.first;
      result.path += result.entry;
      result.exists = true;
      break;
    }
    return result;
  }

  // rename(2): the entry itself moves (a link is not followed) and takes the place of an
  // existing to unless replace is off. 0 or the errno.
  int Rename(const std::string& from, const std::string& to, bool replace) {
    Found from_directory = Lookup(ParentOf(from), true);
    Found to_directory = Lookup(ParentOf(to), true);
    if (from_directory.error != 0) return from_directory.error;
    if (to_directory.error != 0) return to_directory.error;
    auto source = from_directory.node->entries.find(EntryOf(from));
    if (source == from_directory.node->entries.end()) return ENOENT;
    // This copy keeps the node alive between the erase of the old entry and the insertion of the
    // new one.
    NodePtr node = source->second;
    auto& entries = to_directory.node->entries;
    auto existing = entries.find(EntryOf(to));
    if (existing != entries.end()) {
      if (!replace) return EEXIST;
      // Two names of one node: rename(2) succeeds and leaves both names in place.
      if (existing->second == node) return 0;
      const bool directory = existing->second->kind == EntryKind::kDirectory;
      // A directory may only replace a directory, and by the next test only an empty one.
      if (directory != (node->kind == EntryKind::kDirectory)) return directory ? EISDIR : ENOTDIR;
      if (directory && !existing->second->entries.empty()) return ENOTEMPTY;
      Unlinked(*existing->second);
      entries.erase(existing);
    }
    // The iterator is still valid even if existing was erased from the same map, because erasing
    // from std::map invalidates only the erased element.
    from_directory.node->entries.erase(source);
    // The node loses one name and gains one, so its count stays as it is and Link is not used.
    entries[EntryOf(to)] = node;
    return 0;
  }

  // The directory at path, made with its parents where missing.
  Node& Directory(std::string_view path) {
    Node* directory = root_.get();
    for (const std::string& part : Components(path)) {
      // The reference points into the map, so assigning to it replaces the entry in place. A file
      // or link standing where a directory is needed is dropped, not followed.
      NodePtr& entry = directory->entries[part];
      if (!entry || entry->kind != EntryKind::kDirectory) {
        if (entry) Unlinked(*entry);
        entry = NewNode(EntryKind::kDirectory);
        entry->names = 1;
      }
      directory = entry.get();
    }
    return *directory;
  }

  void Place(std::string_view path, const NodePtr& node) {
    const std::string text(path);
    Node& directory = Directory(ParentOf(text));
    auto existing = directory.entries.find(EntryOf(text));
    if (existing != directory.entries.end()) {
      // The old node loses its name but is not changed, so handles already open on it keep the old
      // contents.
      Unlinked(*existing->second);
      directory.entries.erase(existing);
    }
    Link(directory, EntryOf(text), node);
  }

  static void Link(Node& directory, const std::string& entry, const NodePtr& node) {
    // Callers link only where no entry is left: a node overwritten here would lose its name
    // without being counted down.
    directory.entries[entry] = node;
    ++node->names;
  }

  // A name of node is gone; with its last one its bytes no longer take room.
  void Empty(Node& directory) {
    for (auto& [name, node] : directory.entries) {
      // Only real directories are entered; a link is removed without touching its target. A file
      // that has another name elsewhere also survives, with its count one lower.
      if (node->kind == EntryKind::kDirectory) Empty(*node);
      Unlinked(*node);
    }
    directory.entries.clear();
  }

  void Unlinked(Node& node) {
    // A 30-byte file with two names keeps its room after the first removal and gives 30 back after
    // the second. Only regular files are counted in used_.
    if (--node.names == 0 && node.kind == EntryKind::kRegular) used_ -= node.bytes.size();
  }

  void Resize(Node& node, std::uint64_t size) {
    // Only a file with a name counts: the room of one deleted while open was given back.
    if (node.names > 0) used_ += size - node.bytes.size();
    node.bytes.resize(size);
    ++node.changes;
  }

  static EntryInfo Describe(const Node& node) {
    EntryInfo info;
    info.is_directory = node.kind == EntryKind::kDirectory;
    info.is_regular = node.kind == EntryKind::kRegular;
    info.size = node.bytes.size();
    // All nodes share one device number, so the inode alone tells two files apart.
    info.device = 1;
    info.inode = node.inode;
    info.modified = node.changes;
    return info;
  }

  FileHandle Adopt(const NodePtr& node, const std::string& path, bool read, bool write) {
    // Numbers only go up, so a closed handle does not come to mean a file opened later.
    const FileHandle handle = next_handle_++;
    open_[handle] = OpenEntry{node, path, read, write, 0};
    return handle;
  }

  // The pointer leads into open_ and holds until that handle is closed; opening other files does
  // not move it.
  OpenEntry* Opened(FileHandle handle) {
    auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second;
  }

  std::string PathOf(FileHandle handle) {
    OpenEntry* open = Opened(handle);
    return open ? open->path : std::string();
  }

  MemoryHostOptions options_;
  NodePtr root_;
  // Directories held by AnchorDirectory: the path as given (absolute, no trailing '/').
  struct Anchor {
    std::string path;
    NodePtr node;
  };
  std::vector<Anchor> anchors_;
  bool from_root_ = false;  // the test's own layout calls see the tree by its names
  // For the span of a layout call, names are walked from the root whatever is anchored.
  struct FromRoot {
    // The earlier value is saved, so that when one layout call runs inside another the inner one's
    // end does not switch anchors back on too soon.
    explicit FromRoot(MemoryHostImpl& host) : host_(host), was_(host.from_root_) { host.from_root_ = true; }
    ~FromRoot() { host_.from_root_ = was_; }
    MemoryHostImpl& host_;
    bool was_;
  };

  // The anchor whose directory holds path (the longest one), nullptr for none.
  const Anchor* AnchorOf(std::string_view path) const {
    // Put, Get and the other layout calls thus see what the names lead to now, not the directories
    // being held.
    if (from_root_) return nullptr;
    const Anchor* best = nullptr;
    for (const Anchor& anchor : anchors_) {
      const std::string& key = anchor.path;
      if (path.size() < key.size() || path.compare(0, key.size(), key) != 0) continue;
      // The prefix must end at a component: /a/bc is not inside /a/b, while /a/b and /a/b/c are.
      if (path.size() > key.size() && path[key.size()] != '/') continue;
      // With /a and /a/b both anchored, /a/b/c starts from /a/b.
      if (best == nullptr || key.size() > best->path.size()) best = &anchor;
    }
    return best;
  }
  std::uint64_t inodes_made_ = 0;
  // The bytes of regular files that still have a name, which WriteFile weighs against the
  // capacity.
  std::uint64_t used_ = 0;
  unsigned temporaries_made_ = 0;
  // Numbers 0, 1 and 2 are not given to files.
  FileHandle next_handle_ = 3;
  std::unordered_map<FileHandle, OpenEntry> open_;
  std::set<FileHandle> locks_;
  // Plain pointers are enough, because the locking handle's entry in open_ owns the node and
  // CloseFile removes the pointer before that entry.
  std::set<const Node*> locked_;
  std::mt19937 random_;
  std::string standard_output_, standard_error_;
};

}  // namespace

std::unique_ptr<MemoryHost> MakeMemoryHost(MemoryHostOptions options) {
  return std::make_unique<MemoryHostImpl>(std::move(options));
}

}  // namespace corvane
