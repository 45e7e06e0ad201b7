#include "support/output_set.h"

#include <algorithm>
#include <optional>

#include "support/dos_files.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {
namespace {

// How long a run waits for another one in its directory, in steps of kLockStepMs.
constexpr int kLockWaitMs = 5000;
constexpr int kLockStepMs = 50;

}  // namespace

OutputSet::~OutputSet() {
  flushes_.reset();  // before their files go
  for (const Output& output : outputs_)
    if (!output.placed) rt_.host.DeleteFile(output.temporary);
}

int OutputSet::Refusal(const std::string& final_name) {
  std::optional<EntryInfo> existing = rt_.host.FindEntry(final_name);
  if (!existing || existing->is_link || existing->is_regular) return kDosOk;
  return existing->is_directory ? kDosAccessDenied : kRefusedNotRegular;
}

int OutputSet::CreateEmpty(const std::string& final_name, std::string* temporary) {
  File file;
  int result = Create(file, final_name);
  if (result == kDosOk) *temporary = outputs_.back().temporary;
  return result;
}

const std::string* OutputSet::TemporaryOf(const std::string& final_name) const {
  for (const Output& output : outputs_)
    if (output.final_name == final_name) return &output.temporary;
  return nullptr;
}

int OutputSet::Create(StreamFile& file, const std::string& final_name) {
  if (int refusal = Refusal(final_name); refusal != kDosOk) return refusal;
  return Track(final_name, false, [&](std::string* temporary) {
    return file.CreateTemporary(final_name, temporary);
  });
}

int OutputSet::Create(File& file, const std::string& final_name) {
  if (int refusal = Refusal(final_name); refusal != kDosOk) return refusal;
  return Track(final_name, false, [&](std::string* temporary) {
    return File::CreateTemporary(rt_.host, final_name, &file, temporary);
  });
}

int OutputSet::CreateNew(File& file, const std::string& final_name) {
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
  const int result = flushes_->Wait(&failed);
  if (result != kDosOk && flush_result_ == kDosOk) {
    flush_result_ = result;
    failed_name_ = flushing_[failed];
  }
  flushes_.reset();
  flushing_.clear();
}

int OutputSet::Sync() {
  // The host starts each device write as its flush is added, so the flushes mostly wait
  // for writes already going.
  EndRunOnSignal(rt_);
  for (Output& output : outputs_) StartFlush(output);
  FinishFlushes();
  EndRunOnSignal(rt_);  // before a flush it cut short is taken for a failure
  return flush_result_;
}

int OutputSet::PutInPlace() {
  EndRunOnSignal(rt_);
  std::vector<std::string> directories;
  for (auto output = outputs_.rbegin(); output != outputs_.rend(); ++output) {
    // A name CreateNew took was free then; the few others are looked at now.
    output->name_was_free = output->made_new || !rt_.host.FindEntry(output->final_name);
    if (int result = rt_.host.ReplaceFile(output->temporary, output->final_name);
        result != kDosOk) {
      failed_name_ = output->final_name;
      // Half a set is no set: what went in under a free name goes again, as best it can.
      for (Output& placed : outputs_) {
        if (placed.placed && placed.name_was_free &&
            rt_.host.DeleteFile(placed.final_name) == kDosOk)
          placed.placed = false;
      }
      return result;
    }
    output->placed = true;
    std::string directory = DirOf(output->final_name);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
      directories.push_back(std::move(directory));
  }
  for (const std::string& name : to_delete_) {
    // One entry per spelling of the name; a directory or an entry that will not go stops it.
    for (;;) {
      std::optional<EntryInfo> entry = rt_.host.FindEntry(name);
      if (!entry || !entry->is_regular || rt_.host.DeleteFile(name) != kDosOk) break;
    }
  }
  for (const std::string& directory : directories) {
    // Any name in the directory will do to find it.
    if (int result = rt_.host.SyncDirectoryOf(directory + "x"); result != kDosOk) {
      failed_name_ = directory;
      return result;
    }
  }
  return kDosOk;
}

