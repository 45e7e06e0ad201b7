// The outputs of one run, all or nothing: each is written under a hidden temporary name
// beside its final name, and only when every one is complete are they flushed to the disk
// and renamed over their final names together. A run that ends before that (a failure, a
// signal) leaves the earlier files of those names as they were, and its temporaries go.
// A run killed outright leaves only temporaries, which the next run in that directory
// deletes (ClaimDirectory).
//
// A set that consumes inputs commits through a record (files/commit_record.h): the
// renames and deletions to come are written and flushed first, so a run killed among
// them is finished by the next run that locks the directory, and no input is ever
// converted twice or lost.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/file.h"
#include "host/signals.h"
#include "files/commit_record.h"
#include "run/runtime.h"
#include "files/stream_file.h"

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
  Status Create(StreamFile& file, const std::string& final_name,
                const StreamWindow& window = StreamWindow());
  // The same for a file written through a File of its own.
  Status Create(File& file, const std::string& final_name);
  // Create for a final name not taken yet: kDosFileExists, and nothing made, when an entry
  // of that name exists, whatever it is.
  Status CreateNew(File& file, const std::string& final_name);
  // Creates an empty temporary for final_name for files written by name (a record file);
  // *temporary receives its name. Same refusals as Create.
  Status CreateEmpty(const std::string& final_name, std::string* temporary);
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
  Status Sync();
  // Renames the temporaries over their final names, the one created last first (the
  // file that announces a set appears after the files it names), then flushes their
  // directory, then deletes what DeleteWhenInPlace named. kDosOk or the error; when a
  // rename fails, the outputs already in place under names that were free go again (one
  // that replaced an earlier file cannot give it back).
  Status PutInPlace();
  const std::string& failed_name() const { return failed_name_; }

  // ---- The commit of a run that consumes inputs, all of them entries of one directory
  // the run holds locked (ClaimDirectory).

  // Earlier regular files of these outputs' names are kept as NAME.N (the lowest N free
  // for all of them) in the commit, never replaced.
  void KeepEarlier(std::vector<std::string> paths) { keep_ = std::move(paths); }
  // Inputs deleted together once the outputs are in place, after those of earlier calls.
  // A required one that the directory will not let go (Host::CheckDeletable) fails the
  // commit before anything changes; the others stay where their deletion fails.
  void ConsumeWhenInPlace(std::vector<std::string> paths, bool required = true);
  enum class Step { kWrite, kKeep, kDelete };
  // Checks again that every required input (and every output name taken) may go, flushes
  // the set (Sync), writes and flushes the commit record in directory, then keeps, renames,
  // deletes what DeleteWhenInPlace named and the inputs, flushes the directory and deletes
  // the record. From the record's rename on, a signal no longer ends the run (SignalHold,
  // until the set goes). kDosOk, or the code with failed_step() and failed_name(): a failure
  // before any input went undoes the commit as PutInPlace does (and gives kept files their
  // names back); one among the deletions leaves the record for the next run to finish.
  Status Commit(const std::string& directory);
  Step failed_step() const { return failed_step_; }
  // N of the files KeepEarlier kept; 0 when there were none.
  int kept_number() const { return kept_number_; }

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
  Status Refusal(const std::string& final_name);
  // Runs create(&temporary) and keeps the output when it made one.
  template <typename Create>
  Status Track(const std::string& final_name, bool made_new, Create create) {
    Output output{final_name, {}, made_new};
    const Status result = Noted(rt_, create(&output.temporary));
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
  Status flush_result_;

  Status Fail(Step step, std::string name, const Status& code);
  // Deletes the outputs put in place under names that were free.
  void TakeBackPlaced();
  // Whether output goes in place through the record of directory: one of the names the
  // modes write there.
  bool Journaled(const std::string& directory, const Output& output) const;
  // The record of this set, or nullopt with the failure set.
  // The record of this set in *made; kDosOk or the failure.
  Status MakeRecord(const std::string& directory, std::optional<CommitRecord>* made);
  Status WriteRecord(const std::string& directory, const CommitRecord& record);
  std::vector<std::string> keep_;
  struct Consumed {
    std::vector<std::string> paths;
    bool required;
  };
  std::vector<Consumed> consumed_;
  Step failed_step_ = Step::kWrite;
  int kept_number_ = 0;
  std::optional<SignalHold> hold_;
  bool record_stays_ = false;  // the next run finishes the commit: the temporaries stay
};

// What ApplyCommitRecord did and where it stopped.
struct CommitOutcome {
  Status result;
  OutputSet::Step step = OutputSet::Step::kWrite;
  std::string failed_name;
  std::vector<bool> placed;     // by record.places
  std::vector<bool> was_free;   // no entry of the output's name before its rename
  std::vector<int> kept;        // by record.keeps: the number taken, 0 when none was
  bool deleted_any = false;     // an input went
};
// Makes the changes of record in directory (ending in its separator), each only where it
// is still to be made: a kept file only while its output's temporary is there, an output
// only while its temporary is, an input only while its name is the file recorded.
CommitOutcome ApplyCommitRecord(Host& host, const std::string& directory, const CommitRecord& record);

// Finishes the commit an interrupted run left in directory, when it left one. say gets one
// line when it did; a damaged record is the commit not yet begun (deleted, so the
// temporaries go), and a record of another user's or behind a link is left alone (a line
// on standard error for both). kDosOk, or the code of a change that failed, with the name
// in *failed.
Status FinishInterruptedCommit(Host& host, const std::string& directory,
                            const std::function<void(const std::string&)>& say,
                            std::string* failed);

// The path of the commit record in directory (with or without its separator).
std::string CommitRecordPath(const std::string& directory);

// Offers suffixes ".1", ".2", ... (up to "." + limit; no end when limit is 0) to take,
// which returns true once it has used one. The number taken, 0 when none was.
int TakeLowestFreeNumber(int limit, const std::function<bool(const std::string& suffix)>& take);

// Locks directory for this run (waiting a few seconds for another run to end; Ctrl-C and the
// termination signals end the wait), finishes the commit a killed run left there (saying
// so on the console) and deletes the temporaries that killed runs left. kDosOk,
// kDosLockViolation when the other run went on, or the host's code (the name it concerns
// in *failed when the interrupted commit could not be finished).
Status ClaimDirectory(Runtime& rt, const std::string& directory, File* lock,
                   std::string* failed = nullptr);
// The same for a caller without a run: check_signals runs around each pause and may end the
// wait by throwing; a finished commit is told on standard error.
Status ClaimDirectory(Host& host, const std::string& directory, File* lock,
                   const std::function<void()>& check_signals, std::string* failed = nullptr);

// ClaimDirectory, or the end of the run with a message and exit code 1.
void ClaimDirectoryOrEnd(Runtime& rt, const std::string& directory, File* lock);

// For an output name refused (kRefused... codes: a FIFO or device in its place),
// "corvane: <path>: <reason>" on standard error, where it reaches the BBS's log even when
// the screen is framed. (Inputs refused by the host get that line from the shell.)
void ReportRefusal(Runtime& rt, const std::string& path, int code);

// A consumed input that cannot be deleted ends the run: "Unable to delete: <path>
// (<reason>)", exit code 1 (the next run would otherwise convert the same input again).
[[noreturn]] void EndForUndeletable(Runtime& rt, const std::string& path, int code);

}  // namespace corvane
