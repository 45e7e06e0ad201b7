// The outputs of one run, all or nothing: each is written under a hidden temporary name
// beside its final name, and only when every one is complete are they flushed to the disk
// and renamed over their final names together. A run that ends before that (a failure, a
// signal) leaves the earlier files of those names as they were, and its temporaries go.
// A run killed outright leaves only temporaries, which the next run in that directory
// deletes (ClaimDirectory).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/file.h"
#include "support/runtime.h"
#include "support/stream_file.h"

namespace corvane {

class OutputSet {
 public:
  explicit OutputSet(Runtime& rt) : rt_(rt) {}
  ~OutputSet();  // deletes the temporaries not yet in place
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Opens file as the temporary of final_name. kDosOk, or the host's code: an existing
  // final_name that is a directory (kDosAccessDenied) or another kind of entry that is no
  // regular file and no link (kRefusedNotRegular) is refused before anything is written.
  int Create(StreamFile& file, const std::string& final_name);
  // The same for a file written through a File of its own.
  int Create(File& file, const std::string& final_name);
  // Create for a final name not taken yet: kDosFileExists, and nothing made, when an entry
  // of that name exists, whatever it is.
  int CreateNew(File& file, const std::string& final_name);
  // Creates an empty temporary for final_name for files written by name (a record file);
  // *temporary receives its name. Same refusals as Create.
  int CreateEmpty(const std::string& final_name, std::string* temporary);
  // The temporary of final_name; nullptr when the set has none.
  const std::string* TemporaryOf(const std::string& final_name) const;
  // Deletes the temporary of final_name now: the run decided not to give it.
  void Drop(const std::string& final_name);
  // Starts flushing the temporary of final_name, written and closed, to the disk while the
  // run goes on; Sync waits for it. For sets of many files, so their flushes overlap the
  // writing of the next ones.
  void StartFlush(const std::string& final_name);
  // An earlier regular file of name, in any letter case, goes once the set is in place (a
  // leftover that would point into the new set). A directory there is left alone.
  void DeleteWhenInPlace(const std::string& name) { to_delete_.push_back(name); }
  // Flushes every temporary to the disk; they must all be closed. The device write of
  // each is under way before the first flush waits, so one journal commit can take them
  // all. kDosOk or the error, with the final name of the file it concerns in failed_name().
  int Sync();
  // Renames the temporaries over their final names, the one created last first (the
  // file that announces a set appears after the files it names), then flushes their
  // directory, then deletes what DeleteWhenInPlace named. kDosOk or the error; when a
  // rename fails, the outputs already in place under names that were free go again (one
  // that replaced an earlier file cannot give it back).
  int PutInPlace();
  const std::string& failed_name() const { return failed_name_; }

 private:
  struct Output {
    std::string final_name;
    std::string temporary;
    bool made_new = false;       // by CreateNew: final_name had no entry then
    bool name_was_free = false;  // no entry of final_name when it was put in place
    bool placed = false;
    bool flush_started = false;
  };

  Runtime& rt_;
  int Refusal(const std::string& final_name);
  // Runs create(&temporary) and keeps the output when it made one.
  template <typename Create>
  int Track(const std::string& final_name, bool made_new, Create create) {
    Output output{final_name, {}, made_new};
    const int result = create(&output.temporary);
    if (result == kDosOk) outputs_.push_back(std::move(output));
    return result;
  }
  void StartFlush(Output& output);
  // Waits for the flushes started; the first failure is kept for Sync.
  void FinishFlushes();

  std::vector<Output> outputs_;
  std::vector<std::string> to_delete_;
  std::string failed_name_;
  std::unique_ptr<FileSyncs> flushes_;
  std::vector<std::string> flushing_;  // final names, in the order their flushes began
  int flush_result_ = kDosOk;
};

// Offers suffixes ".1", ".2", ... (up to "." + limit; no end when limit is 0) to take,
// which returns true once it has used one. The number taken, 0 when none was.
int TakeLowestFreeNumber(int limit, const std::function<bool(const std::string& suffix)>& take);

// Keeps the earlier regular files among paths by renaming each to path + ".N", with the
// lowest N free for all of them. Returns N, 0 when none of them existed, -1 on a failed
// rename (the name in *failed; those renamed before it have their names back).
int KeepEarlierFiles(Runtime& rt, const std::vector<std::string>& paths, std::string* failed);
// Gives the files KeepEarlierFiles kept as number their names back, where those are free:
// for a run that fails after keeping them.
void RestoreEarlierFiles(Runtime& rt, const std::vector<std::string>& paths, int number);

// Locks directory for this run (waiting a few seconds for another run to end; Ctrl-C and the
// termination signals end the wait) and deletes temporaries that killed runs left there.
// kDosOk, kDosLockViolation when the other run went on, or the host's code.
int ClaimDirectory(Runtime& rt, const std::string& directory, File* lock);
// The same for a caller without a run: check_signals runs around each pause and may end the
// wait by throwing.
int ClaimDirectory(Host& host, const std::string& directory, File* lock,
                   const std::function<void()>& check_signals);

// ClaimDirectory, or the end of the run with a message and exit code 1.
void ClaimDirectoryOrEnd(Runtime& rt, const std::string& directory, File* lock);

// For an output name refused (kRefused... codes: a FIFO or device in its place),
// "corvane: <path>: <reason>" on standard error, where it reaches the BBS's log even when
// the screen is framed. (Inputs refused by the host get that line from the shell.)
void ReportRefusal(Runtime& rt, const std::string& path, int code);

// Deletes a consumed input; one already gone is no failure. A failure ends the run:
// "Unable to delete: <path> (<reason>)", exit code 1 (what was written stays: the next run
// would otherwise convert the same input again).
void DeleteInput(Runtime& rt, const std::string& path);
// The same for many inputs, deleted together; the message names the first that failed.
void DeleteInputs(Runtime& rt, const std::vector<std::string>& paths);

}  // namespace corvane
