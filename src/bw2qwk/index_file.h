// One index file of the index builder, written through a buffered record file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "support/record_file.h"
#include "support/runtime.h"

namespace corvane {

// The index builder's failures: one line, then exit code 1 without the key prompt.
[[noreturn]] void IndexFailure(Runtime& rt, std::string_view line);

// Which index files this run has opened, so each is emptied the first time and appended
// to when its conference comes again, and which got records.
class IndexFilesOfRun {
 public:
  // Returns true the first time path is seen.
  bool FirstOpen(const std::string& path);
  void Written(const std::string& path) { written_.insert(path); }
  bool WasWritten(const std::string& path) const { return written_.count(path) != 0; }

 private:
  std::unordered_set<std::string> paths_;
  std::unordered_set<std::string> written_;
};

// Deletes the file at path, whatever the case of its name (every such entry), unless this
// run wrote records into it: an index of an earlier run points into another MESSAGES.DAT.
void DeleteLeftoverIndex(Runtime& rt, const IndexFilesOfRun& run, const std::string& path);

class IndexFile {
 public:
  IndexFile(Runtime& rt, IndexFilesOfRun& run) : rt_(rt), run_(run) {}
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Names the file; it is opened with the first record appended (or by Open).
  void SetPath(std::string path);
  void Open();
  void Append(const std::uint8_t* record);
  // Closes the file (writing what is buffered) and deletes it when it is empty.
  void CloseAndDeleteIfEmpty();

 private:
  Runtime& rt_;
  IndexFilesOfRun& run_;
  std::string path_;
  BufferedRecordFile file_;
  bool open_ = false;
  bool written_ = false;  // a record went into path_ since SetPath
};

}  // namespace corvane
