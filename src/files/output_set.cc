#include "files/output_set.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "host/dos_errors.h"
#include "files/dos_files.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {
namespace {

// How long a run waits for another one in its directory, in steps of kLockStepMs.
constexpr int kLockWaitMs = 5000;
constexpr int kLockStepMs = 50;

bool EndsInSeparator(std::string_view path) { return !path.empty() && IsPathSeparator(path.back()); }

std::string WithSeparator(const std::string& directory) {
  return directory.empty() || EndsInSeparator(directory) ? directory : directory + "/";
}

// The last component of path.
std::string EntryName(std::string_view path) {
  std::size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  return std::string(path.substr(at));
}

bool SameFolded(std::string a, std::string b) {
  UpperCase(a);
  UpperCase(b);
  return a == b;
}

InputIdentity IdentityOf(const EntryInfo& entry) {
  return {entry.device, entry.inode, entry.size, entry.modified};
}

bool IsPlainFile(Host& host, const std::string& path) {
  std::optional<EntryInfo> entry = host.FindEntry(path);
  return entry && entry->is_regular && !entry->is_link;
}

// Deletes every regular file of name, in any letter case: one entry per spelling; a
// directory or an entry that will not go stops it.
void DeleteEverySpelling(Host& host, const std::string& name) {
  for (;;) {
    std::optional<EntryInfo> entry = host.FindEntry(name);
    if (!entry || !entry->is_regular || host.DeleteFile(name) != kDosOk) break;
  }
}

}  // namespace

std::string CommitRecordPath(const std::string& directory) {
  return WithSeparator(directory) + std::string(kCommitRecordName);
}

OutputSet::~OutputSet() {
  flushes_.reset();  // before their files go
  if (record_stays_) return;  // the next run puts them in place
  for (const Output& output : outputs_)
    if (!output.placed) rt_.host.DeleteFile(output.temporary);
}

Status OutputSet::Refusal(const std::string& final_name) {
  std::optional<EntryInfo> existing = rt_.host.FindEntry(final_name);
  if (!existing || existing->is_link || existing->is_regular) return kDosOk;
  return existing->is_directory ? kDosAccessDenied : kRefusedNotRegular;
}

Status OutputSet::CreateEmpty(const std::string& final_name, std::string* temporary) {
  File file;
  Status result = Create(file, final_name);
  if (result == kDosOk) *temporary = outputs_.back().temporary;
  return result;
}

const std::string* OutputSet::TemporaryOf(const std::string& final_name) const {
  for (const Output& output : outputs_)
    if (output.final_name == final_name) return &output.temporary;
  return nullptr;
}

Status OutputSet::Create(StreamFile& file, const std::string& final_name,
                         const StreamWindow& window) {
  if (Status refusal = Refusal(final_name); refusal != kDosOk) return refusal;
  return Track(final_name, false, [&](std::string* temporary) {
    return file.CreateTemporary(final_name, temporary, window);
  });
}

Status OutputSet::Create(File& file, const std::string& final_name) {
  if (Status refusal = Refusal(final_name); refusal != kDosOk) return refusal;
  return Track(final_name, false, [&](std::string* temporary) {
    return File::CreateTemporary(rt_.host, final_name, &file, temporary);
  });
}

Status OutputSet::CreateNew(File& file, const std::string& final_name) {
  return Track(final_name, true, [&](std::string* temporary) {
    return File::CreateTemporaryForNew(rt_.host, final_name, &file, temporary);
  });
}

void OutputSet::Drop(const std::string& final_name) {
  auto found = std::find_if(outputs_.begin(), outputs_.end(),
                            [&](const Output& output) { return output.final_name == final_name; });
  if (found == outputs_.end()) return;
  // A flush under way must not meet its file gone.
  if (found->flush_started) FinishFlushes();
  rt_.host.DeleteFile(found->temporary);
  outputs_.erase(found);
}

void OutputSet::StartFlush(const std::string& final_name) {
  // The file closed last is usually the one created last.
  auto found = std::find_if(outputs_.rbegin(), outputs_.rend(),
                            [&](const Output& output) { return output.final_name == final_name; });
  if (found != outputs_.rend()) StartFlush(*found);
}

void OutputSet::StartFlush(Output& output) {
  if (output.flush_started) return;
  if (!flushes_) flushes_ = rt_.host.StartFileSyncs();
  flushes_->Add(output.temporary);
  flushing_.push_back(output.final_name);
  output.flush_started = true;
}

