#include "bw2qwk/index_file.h"

#include <optional>

#include "bw2qwk/build_indexes.h"
#include "support/dos_files.h"
#include "support/program_end.h"
#include "support/stream_file.h"

namespace corvane {

namespace {

constexpr std::uint16_t kNdxRecordsPerBuffer = 512;

}  // namespace

void IndexFailure(Runtime& rt, std::string_view line) {
  rt.console.WriteLine(line);
  EndProgram(kExitFailure);
}

bool IndexFilesOfRun::FirstOpen(const std::string& path) { return paths_.insert(path).second; }

IndexFile::~IndexFile() {
  if (open_) rec_close(rt_, file_);
}

void IndexFile::SetPath(std::string path) {
  path_ = std::move(path);
  written_ = false;
}

void IndexFile::Open() {
  // An index left by an earlier run points into a MESSAGES.DAT that is gone: the first
  // open of a run empties it. A conference that comes again is appended to.
  if (run_.FirstOpen(path_) || !dos_exists(rt_, path_)) rec_create_empty(rt_, path_);
  rec_open(rt_, file_, path_, kNdxRecordsPerBuffer, kNdxRecordSize, 2);
  if (rt_.dos.rec_failed) IndexFailure(rt_, "Cannot open: " + path_);
  open_ = true;
  rec_seek_end(rt_, file_);
}

void IndexFile::Append(const std::uint8_t* record) {
  if (!open_) Open();
  if (!written_) run_.Written(path_);
  written_ = true;
  rec_write(rt_, file_, record);
  if (rt_.dos.rec_failed) IndexFailure(rt_, path_ + " write error!");
}

void IndexFile::CloseAndDeleteIfEmpty() {
  if (!open_) return;
  rec_flush(rt_, file_);
  bool written = !rt_.dos.rec_failed;
  rec_close(rt_, file_);
  open_ = false;
  if (!written) IndexFailure(rt_, path_ + " write error!");
  if (dos_filesize(rt_, path_) == 0) dos_unlink(rt_, path_);
}

void DeleteLeftoverIndex(Runtime& rt, const IndexFilesOfRun& run, const std::string& path) {
  if (run.WasWritten(path)) return;
  // One entry per spelling of the name; a directory or an entry that will not go stops it.
  for (;;) {
    std::optional<EntryInfo> entry = rt.host.FindEntry(path);
    if (!entry || !entry->is_regular || rt.host.DeleteFile(path) != kDosOk) return;
  }
}

}  // namespace corvane