int TakeLowestFreeNumber(int limit, const std::function<bool(const std::string& suffix)>& take) {
  for (int number = 1; limit == 0 || number <= limit; ++number)
    if (take("." + std::to_string(number))) return number;
  return 0;
}

int KeepEarlierFiles(Runtime& rt, const std::vector<std::string>& paths, std::string* failed) {
  std::vector<std::string> earlier;
  for (const std::string& path : paths) {
    std::optional<EntryInfo> entry = rt.host.FindEntry(path);
    if (entry && entry->is_regular && !entry->is_link) earlier.push_back(path);
  }
  if (earlier.empty()) return 0;
  bool renamed = true;
  const int number = TakeLowestFreeNumber(0, [&](const std::string& suffix) {
    if (std::any_of(paths.begin(), paths.end(),
                    [&](const std::string& path) { return rt.host.FindEntry(path + suffix).has_value(); }))
      return false;
    for (const std::string& path : earlier) {
      if (rt.host.RenameToNew(path, path + suffix) != kDosOk) {
        *failed = path;
        renamed = false;
        return true;
      }
    }
    return true;
  });
  if (renamed) return number;
  // Those renamed before the failure take their names back.
  RestoreEarlierFiles(rt, paths, number);
  return -1;
}

void RestoreEarlierFiles(Runtime& rt, const std::vector<std::string>& paths, int number) {
  if (number <= 0) return;
  const std::string suffix = "." + std::to_string(number);
  for (const std::string& path : paths) {
    // The kept number was free for every path, so a file there is the one kept.
    std::optional<EntryInfo> kept = rt.host.FindEntry(path + suffix);
    if (kept && kept->is_regular && !kept->is_link && !rt.host.FindEntry(path))
      rt.host.RenameToNew(path + suffix, path);
  }
}

int ClaimDirectory(Host& host, const std::string& directory, File* lock,
                   const std::function<void()>& check_signals) {
  int result = File::TryLockDirectory(host, directory, lock);
  for (int waited = 0; result == kDosLockViolation && waited < kLockWaitMs; waited += kLockStepMs) {
    check_signals();
    host.Delay(kLockStepMs);
    check_signals();
    result = File::TryLockDirectory(host, directory, lock);
  }
  if (result != kDosOk) return result;
  return host.DeleteTemporaries(directory);
}

int ClaimDirectory(Runtime& rt, const std::string& directory, File* lock) {
  return ClaimDirectory(rt.host, directory, lock, [&rt] { EndRunOnSignal(rt); });
}

void ClaimDirectoryOrEnd(Runtime& rt, const std::string& directory, File* lock) {
  int result = ClaimDirectory(rt, directory, lock);
  if (result == kDosOk) return;
  rt.console.WriteLine(result == kDosLockViolation
                           ? "Another run is converting in " + directory + " - try again later!"
                           : "Unable to lock directory: " + directory + " (" +
                                 DosErrorReason(result) + ")");
  ExitWithPrompt(rt.console, kExitFailure);
}

void ReportRefusal(Runtime& rt, const std::string& path, int code) {
  std::string_view reason = RefusalReason(code);
  if (!reason.empty()) rt.host.WriteStandardError("corvane: " + ShownName(path) + ": " + std::string(reason) + "\n");
}

void DeleteInput(Runtime& rt, const std::string& path) { DeleteInputs(rt, {path}); }

void DeleteInputs(Runtime& rt, const std::vector<std::string>& paths) {
  EndRunOnSignal(rt);
  std::size_t failed = 0;
  const int result = rt.host.DeleteFiles(paths, &failed);
  EndRunOnSignal(rt);  // before a deletion it cut short is taken for a failure
  if (result == kDosOk) return;
  rt.console.WriteLine("Unable to delete: " + ShownName(paths[failed]) + " (" + DosErrorReason(result) + ")");
  ExitWithPrompt(rt.console, kExitFailure);
}

}  // namespace corvane