void OutputSet::FinishFlushes() {
  if (!flushes_) return;
  std::size_t failed = 0;
  const Status result = flushes_->Wait(&failed);
  if (result != kDosOk && flush_result_ == kDosOk) {
    flush_result_ = Noted(rt_, result);
    failed_name_ = flushing_[failed];
  }
  flushes_.reset();
  flushing_.clear();
}

Status OutputSet::Sync() {
  // The host starts each device write as its flush is added, so the flushes mostly wait
  // for writes already going.
  EndRunOnSignal(rt_);
  for (Output& output : outputs_) StartFlush(output);
  FinishFlushes();
  EndRunOnSignal(rt_);  // before a flush it cut short is taken for a failure
  return flush_result_;
}

Status OutputSet::PutInPlace() {
  EndRunOnSignal(rt_);
  std::vector<std::string> directories;  // one name in each
  for (auto output = outputs_.rbegin(); output != outputs_.rend(); ++output) {
    // A name CreateNew took was free then; the few others are looked at now.
    output->name_was_free = output->made_new || !rt_.host.FindEntry(output->final_name);
    if (Status result = rt_.host.ReplaceFile(output->temporary, output->final_name);
        result != kDosOk) {
      failed_name_ = output->final_name;
      TakeBackPlaced();
      return Noted(rt_, result);
    }
    output->placed = true;
    const std::string directory = DirOf(output->final_name);
    if (std::none_of(directories.begin(), directories.end(),
                     [&](const std::string& name) { return DirOf(name) == directory; }))
      directories.push_back(output->final_name);
  }
  for (const std::string& name : to_delete_) DeleteEverySpelling(rt_.host, name);
  for (const std::string& name : directories) {
    if (Status result = rt_.host.SyncDirectoryOf(name); result != kDosOk) {
      failed_name_ = DirOf(name);
      return Noted(rt_, result);
    }
  }
  return kDosOk;
}

void OutputSet::TakeBackPlaced() {
  // Half a set is no set: what went in under a free name goes again, as best it can.
  for (Output& placed : outputs_) {
    if (placed.placed && placed.name_was_free && rt_.host.DeleteFile(placed.final_name) == kDosOk)
      placed.placed = false;
  }
}

bool OutputSet::Journaled(const std::string& directory, const Output& output) const {
  const std::string prefix = WithSeparator(directory);
  const std::string name = EntryName(output.final_name);
  return output.final_name.size() == prefix.size() + name.size() &&
         output.final_name.compare(0, prefix.size(), prefix) == 0 && IsCommitOutputName(name);
}

void OutputSet::ConsumeWhenInPlace(std::vector<std::string> paths, bool required) {
  consumed_.push_back({std::move(paths), required});
}

Status OutputSet::Fail(Step step, std::string name, const Status& code) {
  failed_step_ = step;
  failed_name_ = std::move(name);
  return Noted(rt_, code);
}

Status OutputSet::MakeRecord(const std::string& directory, std::optional<CommitRecord>* made) {
  const std::string prefix = WithSeparator(directory);
  // Every name the record holds is an entry of the locked directory.
  auto entry_of = [&](const std::string& path, std::string* name) {
    *name = EntryName(path);
    return path.size() == prefix.size() + name->size() && path.compare(0, prefix.size(), prefix) == 0;
  };
  CommitRecord record;
  std::string name;
  for (auto output = outputs_.rbegin(); output != outputs_.rend(); ++output)
    if (Journaled(directory, *output)) record.places.push_back({EntryName(output->temporary), EntryName(output->final_name)});
  std::vector<std::string> earlier;
  for (const std::string& path : keep_)
    if (IsPlainFile(rt_.host, path)) earlier.push_back(path);
  if (!earlier.empty()) {
    const int number = TakeLowestFreeNumber(0, [&](const std::string& suffix) {
      return std::none_of(keep_.begin(), keep_.end(), [&](const std::string& path) {
        return rt_.host.FindEntry(path + suffix).has_value();
      });
    });
    for (const std::string& path : earlier)
      if (entry_of(path, &name)) record.keeps.push_back({name, number});
  }
  for (const std::string& path : to_delete_)
    if (entry_of(path, &name)) record.stale.push_back(name);
  for (const Consumed& consumed : consumed_) {
    std::vector<CommitRecord::Drop>& group = record.drops.emplace_back();
    for (const std::string& path : consumed.paths) {
      std::optional<EntryInfo> entry = rt_.host.FindEntry(path);
      if (!entry || !(entry->is_regular || entry->is_link)) continue;
      if (!entry_of(path, &name)) return Fail(Step::kDelete, path, kDosPathNotFound);
      group.push_back({name, IdentityOf(*entry), consumed.required});
    }
  }
  // Our own record must pass the next run's checks, or it could not be finished.
  if (!IsCommitRecordSound(record)) return Fail(Step::kWrite, directory, kDosAccessDenied);
  *made = std::move(record);
  return kDosOk;
}

