/*
 * Places a host between the code under test and a POSIX or memory host, so that chosen calls fail,
 * write short or are refused. Calls that can fail first enter any log they keep, then check for a
 * planned failure, and only then go on to target(). Planned failures are matched by a piece of the
 * file name; for calls that have only a handle, handles_ supplies the name recorded when the file
 * was opened or created. FaultRuntime joins such a host to a console and a Runtime, and keeps the
 * test's directories.
 */
#include "testing/fault_host.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "testing/temp_dir.h"

namespace corvane::testing {

namespace {

std::unique_ptr<Host> MakeTarget(Disk disk) {
  if (disk == Disk::kMemory) return MakeMemoryHost();
  return MakePosixHost("corvane");
}

}  // namespace

// The cast holds because MakeTarget returns a memory host exactly when disk is kMemory. On the
// real disk memory_ stays null, which is how the other methods tell the two apart.
FaultRuntime::FaultRuntime(Disk disk)
    : owned_(MakeTarget(disk)),
      memory_(disk == Disk::kMemory ? static_cast<MemoryHost*>(owned_.get()) : nullptr),
      host(*owned_),
      rt{host, console, {}} {}

// Borrows the memory host without owning it, so that host must outlive this runtime.
FaultRuntime::FaultRuntime(MemoryHost& memory)
    : memory_(&memory), host(memory), rt{host, console, {}} {}

// A second runtime over the same files but with its own FaultHost, so failures planned on one do
// not reach the other. In memory they share the MemoryHost; on the real disk they share the file
// system.
FaultRuntime FaultRuntime::Sibling() const {
  if (memory_ != nullptr) return FaultRuntime(*memory_);
  return FaultRuntime(Disk::kReal);
}

// dirs_ keeps each directory through a pointer, so the returned reference stays good when more are
// added and ends with this runtime.
const TestDir& FaultRuntime::NewDir() {
  if (memory_ != nullptr) return *dirs_.emplace_back(MakeMemoryDir(*memory_));
  return *dirs_.emplace_back(std::make_unique<TempDir>());
}

void FaultHost::FailOpen(std::string fragment, int dos_code, int times) {
  open_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::FailCreate(std::string fragment, int dos_code, int times) {
  create_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::FailDelete(std::string fragment, int dos_code, int times) {
  delete_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::FailRead(std::string fragment, int dos_code, int times) {
  read_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::FailWrite(std::string fragment, int dos_code, int times) {
  write_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::FailSeek(std::string fragment, int dos_code, int times) {
  seek_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::FailClose(std::string fragment, int dos_code, int times) {
  close_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::FailSync(std::string fragment, int dos_code, int times) {
  sync_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::FailBlockFlush(std::string fragment, int dos_code, int times) {
  block_flush_faults_.push_back({std::move(fragment), dos_code, times});
}
// Matched against the final name given to ReplaceFile, not the temporary one.
void FaultHost::FailRename(std::string fragment, int dos_code, int times) {
  rename_faults_.push_back({std::move(fragment), dos_code, times});
}
// Matched against the old name given to RenameToNew.
void FaultHost::FailMove(std::string fragment, int dos_code, int times) {
  move_faults_.push_back({std::move(fragment), dos_code, times});
}
void FaultHost::ShortWritesAfter(std::string fragment, std::uint64_t bytes) {
  short_writes_.emplace_back(std::move(fragment), bytes);
}
// Requests of min_size or more fail from now on, and largest is what LargestFreeBlock then
// reports.
void FaultHost::RefuseAllocations(std::size_t min_size, std::size_t largest) {
  refuse_from_ = min_size;
  largest_ = largest;
}
void FaultHost::SetEnvironment(const std::string& variable, std::optional<std::string> value) {
  // The zone comes from the C library, which reads the process environment.
  if (variable == "TZ") throw std::logic_error("TZ is set through ScopedTimeZone");
  // A stored nullopt hides the variable: GetEnvironment returns it instead of asking the host
  // below.
  environment_[variable] = std::move(value);
}

// Includes opens that failed, since OpenFile logs the name before trying; creations are logged
// apart.
int FaultHost::CountOpens(const std::string& fragment) const {
  return static_cast<int>(std::count_if(opened_.begin(), opened_.end(), [&](const auto& name) {
    return name.find(fragment) != std::string::npos;
  }));
}

// The first planned failure that matches and is not used up decides, in the order they were added.
// A positive times counts down: with 2, two matching calls fail and the third looks further along
// the list. A negative times never runs out, and 0 matches nothing.
int FaultHost::Take(std::vector<Fault>& faults, std::string_view name) {
  for (Fault& fault : faults) {
    if (fault.times == 0 || name.find(fault.fragment) == std::string_view::npos) continue;
    if (fault.times > 0) --fault.times;
    return fault.dos_code;
  }
  return kDosOk;
}

// A handle not recorded by Remember has no name to match, so it meets no planned failure.
int FaultHost::TakeForHandle(std::vector<Fault>& faults, FileHandle handle) {
  auto found = handles_.find(handle);
  return found == handles_.end() ? kDosOk : Take(faults, found->second.name);
}

void FaultHost::Remember(FileHandle handle, std::string_view name) {
  // The written count restarts at 0, so a short-write limit applies afresh to each open of a file.
  handles_[handle] = OpenHandle{std::string(name), 0};
}

// What a killed run's calls give: a general failure.
constexpr int kKilled = 31;

bool FaultHost::MayChange(std::string_view name) {
  // Logged before the comparison, so refused changes count too. With kill_at_ at 3, changes 1 to 3
  // go through and the fourth and all later ones fail, as if the run had stopped there.
  changes_.emplace_back(name);
  return !kill_at_ || static_cast<int>(changes_.size()) <= *kill_at_;
}

// Unlike the planned failures, a denial is never used up.
bool FaultHost::Denied(std::string_view name) const {
  return std::any_of(denied_deletions_.begin(), denied_deletions_.end(),
                     [&](const std::string& fragment) { return name.find(fragment) != std::string_view::npos; });
}

Status FaultHost::OpenFile(std::string_view name, OpenMode mode, FileHandle* handle) {
  opened_.emplace_back(name);
  if (int code = Take(open_faults_, name); code != kDosOk) {
    *handle = kNoFile;
    return code;
  }
  Status result = target().OpenFile(name, mode, handle);
  if (result == kDosOk) Remember(*handle, name);
  return result;
}

Status FaultHost::Created(std::string_view name, FileHandle* handle, const std::function<Status()>& create) {
  created_.emplace_back(name);
  // The kill is tested first, so a call refused by it uses up no planned failure.
  if (int code = MayChange(name) ? Take(create_faults_, name) : kKilled; code != kDosOk) {
    *handle = kNoFile;
    return code;
  }
  Status result = create();
  if (result == kDosOk) Remember(*handle, name);
  return result;
}

Status FaultHost::CreateFile(std::string_view name, FileHandle* handle) {
  return Created(name, handle, [&] { return target().CreateFile(name, handle); });
}

Status FaultHost::CreateNewFile(std::string_view name, FileHandle* handle) {
  return Created(name, handle, [&] { return target().CreateNewFile(name, handle); });
}

Status FaultHost::CreateTemporary(std::string_view final_name, FileHandle* handle,
                               std::string* temporary) {
  created_.emplace_back(final_name);
  if (int code = MayChange(final_name) ? Take(create_faults_, final_name) : kKilled; code != kDosOk) {
    *handle = kNoFile;
    return code;
  }
  Status result = target().CreateTemporary(final_name, handle, temporary);
  // Creation failures match the final name, but the handle is recorded under the temporary one, so
  // failures of later writes, syncs or closes must match that.
  if (result == kDosOk) Remember(*handle, *temporary);
  return result;
}

Status FaultHost::SyncFile(FileHandle handle) {
  if (int code = TakeForHandle(sync_faults_, handle); code != kDosOk) return code;
  return target().SyncFile(handle);
}

namespace {

// Passes Start and Wait through and replaces Finish with a callback, so the result of finishing
// can be chosen while the writes themselves still happen.
class FaultBlockWrites final : public BlockWrites {
 public:
  FaultBlockWrites(std::unique_ptr<BlockWrites> writes, std::function<Status()> finish)
      : writes_(std::move(writes)), finish_(std::move(finish)) {}
  void Start(const void* buffer, std::size_t count, bool write_back) override {
    writes_->Start(buffer, count, write_back);
  }
  Status Wait(std::size_t* transferred) override { return writes_->Wait(transferred); }
  Status Finish() override { return finish_(); }

 private:
  std::unique_ptr<BlockWrites> writes_;
  std::function<Status()> finish_;
};

}  // namespace

std::unique_ptr<BlockWrites> FaultHost::StartBlockWrites(FileHandle handle) {
  // The callback looks for a failure when Finish is called, not now. It holds this host and the
  // handle, so the host must outlive the returned object, and the file must still be open for its
  // name to be found.
  return std::make_unique<FaultBlockWrites>(
      HostWrapper::StartBlockWrites(handle),
      [this, handle] { return TakeForHandle(block_flush_faults_, handle); });
}

Status FaultHost::ReplaceFile(std::string_view temporary, std::string_view final_name) {
  if (!MayChange(final_name)) return kKilled;
  if (int code = Take(rename_faults_, final_name); code != kDosOk) return code;
  return target().ReplaceFile(temporary, final_name);
}

Status FaultHost::RenameToNew(std::string_view from, std::string_view to) {
  if (!MayChange(from)) return kKilled;
  if (int code = Take(move_faults_, from); code != kDosOk) return code;
  return target().RenameToNew(from, to);
}

Status FaultHost::ReadFile(FileHandle handle, void* buffer, std::size_t count,
                        std::size_t* transferred) {
  if (int code = TakeForHandle(read_faults_, handle); code != kDosOk) {
    *transferred = 0;
    return code;
  }
  const Status result = target().ReadFile(handle, buffer, count, transferred);
  // Added up by name rather than by handle, so BytesRead covers every time a file was opened.
  if (auto found = handles_.find(handle); found != handles_.end())
    bytes_read_[found->second.name] += *transferred;
  return result;
}

std::uint64_t FaultHost::BytesRead(const std::string& fragment) const {
  std::uint64_t total = 0;
  for (const auto& [name, bytes] : bytes_read_)
    if (name.find(fragment) != std::string::npos) total += bytes;
  return total;
}

Status FaultHost::WriteFile(FileHandle handle, const void* buffer, std::size_t count,
                         std::size_t* transferred) {
  auto found = handles_.find(handle);
  // Each write call is one change for the kill count, even through an unknown handle, which is
  // logged without a name.
  const bool may_change = MayChange(found == handles_.end() ? "" : found->second.name);
  if (int code = may_change ? TakeForHandle(write_faults_, handle) : kKilled; code != kDosOk) {
    *transferred = 0;
    return code;
  }
  std::size_t allowed = count;
  if (found != handles_.end()) {
    for (const auto& [fragment, limit] : short_writes_) {
      if (found->second.name.find(fragment) == std::string::npos) continue;
      // With a limit of 40, a first write of 64 bytes passes on 40 and the next passes on none.
      // The test against limit avoids unsigned wraparound; when several limits match, the smallest
      // remainder wins.
      std::uint64_t left = limit > found->second.written ? limit - found->second.written : 0;
      allowed = static_cast<std::size_t>(std::min<std::uint64_t>(allowed, left));
    }
  }
  *transferred = 0;
  Status result = allowed == 0 ? Status() : target().WriteFile(handle, buffer, allowed, transferred);
  // Counts bytes the host below really took, wherever they landed, so seeking back does not win
  // room under the limit.
  if (found != handles_.end()) found->second.written += *transferred;
  return result;
}

Status FaultHost::SeekFile(FileHandle handle, std::int64_t offset, int origin,
                        std::int64_t* position) {
  if (int code = TakeForHandle(seek_faults_, handle); code != kDosOk) return code;
  return target().SeekFile(handle, offset, origin, position);
}

Status FaultHost::CloseFile(FileHandle handle) {
  // Taken before the handle is forgotten, since the name is needed to match it. The file below is
  // closed even when a failure is planned, so no handle leaks, and the planned code then hides the
  // real result.
  int code = TakeForHandle(close_faults_, handle);
  Status result = target().CloseFile(handle);
  handles_.erase(handle);
  return code != kDosOk ? Status(code) : result;
}

Status FaultHost::DeleteFile(std::string_view name) {
  if (!MayChange(name)) return kKilled;
  // Denial comes before the planned failures, so a denied deletion leaves their counts alone.
  if (Denied(name)) return kDosAccessDenied;
  if (int code = Take(delete_faults_, name); code != kDosOk) return code;
  return target().DeleteFile(name);
}

Status FaultHost::CheckDeletable(std::string_view name) {
  // Denial is reported only for an entry that exists; otherwise the host below gives its own
  // answer. Nothing is logged as a change.
  return Denied(name) && target().FindEntry(name) ? Status(kDosAccessDenied) : target().CheckDeletable(name);
}

Status FaultHost::DeleteTemporaries(std::string_view directory) {
  // The whole sweep counts as one change, under the directory's name.
  if (!MayChange(directory)) return kKilled;
  return target().DeleteTemporaries(directory);
}

std::optional<std::string> FaultHost::GetEnvironment(const char* variable) {
  auto found = environment_.find(variable);
  if (found != environment_.end()) return found->second;
  return target().GetEnvironment(variable);
}

void* FaultHost::AllocateBlock(std::size_t size) {
  if (refuse_from_ && size >= *refuse_from_) return nullptr;
  return target().AllocateBlock(size);
}

std::size_t FaultHost::LargestFreeBlock() {
  return refuse_from_ ? largest_ : target().LargestFreeBlock();
}

void FaultHost::RandomBytes(void* buffer, std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  for (std::size_t k = 0; k < count; ++k) {
    // Queued bytes go first and the generator fills the rest: with 2 queued and 4 asked for, the
    // last 2 are generated.
    if (random_bytes_.empty()) {
      bytes[k] = static_cast<char>(random_() & 0xFF);
    } else {
      bytes[k] = random_bytes_.front();
      random_bytes_.pop_front();
    }
  }
}

int FaultHost::ReadKey() {
  // Counts attempts, including those that return -1. Without a terminal the queued keys stay where
  // they are.
  ++keys_read_;
  // As the real host: keys come only from a terminal.
  if (!input_is_terminal_ || keys_.empty()) return -1;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace corvane::testing