Status OutputSet::WriteRecord(const std::string& directory, const CommitRecord& record) {
  const std::string path = CommitRecordPath(directory);
  const std::string bytes = EncodeCommitRecord(record);
  EndRunOnSignal(rt_);  // the last moment a signal ends the run
  File file;
  std::string temporary;
  Status result = File::CreateTemporary(rt_.host, path, &file, &temporary);
  if (result != kDosOk) return Fail(Step::kWrite, directory, result);
  std::size_t written = 0;
  result = file.Write(bytes.data(), bytes.size(), &written);
  if (result == kDosOk && written != bytes.size()) result = DosErrorFromErrno(ENOSPC);
  if (result == kDosOk) result = file.Sync();
  if (const Status closed = file.Close(); result == kDosOk) result = closed;
  if (result == kDosOk) {
    // From here on the record may be on the disk, and then the commit must go to its end.
    hold_.emplace();
    result = rt_.host.ReplaceFile(temporary, path);
    if (result == kDosOk) {
      result = rt_.host.SyncDirectoryOf(path);
      if (result == kDosOk) return kDosOk;
      // Whether the record reached the disk is unknown: gone for sure, the commit is undone;
      // else the next run finishes it.
      if (rt_.host.DeleteFile(path) != kDosOk || rt_.host.SyncDirectoryOf(path) != kDosOk) {
        record_stays_ = true;
        return Fail(Step::kWrite, directory, result);
      }
    }
    hold_.reset();
  }
  rt_.host.DeleteFile(temporary);
  return Fail(Step::kWrite, directory, result);
}

Status OutputSet::Commit(const std::string& directory) {
  EndRunOnSignal(rt_);
  // What the directory will not let go is refused before anything changes.
  for (const Consumed& consumed : consumed_) {
    if (!consumed.required) continue;
    for (const std::string& path : consumed.paths)
      if (Status result = rt_.host.CheckDeletable(path); result != kDosOk)
        return Fail(Step::kDelete, path, result);
  }
  for (const Output& output : outputs_)
    if (Status result = rt_.host.CheckDeletable(output.final_name); result != kDosOk)
      return Fail(Step::kWrite, output.final_name, result);
  if (Status result = Sync(); result != kDosOk) return Fail(Step::kWrite, failed_name_, result);
  // Outputs elsewhere go first, as PutInPlace puts them: no input hangs on them alone.
  for (auto output = outputs_.rbegin(); output != outputs_.rend(); ++output) {
    if (Journaled(directory, *output)) continue;
    output->name_was_free = !rt_.host.FindEntry(output->final_name);
    if (Status result = rt_.host.ReplaceFile(output->temporary, output->final_name); result != kDosOk) {
      TakeBackPlaced();
      return Fail(Step::kWrite, output->final_name, result);
    }
    output->placed = true;
  }
  std::optional<CommitRecord> record;
  Status result = MakeRecord(directory, &record);
  if (result == kDosOk) result = WriteRecord(directory, *record);
  if (result != kDosOk) {
    if (!record_stays_) TakeBackPlaced();
    return result;
  }

  const CommitOutcome outcome = ApplyCommitRecord(rt_.host, directory, *record);
  // The places follow the journaled outputs from the last made to the first.
  std::size_t place = 0;
  for (auto output = outputs_.rbegin(); output != outputs_.rend(); ++output) {
    if (!Journaled(directory, *output)) continue;
    output->placed = outcome.placed[place];
    output->name_was_free = outcome.was_free[place];
    ++place;
  }
  for (int number : outcome.kept)
    if (number > 0) kept_number_ = number;
  if (outcome.result == kDosOk) {
    // Its changes are made; one that outlived a crash would find nothing left to do.
    rt_.host.DeleteFile(CommitRecordPath(directory));
    return kDosOk;
  }
  Fail(outcome.step, outcome.failed_name, outcome.result);
  const bool placing = outcome.step == Step::kKeep ||
                       std::find(outcome.placed.begin(), outcome.placed.end(), false) != outcome.placed.end();
  if (!placing || outcome.deleted_any) {
    record_stays_ = true;  // among the deletions: the next run finishes the commit
    return outcome.result;
  }
  // Nothing consumed yet: the commit is undone, the record first, so no later run
  // finishes half of it.
  const std::string path = CommitRecordPath(directory);
  if (rt_.host.DeleteFile(path) != kDosOk || rt_.host.SyncDirectoryOf(path) != kDosOk) {
    record_stays_ = true;
    return outcome.result;
  }
  TakeBackPlaced();
  const std::string prefix = WithSeparator(directory);
  for (std::size_t i = 0; i < record->keeps.size(); ++i) {
    if (outcome.kept[i] == 0) continue;
    const std::string kept = prefix + record->keeps[i].name;
    const std::string kept_as = kept + "." + std::to_string(outcome.kept[i]);
    if (IsPlainFile(rt_.host, kept_as) && !rt_.host.FindEntry(kept)) rt_.host.RenameToNew(kept_as, kept);
  }
  kept_number_ = 0;
  hold_.reset();
  return outcome.result;
}

CommitOutcome ApplyCommitRecord(Host& host, const std::string& directory, const CommitRecord& record) {
  const std::string prefix = WithSeparator(directory);
  CommitOutcome outcome;
  outcome.placed.assign(record.places.size(), false);
  outcome.was_free.assign(record.places.size(), false);
  outcome.kept.assign(record.keeps.size(), 0);
  auto stop = [&](OutputSet::Step step, std::string name, const Status& result) {
    outcome.result = result;
    outcome.step = step;
    outcome.failed_name = std::move(name);
    return outcome;
  };
  for (std::size_t i = 0; i < record.keeps.size(); ++i) {
    const CommitRecord::Keep& keep = record.keeps[i];
    auto place = std::find_if(record.places.begin(), record.places.end(),
                              [&](const CommitRecord::Place& p) { return SameFolded(p.name, keep.name); });
    const std::string path = prefix + keep.name;
    // Once the output's temporary is gone, the file at its name is the output itself.
    if (place == record.places.end() || !IsPlainFile(host, prefix + place->temporary) ||
        !IsPlainFile(host, path))
      continue;
    int number = keep.number;
    Status result = host.RenameToNew(path, path + "." + std::to_string(number));
    if (result != kDosOk && host.FindEntry(path + "." + std::to_string(number))) {
      // Taken since the record was written: the lowest number free now.
      number = TakeLowestFreeNumber(0, [&](const std::string& suffix) {
        if (host.FindEntry(path + suffix)) return false;
        result = host.RenameToNew(path, path + suffix);
        return true;
      });
    }
    if (result != kDosOk) return stop(OutputSet::Step::kKeep, path, result);
    outcome.kept[i] = number;
  }
  for (std::size_t i = 0; i < record.places.size(); ++i) {
    const std::string temporary = prefix + record.places[i].temporary;
    const std::string path = prefix + record.places[i].name;
    if (!IsPlainFile(host, temporary)) continue;
    outcome.was_free[i] = !host.FindEntry(path);
    if (Status result = host.ReplaceFile(temporary, path); result != kDosOk)
      return stop(OutputSet::Step::kWrite, path, result);
    outcome.placed[i] = true;
  }
  for (const std::string& name : record.stale) DeleteEverySpelling(host, prefix + name);
  for (const std::vector<CommitRecord::Drop>& group : record.drops) {
    // Only while the name is still the file the record saw: a new upload of that name stays.
    std::vector<std::string> required, others;
    for (const CommitRecord::Drop& drop : group) {
      const std::string path = prefix + drop.name;
      std::optional<EntryInfo> entry = host.FindEntry(path);
      if (entry && (entry->is_regular || entry->is_link) && IdentityOf(*entry) == drop.identity)
        (drop.required ? required : others).push_back(path);
    }
    std::size_t failed = 0;
    if (!others.empty()) (void)host.DeleteFiles(others, &failed);
    if (required.empty()) continue;
    outcome.deleted_any = true;
    if (Status result = host.DeleteFiles(required, &failed); result != kDosOk)
      return stop(OutputSet::Step::kDelete, required[failed], result);
  }
  if (Status result = host.SyncDirectoryOf(prefix + std::string(kCommitRecordName)); result != kDosOk)
    return stop(OutputSet::Step::kWrite, directory, result);
  return outcome;
}

Status FinishInterruptedCommit(Host& host, const std::string& directory,
                            const std::function<void(const std::string&)>& say,
                            std::string* failed) {
  const std::string path = CommitRecordPath(directory);
  std::optional<EntryInfo> entry = host.FindEntry(path);
  if (!entry) return kDosOk;
  auto warn = [&](std::string_view why) {
    host.WriteStandardError("corvane: " + host.NameOnDisk(path) + ": " + std::string(why) + "\n");
  };
  File file;
  EntryInfo info;
  if (entry->is_link || !entry->is_regular ||
      File::Open(host, path, OpenMode::CallerInput(), &file) != kDosOk ||
      file.Describe(&info) != kDosOk || info.foreign) {
    warn("not a commit record of this user's, left alone");
    return kDosOk;
  }
  std::string bytes;
  bool whole = info.size <= kMaxCommitRecordBytes;
  if (whole) {
    bytes.resize(static_cast<std::size_t>(info.size) + 1);
    std::size_t got = 0;
    if (Status result = file.Read(bytes.data(), bytes.size(), &got); result != kDosOk) {
      if (failed) *failed = path;
      return result;
    }
    whole = got == info.size;
    bytes.resize(got);
  }
  file.Close();
  std::optional<CommitRecord> record = whole ? DecodeCommitRecord(bytes) : std::nullopt;
  if (!record) {
    // A record is flushed whole before the first change it names: a damaged one was never
    // acted on.
    warn("damaged commit record, the interrupted run is undone");
    host.DeleteFile(path);
    return kDosOk;
  }
  SignalHold hold;
  const CommitOutcome outcome = ApplyCommitRecord(host, directory, *record);
  if (outcome.result != kDosOk) {
    if (failed) *failed = outcome.failed_name;
    return outcome.result;
  }
  host.DeleteFile(path);
  say("Finished the commit of an interrupted run in " + directory);
  return kDosOk;
}

int TakeLowestFreeNumber(int limit, const std::function<bool(const std::string& suffix)>& take) {
  for (int number = 1; limit == 0 || number <= limit; ++number)
    if (take("." + std::to_string(number))) return number;
  return 0;
}

namespace {

Status ClaimAndFinish(Host& host, const std::string& directory, File* lock,
                   const std::function<void()>& check_signals,
                   const std::function<void(const std::string&)>& say, std::string* failed) {
  Status result = File::TryLockDirectory(host, directory, lock);
  for (int waited = 0; result == kDosLockViolation && waited < kLockWaitMs; waited += kLockStepMs) {
    check_signals();
    host.Delay(kLockStepMs);
    check_signals();
    result = File::TryLockDirectory(host, directory, lock);
  }
  if (result != kDosOk) return result;
  // A commit a killed run left goes first; the temporaries it names are then in place, and
  // those of runs killed before their commit go.
  if (result = FinishInterruptedCommit(host, directory, say, failed); result != kDosOk) return result;
  return host.DeleteTemporaries(directory);
}

}  // namespace

Status ClaimDirectory(Host& host, const std::string& directory, File* lock,
                   const std::function<void()>& check_signals, std::string* failed) {
  return ClaimAndFinish(
      host, directory, lock, check_signals,
      [&host](const std::string& line) { host.WriteStandardError("corvane: " + line + "\n"); },
      failed);
}

Status ClaimDirectory(Runtime& rt, const std::string& directory, File* lock, std::string* failed) {
  return ClaimAndFinish(
      rt.host, directory, lock, [&rt] { EndRunOnSignal(rt); },
      [&rt](const std::string& line) { rt.console.WriteLine(line); }, failed);
}

void ClaimDirectoryOrEnd(Runtime& rt, const std::string& directory, File* lock) {
  std::string failed;
  const Status result = Noted(rt, ClaimDirectory(rt, directory, lock, &failed));
  if (result == kDosOk) return;
  rt.console.WriteLine(result == kDosLockViolation ? "Another run is converting in " + directory + " - try again later!"
                       : !failed.empty()
                           ? "Unable to finish the interrupted run's commit: " + failed + " (" + DosErrorReason(result) + ")"
                           : "Unable to lock directory: " + directory + " (" + DosErrorReason(result) + ")");
  ExitWithPrompt(rt.console, kExitFailure);
}

void ReportRefusal(Runtime& rt, const std::string& path, int code) {
  std::string_view reason = RefusalReason(code);
  if (!reason.empty()) rt.host.WriteStandardError("corvane: " + ShownName(path) + ": " + std::string(reason) + "\n");
}

void EndForUndeletable(Runtime& rt, const std::string& path, int code) {
  rt.console.WriteLine("Unable to delete: " + ShownName(path) + " (" + DosErrorReason(code) + ")");
  ExitWithPrompt(rt.console, kExitFailure);
}

}  // namespace corvane
